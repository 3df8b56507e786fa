// The application's image helpers (HSL conversions, tint, cross-fade, mirroring, hue
// shift), shared images and the mute count of its sound slots.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Color.h"
#include "framework/display/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/MusicInterface.h"

namespace {

using namespace Orvo;

// Builds a width-by-height image from row-major ARGB pixels; the vector must hold width × height
// values.
std::unique_ptr<MemoryImage> MakeImage(OrvoAppBase& app, int width, int height, std::vector<uint32_t> pixels) {
    auto image = std::make_unique<MemoryImage>(&app);
    image->SetBits(pixels.data(), width, height);
    return image;
}

// Copies PixelCount pixels into a vector so tests compare images by value.
std::vector<uint32_t> PixelsOf(MemoryImage& image) {
    const uint32_t* bits = image.GetBits();
    return std::vector<uint32_t>(bits, bits + image.PixelCount());
}

// The HSL word packs alpha in the top byte, then lightness, then saturation, with hue in the low
// byte. White is lightness 255 with zero saturation: 0xFFFF0000. Hue runs 0 to 255 in six sectors
// about 42.5 wide, so yellow, green and blue sit at 1/6, 2/6 and 4/6 of 255.
TEST(ImageHelpersTest, RgbAndHslConversions) {
    EXPECT_EQ(OrvoAppBase::ConvertRgbToHsl(255, 255, 255), 0xFFFF0000u);
    EXPECT_EQ(OrvoAppBase::ConvertRgbToHsl(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(OrvoAppBase::ConvertHslToRgb(0, 0, 128), 0xFF808080u);
    EXPECT_EQ(OrvoAppBase::ConvertHslToRgb(0, 255, 128), 0xFFFF0101u);
    // Pure hues land on their sectors: yellow 42, green 85, blue 170.
    EXPECT_EQ(OrvoAppBase::ConvertRgbToHsl(255, 255, 0) & 0xFF, 42u);
    EXPECT_EQ(OrvoAppBase::ConvertRgbToHsl(0, 255, 0) & 0xFF, 85u);
    EXPECT_EQ(OrvoAppBase::ConvertRgbToHsl(0, 0, 255) & 0xFF, 170u);

    const uint32_t source[] = {0x80FFFFFFu, 0x12000000u};
    uint32_t hsl[2], back[2];
    OrvoAppBase::ConvertRgbToHslArray(source, hsl, 2);
    EXPECT_EQ(hsl[0], 0x80FF0000u);  // the source alpha is kept
    // Black with alpha 0x12 keeps its alpha and has zero lightness, saturation and hue.
    EXPECT_EQ(hsl[1], 0x12000000u);
    OrvoAppBase::ConvertHslToRgbArray(hsl, back, 2);
    EXPECT_EQ(back[0], 0x80FFFFFFu);
    EXPECT_EQ(back[1], 0x12000000u);
}

// Pixel 0xFF804020 tinted by (128, 64, 255, 255): red 0x80 × 128 >> 8 = 0x40, green 0x40 × 64 >> 8
// = 0x10, blue 0x20 × 255 >> 8 = 0x1F, alpha 255 × 255 >> 8 = 0xFE. With a red of 512 every
// channel divides by 255 instead. Red 0x80 × 512 / 255 then clamps to 0xFF, while green 0x40 and
// alpha 0xFF are unchanged.
TEST(ImageHelpersTest, TintDarkensAndBrightens) {
    OrvoAppBase app;
    struct Case {
        Color color;
        uint32_t want;
    } cases[] = {
        {Color(128, 64, 255, 255), 0xFE40101Fu},  // (channel x colour) >> 8
        {Color(255, 255, 255, 255), 0xFE7F3F1Fu},  // white darkens slightly
        {Color(512, 255, 255, 255), 0xFFFF4020u},  // a channel past 255 brightens by / 255
    };
    for (const Case& c : cases) {
        auto image = MakeImage(app, 1, 1, {0xFF804020u});
        app.TintImage(image.get(), c.color);
        EXPECT_EQ(PixelsOf(*image)[0], c.want) << std::hex << c.want;

        auto source = MakeImage(app, 1, 1, {0xFF804020u});
        // The caller owns the new image, here through the unique_ptr.
        std::unique_ptr<DDImage> tinted(app.CreateTintedImage(source.get(), c.color));
        ASSERT_NE(tinted, nullptr);
        EXPECT_EQ(PixelsOf(*tinted)[0], c.want);
        EXPECT_EQ(PixelsOf(*source)[0], 0xFF804020u);  // the source is left alone
    }
}

// Rects are x, y, width, height, so a's left pixel fades toward b's right pixel. At 0.5 each
// channel is the truncated mean: alpha (0xFF + 0x80) / 2 = 0xBF, red 0x40, green 0x70, blue 0xA0.
TEST(ImageHelpersTest, BlendCrossFadesTwoAreas) {
    OrvoAppBase app;
    auto a = MakeImage(app, 2, 1, {0xFF204060u, 0x11111111u});
    auto b = MakeImage(app, 2, 1, {0x22222222u, 0x8060A0E0u});
    struct Case {
        double fraction;
        uint32_t want;
    } cases[] = {{0.0, 0xFF204060u}, {0.5, 0xBF4070A0u}, {1.0, 0x8060A0E0u}};
    for (const Case& c : cases) {
        std::unique_ptr<DDImage> blended(app.BlendImages(a.get(), Rect(0, 0, 1, 1), b.get(), Rect(1, 0, 1, 1), c.fraction));
        ASSERT_NE(blended, nullptr) << c.fraction;
        EXPECT_EQ(blended->mWidth, 1);
        EXPECT_EQ(PixelsOf(*blended)[0], c.want) << c.fraction;
    }
    // Areas outside their images give nothing.
    EXPECT_EQ(app.BlendImages(a.get(), Rect(1, 0, 2, 1), b.get(), Rect(0, 0, 2, 1), 0.5), nullptr);
    // Both areas fit inside their images here but differ in size, and that also gives nullptr.
    EXPECT_EQ(app.BlendImages(a.get(), Rect(0, 0, 2, 1), b.get(), Rect(1, 0, 1, 1), 0.5), nullptr);
    EXPECT_EQ(app.BlendImages(a.get(), Rect(-1, 0, 1, 1), b.get(), Rect(0, 0, 1, 1), 0.5), nullptr);
}

TEST(ImageHelpersTest, MirrorsAndHueShift) {
    OrvoAppBase app;
    auto image = MakeImage(app, 3, 2, {1, 2, 3, 4, 5, 6});
    // Columns reverse within each row of the 3-by-2 image; reversing the rows afterwards gives the
    // fully reversed order.
    app.ReverseImageColumns(image.get());
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
    app.ReverseImageRows(image.get());
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));

    auto grey = MakeImage(app, 2, 1, {0x80808080u, 0xFF0000FFu});
    // Grey has zero saturation, so the shift leaves it, and its 0x80 alpha, untouched.
    app.ShiftImageHue(grey.get(), -85);  // blue (170) to green (85); grey has no hue
    const std::vector<uint32_t> shifted = PixelsOf(*grey);
    EXPECT_EQ(shifted[0], 0x80808080u);
    EXPECT_EQ(shifted[1] & 0xFF000000u, 0xFF000000u);
    // Only the hue of the shifted pixel is checked, along with its alpha on the line above.
    EXPECT_EQ(OrvoAppBase::ConvertRgbToHsl(int((shifted[1] >> 16) & 0xFF), int((shifted[1] >> 8) & 0xFF),
                                           int(shifted[1] & 0xFF)) & 0xFF,
              85u);
}

TEST(ImageHelpersTest, DuplicateCopiesAnArea) {
    OrvoAppBase app;
    auto image = MakeImage(app, 2, 2, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
    // Rect(1, 0, 1, 2) is the right column, rows 0 and 1, so it holds pixels 2 and 4.
    std::unique_ptr<DDImage> copy(app.DuplicateImageArea(image.get(), Rect(1, 0, 1, 2)));
    EXPECT_EQ(PixelsOf(*copy), (std::vector<uint32_t>{0xFF000002u, 0xFF000004u}));
    std::unique_ptr<DDImage> whole(app.DuplicateImage(image.get()));
    EXPECT_EQ(PixelsOf(*whole), PixelsOf(*image));
}

// An application whose image loads are slow: each waits until the test says another
// caller came back (or a second has passed).
class SlowLoadApp : public OrvoAppBase {
public:
    // Each load counts itself and signals that it began. It then polls mOtherCallerBack every 10
    // ms for at most 100 rounds, about a second, before returning a new empty image.
    DDImage* LoadImageFromFile(const std::string&, bool) override {
        ++mLoads;
        mLoadStarted = true;
        for (int i = 0; i < 100 && !mOtherCallerBack; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return new DDImage(nullptr);
    }
    // Atomic, because both the loading thread and the test thread read and write these fields.
    std::atomic<int> mLoads{0};
    std::atomic<bool> mLoadStarted{false};
    std::atomic<bool> mOtherCallerBack{false};
};

// The second request, for the same name in other case, arrives while the first load is still
// waiting. It must not start a load of its own: mLoads stays 1 and created is false. The image it
// sees at once must be the one the first caller gets.
TEST(SharedImagesTest, ASecondCallerWaitsForTheFirstCallersLoad) {
    SlowLoadApp app;
    SharedImageHandle first;
    SharedImageHandle second;
    std::thread loader([&] { first = app.AcquireSharedImage("slow.png", "", nullptr); });
    while (!app.mLoadStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // created starts true, so a false result proves that the call reported an existing record.
    bool created = true;
    second = app.AcquireSharedImage("SLOW.PNG", "", &created);
    Image* const seen = second.GetImage();  // what the caller has to draw with now
    // Only now may the slow load finish, so seen was taken while the load was pending.
    app.mOtherCallerBack = true;
    loader.join();
    EXPECT_FALSE(created);
    EXPECT_NE(seen, nullptr) << "the second caller came back before the picture was loaded";
    EXPECT_EQ(seen, first.GetImage());
    EXPECT_EQ(app.mLoads, 1);
}

// "!Blank" yields an image without a file, and names and second arguments differing only in case
// share one record. A missing file still makes a record, holding a null image.
TEST(SharedImagesTest, NamesDifferingInCaseShareOneRecordUntilTheLastHandleGoes) {
    OrvoAppBase app;
    bool created = false;
    SharedImageHandle first = app.AcquireSharedImage("!Blank", "v", &created);
    EXPECT_TRUE(created);
    ASSERT_NE(first.GetImage(), nullptr);
    SharedImageHandle second = app.AcquireSharedImage("!BLANK", "V", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(first.GetImage(), second.GetImage());
    EXPECT_EQ(app.mSharedImages.size(), 1u);

    SharedImageHandle missing = app.AcquireSharedImage("no such file.png", "", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(missing.GetImage(), nullptr);

    first.Release();
    missing.Release();
    // Records with no live handle are dropped. The missing file's record goes, and the record
    // still held by second stays.
    app.ReleaseUnusedSharedImages();
    EXPECT_EQ(app.mSharedImages.size(), 1u);  // still referenced by the second handle
    second.Release();
    app.ReleaseUnusedSharedImages();
    EXPECT_TRUE(app.mSharedImages.empty());
}

class VolumeRecorder : public MusicInterface {
public:
    // Logs every volume the application sets, in order.
    explicit VolumeRecorder(std::vector<double>* volumes) : mVolumes(volumes) {}
    void SetVolume(double volume) override { mVolumes->push_back(volume); }
    std::vector<double>* mVolumes;
};

// Both kinds of mute share one nesting. Volumes trace: 0.5 applied, then 0.0 on each of two mutes,
// then 0.0 on the first unmute while the automatic mute still holds. Next comes 0.5 when the last
// mute lifts, and 0.5 again when an unmute at zero only re-applies. The stored 0.5 survives the
// mutes.
TEST(SoundSlotsTest, MutesNestAndKeepTheStoredVolumes) {
    OrvoAppBase app;
    std::vector<double> volumes;
    app.mMusicPlayer = new VolumeRecorder(&volumes);
    app.ApplyMusicVolume(0.5);
    app.MuteSound(false);
    app.MuteSound(true);
    app.UnmuteSound(false);
    EXPECT_TRUE(app.IsSoundMuted());
    EXPECT_EQ(app.QueryMusicVolume(), 0.5);
    EXPECT_EQ(app.mAutoMuteCount, 1);
    app.UnmuteSound(true);
    EXPECT_FALSE(app.IsSoundMuted());
    app.UnmuteSound(false);  // at 0 only re-applies
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_EQ(volumes, (std::vector<double>{0.5, 0.0, 0.0, 0.0, 0.5, 0.5}));
    // No sound manager: playing does nothing and reports nothing.
    app.PlaySoundEffect(3);
    app.PlaySoundEffectPanned(3, -100);
}

}  // namespace
