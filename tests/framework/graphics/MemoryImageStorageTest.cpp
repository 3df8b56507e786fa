/*
 * Tests MemoryImage's pixel storage: which images the running app tracks as living, the guard word
 * kept after the last pixel, the transparency flags, size limits, the run-length and native-layout
 * tables, purging, palettizing, adopting decoded arrays and copying. Most tests build images with
 * MemoryImage(nullptr) and read their public fields directly. Tests that need an app first
 * construct a TestApp; a MemoryImage built without arguments then has mApp equal to that app.
 * Pixels() expands an image to plain 32-bit pixels for comparison, and DebugCapture collects the
 * assertion texts raised while it lives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/resources/ImageLib.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/ImagePixels.h"

using namespace Orvo;
using namespace testsupport;

namespace {

// A 16-bit layout of 5 red, 6 green and 5 blue bits, where each mask equals its bit count placed
// at its shift (red is 5 ones shifted by 11, which is 0xF800).
NativeDisplay Layout565() {
    NativeDisplay d;
    d.mBitsPerPixel = 16;
    d.mRedMask = 0xF800;
    d.mGreenMask = 0x07E0;
    d.mBlueMask = 0x001F;
    d.mRedBitCount = 5;
    d.mGreenBitCount = 6;
    d.mBlueBitCount = 5;
    d.mRedShift = 11;
    d.mGreenShift = 5;
    d.mBlueShift = 0;
    return d;
}

// An application whose display mode and layout a test chooses.
class TestApp : public OrvoAppBase {
public:
    // Both fields default so that an app is 2D and GetNativeDisplay returns null unless a test
    // sets them.
    bool m3D = false;
    NativeDisplay* mLayout = nullptr;
    bool Is3DMode() override { return m3D; }
    NativeDisplay* GetNativeDisplay() override { return mLayout; }
};

}  // namespace

// The copy constructor registers the copy as well, and leaving the scope removes both images from
// the set.
TEST(MemoryImageStorageTest, LiveImageSetHoldsExactlyTheLivingImages) {
    TestApp app;
    {
        MemoryImage image;
        EXPECT_EQ(image.mApp, &app);
        MemoryImage copy(image);
        EXPECT_EQ(app.mLiveImages.size(), 2u);
        EXPECT_TRUE(app.mLiveImages.count(&copy));
    }
    EXPECT_TRUE(app.mLiveImages.empty());
}

TEST(MemoryImageStorageTest, SetBitsGuardWordAndCommit) {
    MemoryImage image(nullptr);
    // The second pixel has alpha 0, which sets mHasTrans; the third has alpha 0x80, which sets
    // mHasAlpha.
    const uint32_t pixels[] = {0xFF000000, 0x00123456, 0x80FFFFFF, 0xFFFFFFFF};
    image.SetBits(pixels, 2, 2, true);
    // Four pixels fill indices 0 to 3, so the guard word sits at index width*height = 4.
    EXPECT_EQ(image.mBits[4], MEMORYCHECK_ID);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    const int changes = image.mChangeCount;
    image.SetBits(image.mBits, 2, 2, true);  // its own pixels: nothing at all happens
    EXPECT_EQ(image.mChangeCount, changes);

    DebugCapture capture;
    // BitsChanged checks the guard word and raises exactly one assertion naming the check.
    image.mBits[4] = 0;  // something wrote past the last pixel
    image.BitsChanged();
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_EQ(capture.Assertions()[0], "mBits[mWidth*mHeight] == MEMORYCHECK_ID");
}

// Create leaves mBits null, yet both flags start true; the zero pixels only appear when they are
// read.
TEST(MemoryImageStorageTest, CreateCountsAsTransparentUntilScanned) {
    MemoryImage image(nullptr);
    image.Create(3, 2);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(6, 0u));
    // After the scan, all-zero pixels count as transparent (alpha 0) but not as partially
    // transparent, because no alpha lies between 0 and 255.
    image.CommitBits();
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
    image.SetAlphaFlags(false, false);
    image.Clear();
    image.CommitBits();
    EXPECT_FALSE(image.mHasTrans);  // forced flags survive a change of pixels
}

TEST(MemoryImageStorageTest, SizesThatOverflowOrExceedTheCapLeaveAnEmptyImage) {
    // Negative sides, 70000 x 70000 (4.9e9 pixels) and 2^30 x 4 (2^32 pixels) all go past an int
    // or the pixel cap, and each leaves a 0x0 image whose array holds only the guard word.
    struct Case { int width, height; } cases[] = {{-1, 5}, {70000, 70000}, {1 << 30, 4}, {5, -3}};
    for (const Case& c : cases) {
        MemoryImage image(nullptr);
        image.Create(c.width, c.height);
        EXPECT_EQ(image.mWidth, 0) << c.width << "x" << c.height;
        EXPECT_EQ(image.mHeight, 0);
        ASSERT_NE(image.GetBits(), nullptr);
        EXPECT_EQ(image.mBits[0], MEMORYCHECK_ID);
        image.SetBits(nullptr, c.width, c.height, true);
        EXPECT_EQ(image.PixelCount(), 0u);
    }
}

// Each entry is the length of the run that starts at that pixel, capped at 255, so entry i is
// min(255, 600 - i); from i = 345 on, 600 - i is 255 or less.
TEST(MemoryImageStorageTest, RunLengthCoding) {
    MemoryImage wide(nullptr);
    std::vector<uint32_t> row(600, 0xFF102030);
    wide.SetBits(row.data(), 600, 1, true);
    const uint8_t* runs = wide.GetRLAlphaData();
    for (int i = 0; i < 345; ++i) ASSERT_EQ(runs[i], 255) << i;
    for (int i = 345; i < 600; ++i) ASSERT_EQ(runs[i], 600 - i) << i;

    // Classes transparent, opaque, partial; runs end at the row end.
    const uint32_t mixed[] = {0x00000000, 0x00FFFFFF, 0xFF000000, 0x80000000, 0x81000000,
                              0xFF000000, 0xFF000000, 0x00000000, 0x01000000, 0xFE000000};
    MemoryImage image(nullptr);
    // Row 0 reads transparent x2, opaque, partial x2, giving 2,1,1,2,1. Row 1 reads opaque x2,
    // transparent, partial x2 (0x01 and 0xFE are both partial), giving the same runs.
    image.SetBits(mixed, 5, 2, true);
    const uint8_t* table = image.GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(table, table + 10), (std::vector<uint8_t>{2, 1, 1, 2, 1, 2, 1, 1, 2, 1}));

    MemoryImage column(nullptr);
    const uint32_t tall[] = {0xFF000000, 0xFF000000, 0x00000000};
    // With width 1, every run ends at its row end, so two opaque pixels in a column still give 1,
    // 1.
    column.SetBits(tall, 1, 3, true);
    const uint8_t* ones = column.GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(ones, ones + 3), (std::vector<uint8_t>{1, 1, 1}));

    // In row 0, 0x00FFFFFF also counts as black because its alpha of 0 clears the colour, so all
    // five pixels form one run.
    const uint8_t* additive = image.GetRLAdditiveData(nullptr);
    // Black (colour bits 0 after premultiplying) against not black.
    EXPECT_EQ(std::vector<uint8_t>(additive, additive + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
}

// A table entry keeps the pixel's alpha in the top byte and its colour in the 565 bits: white
// becomes 0xFF00FFFF, and alpha 0 drops the colour to 0. Red 255 at alpha 0x80 gives (255*129)>>11
// = 16 in the red field.
TEST(MemoryImageStorageTest, NativeTableIn565Layout) {
    NativeDisplay layout = Layout565();
    MemoryImage image(nullptr);
    const uint32_t pixels[] = {0xFFFFFFFF, 0x00FFFFFF, 0x80FF0000};
    image.SetBits(pixels, 3, 1, true);
    const uint32_t* table = image.GetNativeAlphaData(&layout);
    EXPECT_EQ(table[0], 0xFF00FFFFu);
    EXPECT_EQ(table[1], 0x00000000u);
    EXPECT_EQ(table[2], 0x80000000u | (((0xFFu * 129) >> 11) << 11));
}

// In 2D with a layout set, purging frees the 32-bit pixels and keeps them in native form. They
// expand back as, for example, red 31 << 3 = 0xF8 and green 63 << 2 = 0xFC.
TEST(MemoryImageStorageTest, PurgeIn2DKeepsThePixelsRecoverable) {
    NativeDisplay layout = Layout565();
    TestApp app;
    app.mLayout = &layout;
    MemoryImage image;
    const uint32_t pixels[] = {0xFFFFFFFF, 0xFF808080, 0x00FFFFFF, 0xFF000000};
    image.SetBits(pixels, 2, 2, true);
    image.PurgeBits();
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_TRUE(image.mPurgeRequested);
    // Channels narrower than 8 bits come back with their low bits zero.
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFFF8FCF8, 0xFF808080, 0x00000000, 0xFF000000}));

    // A palettized image keeps palette and indices: its table has one entry per colour.
    image.SetBits(pixels, 2, 2, true);
    // After the purge, a palettized image expands from its indices, so the colours come back exact
    // rather than with 565 losses.
    ASSERT_TRUE(image.Palettize());
    image.mTextureData = reinterpret_cast<TexturePieceGrid*>(&layout);  // as if textures existed
    image.PurgeBits();
    image.mTextureData = nullptr;
    ASSERT_NE(image.mPaletteIndices, nullptr);
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(pixels, pixels + 4));
}

// A decoded array with guard room is adopted as it stands, and the decoded image's pointer is
// cleared, so the array has a single owner.
TEST(MemoryImageStorageTest, TakeBitsAdoptsADecodedArrayWithRoomAndCopiesAnyOther) {
    const std::vector<uint32_t> want = {0xFF000001, 0x80000002, 0x00000003, 0xFF000004, 0xFF000005, 0xFF000006};
    uint32_t* bits = ImageLib::AllocImageBits(3, 2);
    std::copy(want.begin(), want.end(), bits);
    ImageLib::Image decoded(3, 2, bits);
    decoded.mGuardRoom = true;
    MemoryImage image(nullptr);
    // Palettize on an empty image succeeds and builds a palette; TakeBits must drop it.
    image.Palettize();  // a palette from before goes
    image.TakeBits(decoded);
    EXPECT_EQ(image.mBits, bits) << "the decoded array itself";
    EXPECT_EQ(decoded.mBits, nullptr);
    EXPECT_EQ(image.mPaletteColors, nullptr);
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 2);
    // Taking the bits rescans the flags: 0x00000003 is transparent and 0x80000002 is partial.
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    EXPECT_EQ(Pixels(image), want);

    // An array of exactly the pixels has no room for the guard word: it is copied.
    auto* exact = new uint32_t[2]{0xFF0000AA, 0xFF0000BB};
    ImageLib::Image plain(2, 1, exact);
    image.TakeBits(plain);
    EXPECT_NE(image.mBits, exact);
    // In both cases the decoded image gives up its array.
    EXPECT_EQ(plain.mBits, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF0000AA, 0xFF0000BB}));
}

// In 3D mode, without texture data, PurgeBits keeps mBits and its pixels unchanged.
TEST(MemoryImageStorageTest, PurgeIn3DDropsPixelsOnlyWhereTexturesHoldThem) {
    TestApp app;
    app.m3D = true;
    MemoryImage image;
    const uint32_t pixels[] = {0xFF112233};
    image.SetBits(pixels, 1, 1, true);
    image.PurgeBits();
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(image.mBits[0], 0xFF112233u);
}

TEST(MemoryImageStorageTest, PalettizeExactColours) {
    std::vector<uint32_t> pixels(32 * 16);
    // The 512 pixels cycle through 256 greys, which is exactly the palette limit.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t((i % 256) * 0x010101u);
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), 32, 16, true);
    ASSERT_TRUE(image.Palettize());
    // A successful palettize frees mBits and keeps only the palette and the indices.
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_TRUE(image.mPalettizeRequested);
    EXPECT_EQ(image.mPaletteColors[5], pixels[5]);  // in order of first appearance
    EXPECT_EQ(Pixels(image), pixels);
    EXPECT_EQ(image.mPaletteColors, nullptr);  // expanding drops the palette

    // With a 257th colour, Palettize fails, clears the request flag and leaves the 32-bit pixels
    // unchanged.
    pixels[100] = 0xFF123456;  // a 257th colour
    image.SetBits(pixels.data(), 32, 16, true);
    EXPECT_FALSE(image.Palettize());
    EXPECT_FALSE(image.mPalettizeRequested);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(Pixels(image), pixels);

    // All three pixels have one colour, so every index is 0; alpha 0x80 sets mHasAlpha without
    // mHasTrans.
    const uint32_t single[] = {0x80FF0000, 0x80FF0000, 0x80FF0000};
    image.SetBits(single, 3, 1, true);
    ASSERT_TRUE(image.Palettize());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(image.mPaletteIndices[i], 0);
    image.BitsChanged();
    image.CommitBits();
    // Unused entries repeat colour 0, so the scan of all 256 finds no false transparency.
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);

    // An image without pixels has at most 256 colours too.
    MemoryImage empty(nullptr);
    // A 0x0 image palettizes as well; GetBits still returns its guard-only array.
    empty.Create(0, 0);
    ASSERT_TRUE(empty.Palettize());
    EXPECT_TRUE(empty.mPalettizeRequested);
    EXPECT_EQ(empty.mBits, nullptr);
    ASSERT_NE(empty.GetBits(), nullptr);
    EXPECT_EQ(empty.PixelCount(), 0u);
}

// 4096 pixels drawn from 200 seeded random colours stay within 256 colours. The expected palette
// is the list of colours in order of first appearance, found by linear search.
TEST(MemoryImageStorageTest, BuildExactPaletteMatchesAPlainSearch) {
    std::mt19937 random(7);
    std::vector<uint32_t> colours(200);
    for (uint32_t& c : colours) c = random();
    std::vector<uint32_t> pixels(4096);
    for (uint32_t& p : pixels) p = colours[random() % colours.size()];
    std::vector<uint8_t> indices(pixels.size());
    uint32_t palette[256];
    ASSERT_TRUE(BuildExactPalette(pixels.data(), 64, 64, indices.data(), palette));
    std::vector<uint32_t> order;
    for (uint32_t p : pixels) {
        if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
    }
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(palette[indices[i]], pixels[i]);
    for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(palette[i], order[i]);
}

// The copy gets its own pixel array and the run-length table built before the copy, together with
// the flags and the volatile mark, but never the texture data.
TEST(MemoryImageStorageTest, CopyCarriesPixelsFlagsAndTablesButNoTextures) {
    MemoryImage image(nullptr);
    const uint32_t pixels[] = {0xFF000000, 0x00000000, 0x40FFFFFF, 0xFFFFFFFF};
    image.SetBits(pixels, 2, 2, true);
    image.GetRLAlphaData();
    image.SetVolatile(true);
    MemoryImage copy(image);
    EXPECT_EQ(Pixels(copy), Pixels(image));
    EXPECT_NE(copy.mBits, image.mBits);
    ASSERT_NE(copy.mRLAlphaData, nullptr);
    EXPECT_EQ(copy.mRLAlphaData[0], image.mRLAlphaData[0]);
    EXPECT_TRUE(copy.mHasTrans && copy.mHasAlpha && copy.mIsVolatile);
    EXPECT_EQ(copy.mTextureData, nullptr);

    MemoryImage empty(nullptr);
    // The source never had pixels: the copy expands it and then frees the source's array again,
    // keeping the source lazy.
    empty.Create(2, 1);
    MemoryImage emptyCopy(empty);
    EXPECT_EQ(empty.mBits, nullptr);  // pixels made for the copy are freed again
    EXPECT_EQ(Pixels(emptyCopy), std::vector<uint32_t>(2, 0u));
}
