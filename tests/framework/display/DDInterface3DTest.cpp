// The display on its Direct3D route over SDL's renderer: frames shown straight from the
// render target with no read-back, a read-back only when the target's memory is asked
// for, surface images copied into the target by DirectDraw, and a purged image that keeps
// its pixels through a re-initialisation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Common.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/resources/ImageLib.h"
#include "platform/Direct3D.h"
#include "platform/sdl/ScreenPresenter.h"
#include "tests/framework/display/DisplayWindowFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace displaytest;
using Orvo::Color;
using Orvo::DDImage;
namespace ImageLib = Orvo::ImageLib;
using Orvo::Rect;

class DDInterface3DTest : public DisplayWindowTest {
protected:
    void Start3D() {
        display->mIs3D = true;
        ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK) << display->mErrorString;
        ASSERT_NE(display->mD3DInterface->mD3DDevice, nullptr);
        ASSERT_TRUE(display->GetScreenImage()->IsD3DTarget());
    }

    // A 24 x 16 picture of distinct opaque colours; alpha 0 where `keyed` says.
    static void Paint(DDImage& image, bool keyed) {
        image.Create(24, 16);
        uint32_t* bits = image.GetBits();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool hole = keyed && x >= 8 && x < 12;
                bits[y * 24 + x] = hole ? 0 : 0xFF000000u | uint32_t(x * 0x0A0000 + y * 0x000C00 + (x ^ y) * 5 + 1);
            }
        }
        image.BitsChanged();
        image.CommitBits();
    }

    // The window as shown, client pixels 0xRRGGBB.
    std::vector<uint32_t> Window(int* width) {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels = platform::ReadPresentedPixels(window, &w, &h);
        *width = w;
        return pixels;
    }

    // Draws a grey background and the image at (30, 20) through the screen's Graphics.
    void DrawFrame(DDImage& image, const Color& color = Color::White) {
        Orvo::Graphics g(display->GetScreenImage());
        g.SetColor(Color(40, 50, 60));
        g.FillRect(0, 0, 800, 600);
        g.SetTintImages(!(color == Color::White));
        g.SetColor(color);
        g.DrawImage(&image, 30, 20);
    }

    void ExpectImageShown(const DDImage& original, const std::vector<uint32_t>& shown, int width, bool keyed) {
        ASSERT_GE(width, 800);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                const uint32_t want = keyed && x >= 8 && x < 12 ? 0x28323Cu : original.mBits[y * 24 + x] & 0xFFFFFFu;
                ASSERT_EQ(shown[size_t(20 + y) * size_t(width) + size_t(30 + x)], want) << x << "," << y;
            }
        }
        EXPECT_EQ(shown[size_t(19) * size_t(width) + 30], 0x28323Cu);
    }
};

TEST_F(DDInterface3DTest, FramesAreShownFromTheRendererAndReadBackOnlyWhenAskedFor) {
    Start3D();
    DDImage picture(display.get());
    Paint(picture, false);
    DDImage reference(display.get());
    Paint(reference, false);
    const uint64_t before = win32::Direct3DReadBackCount();
    for (int frame = 0; frame < 100; ++frame) {
        DrawFrame(picture);
        ASSERT_TRUE(display->Redraw(nullptr)) << frame;
    }
    EXPECT_EQ(win32::Direct3DReadBackCount(), before) << "steady drawing reads nothing back";
    int width = 0;
    const std::vector<uint32_t> shown = Window(&width);
    ExpectImageShown(reference, shown, width, false);

    // A screenshot reads the frame back once, and saves what the window shows.
    TempDir dir("shots3d");
    const std::string savedFolder = Orvo::gSharedDataFolder;
    Orvo::gSharedDataFolder = dir.Path() + "/";
    app.SaveScreenshot();
    Orvo::gSharedDataFolder = savedFolder;
    EXPECT_EQ(win32::Direct3DReadBackCount(), before + 1);
    std::unique_ptr<ImageLib::Image> saved(ImageLib::ReadPngImage(dir.File("_screenshots/image1.png")));
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->mWidth, 800);
    ASSERT_EQ(saved->mHeight, 600);
    int wrong = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            if ((saved->mBits[y * 800 + x] & 0xFFFFFFu) != shown[size_t(y) * size_t(width) + size_t(x)]) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "the screenshot is what the window shows";

    // Read again without drawing: the memory is current, nothing is read back.
    EXPECT_EQ(Pixel(display->mDrawSurface, 30, 20), reference.mBits[0] & 0xFFFFFFu);
    EXPECT_EQ(Pixel(display->mDrawSurface, 53, 35), reference.mBits[15 * 24 + 23] & 0xFFFFFFu);
    EXPECT_EQ(win32::Direct3DReadBackCount(), before + 1);
    DrawFrame(picture);
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(Pixel(display->mDrawSurface, 30, 20), reference.mBits[0] & 0xFFFFFFu);
    EXPECT_EQ(win32::Direct3DReadBackCount(), before + 2);
}

TEST_F(DDInterface3DTest, FullScreenFlipsShowTheFrameFromTheRenderer) {
    app.mFullScreenDepth = 32;
    display->mIs3D = true;
    ASSERT_EQ(display->Init(window, false), Orvo::RESULT_OK) << display->mErrorString;
    ASSERT_NE(display->mSecondarySurface, nullptr) << "a flipping display";
    DDImage picture(display.get());
    Paint(picture, false);
    DDImage reference(display.get());
    Paint(reference, false);
    const uint64_t before = win32::Direct3DReadBackCount();
    for (int frame = 0; frame < 10; ++frame) {
        DrawFrame(picture);
        ASSERT_TRUE(display->Redraw(nullptr)) << frame;
    }
    EXPECT_EQ(win32::Direct3DReadBackCount(), before) << "flipped frames are not read back";
    // The window shows the 800 x 600 mode scaled to the 1024 x 768 desktop.
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = platform::ReadPresentedPixels(window, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    const auto at = [&](int x, int y) {
        return shown[size_t((y + 0.5) * 1.28) * size_t(width) + size_t((x + 0.5) * 1.28)];
    };
    EXPECT_EQ(at(400, 300), 0x28323Cu);
    for (const auto& [x, y] : {std::pair{0, 0}, {12, 7}, {23, 15}}) {
        EXPECT_EQ(at(30 + x, 20 + y), reference.mBits[y * 24 + x] & 0xFFFFFFu) << x << "," << y;
    }
    // Reading the back buffer after a flip reads what it holds, as any surface.
    EXPECT_EQ(Pixel(display->mDrawSurface, 30, 20), reference.mBits[0] & 0xFFFFFFu);
}

TEST_F(DDInterface3DTest, PlainSurfaceImagesAreCopiedIntoTheTargetWithoutTextures) {
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "colour-keyed" : "opaque");
        Start3D();
        DDImage picture(display.get());
        Paint(picture, keyed);
        DDImage reference(display.get());
        Paint(reference, keyed);
        ASSERT_NE(picture.GetSurface(), nullptr);
        DrawFrame(picture);
        ASSERT_TRUE(display->Redraw(nullptr));
        EXPECT_EQ(picture.mTextureData, nullptr) << "the copy needs no texture";
        int width = 0;
        const std::vector<uint32_t> shown = Window(&width);
        ExpectImageShown(reference, shown, width, keyed);

        // Tinted, it is drawn through textures.
        DrawFrame(picture, Color(255, 255, 255, 128));
        ASSERT_TRUE(display->Redraw(nullptr));
        EXPECT_NE(picture.mTextureData, nullptr);
    }
}

TEST_F(DDInterface3DTest, PurgedImageKeepsItsPixelsThroughAReinitialisation) {
    Start3D();
    DDImage picture(display.get());
    Paint(picture, false);
    DDImage reference(display.get());
    Paint(reference, false);
    picture.PurgeBits();  // as "nobits" asks
    DrawFrame(picture);
    ASSERT_TRUE(display->Redraw(nullptr));
    ASSERT_EQ(picture.mBits, nullptr) << "the textures hold the only copy";
    int width = 0;
    std::vector<uint32_t> shown = Window(&width);
    ExpectImageShown(reference, shown, width, false);

    // Alt+Enter or Shift+F8 set the display up again: the textures go, the pixels stay.
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK) << display->mErrorString;
    ASSERT_NE(picture.mBits, nullptr);
    DrawFrame(picture);
    ASSERT_TRUE(display->Redraw(nullptr));
    shown = Window(&width);
    ExpectImageShown(reference, shown, width, false);
    EXPECT_EQ(std::vector<uint32_t>(picture.GetBits(), picture.GetBits() + 24 * 16),
              std::vector<uint32_t>(reference.mBits, reference.mBits + 24 * 16));
}

}  // namespace
