// The picture tools: screenshots numbered after the highest file there and equal to the
// draw surface, and the image dump's page (checked whole against a golden text), its
// thumbnails and pictures, and the wipe of the earlier dump that never leaves the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "tests/framework/display/DisplayWindowFixture.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;

struct SharedFolderScope {
    explicit SharedFolderScope(const std::string& folder) : mSaved(gSharedDataFolder) { gSharedDataFolder = folder; }
    ~SharedFolderScope() { gSharedDataFolder = mSaved; }
    std::string mSaved;
};

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

class ScreenshotTest : public displaytest::DisplayWindowTest {
protected:
    // The saved file must hold the draw surface's pattern, opaque, pixel for pixel.
    void ExpectPatternFile(const std::string& path) {
        std::unique_ptr<ImageLib::Image> saved(ImageLib::ReadPngImage(path));
        ASSERT_NE(saved, nullptr) << path;
        ASSERT_EQ(saved->mWidth, 800);
        ASSERT_EQ(saved->mHeight, 600);
        int wrong = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                if (saved->mBits[y * 800 + x] != (0xFF000000u | Pattern(x, y)) && ++wrong < 4) {
                    ADD_FAILURE() << path << " at " << x << "," << y << ": " << std::hex << saved->mBits[y * 800 + x];
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(ScreenshotTest, FirstShotInAnEmptyFolderIsImage1) {
    TempDir dir("shots");
    SharedFolderScope folder(dir.Path() + "/");
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK) << display->mErrorString;
    DrawPattern();
    win32::IDirectDrawSurface* drawSurface = display->mDrawSurface;
    app.SaveScreenshot();
    EXPECT_EQ(display->mDrawSurface, drawSurface) << "the draw surface goes back to the display";
    ExpectPatternFile(dir.File("_screenshots/image1.png"));
}

TEST_F(ScreenshotTest, NumberingContinuesAfterTheHighestDespiteGaps) {
    TempDir dir("shots");
    SharedFolderScope folder(dir.Path() + "/");
    ASSERT_EQ(mkdir(dir.File("_screenshots").c_str(), 0700), 0);
    for (const char* name : {"image1.png", "image7.png", "image.png", "other12.png", "image30.jpg", "image3x.png"}) {
        dir.Write(std::string("_screenshots/") + name, "not a picture");
    }
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK) << display->mErrorString;
    DrawPattern();
    app.SaveScreenshot();
    app.SaveScreenshot();
    ExpectPatternFile(dir.File("_screenshots/image8.png"));
    ExpectPatternFile(dir.File("_screenshots/image9.png"));
    EXPECT_FALSE(Exists(dir.File("_screenshots/image2.png")));
    EXPECT_FALSE(Exists(dir.File("_screenshots/image31.png")));
}

// A folder the shot cannot go into (here a file in its place: root writes into read-only
// folders) loses the shot, and the debug output says so and names the file.
TEST_F(ScreenshotTest, AShotThatCannotBeWrittenIsReported) {
    TempDir dir("shots");
    SharedFolderScope folder(dir.Path() + "/");
    dir.Write("_screenshots", "a file where the folder belongs");
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK) << display->mErrorString;
    DrawPattern();
    DebugCapture capture;
    app.SaveScreenshot();
    EXPECT_NE(capture.Output().find("Screenshot not saved: cannot write "), std::string::npos) << capture.Output();
    EXPECT_NE(capture.Output().find("image1.png"), std::string::npos) << capture.Output();
    EXPECT_EQ(dir.Read("_screenshots"), "a file where the folder belongs");
}

TEST(ScreenshotWithoutDisplayTest, WritesNothing) {
    TempDir dir("shots");
    SharedFolderScope folder(dir.Path() + "/");
    OrvoAppBase app;
    app.SaveScreenshot();
    EXPECT_FALSE(Exists(dir.File("_screenshots")));
}

// An opaque picture whose every pixel differs from its neighbours.
void FillDistinct(MemoryImage& image, int width, int height, uint32_t seed) {
    image.Create(width, height);
    uint32_t* bits = image.GetBits();
    for (int i = 0; i < width * height; ++i) bits[i] = 0xFF000000u | (seed + uint32_t(i) * 0x010203u);
    image.BitsChanged();
    image.CommitBits();  // opaque: neither alpha flag
}

class DumpTest : public ::testing::Test {
protected:
    std::string Page() const { return mDir.Read("_dump/imagelist.html"); }

    TempDir mDir{"dump"};
    SharedFolderScope mFolder{mDir.Path() + "/"};
    OrvoAppBase mApp;
};

// Largest first, equal totals in the order the walk of the live set meets them; every
// kind column, the flags, "&nbsp;" for what is absent, thousands separators and the
// loaded-from path encoded.
TEST_F(DumpTest, PageListsImagesLargestFirstWithEveryColumn) {
    ASSERT_TRUE(mApp.mLiveImages.empty());
    MemoryImage flags(&mApp), palette(&mApp), tieA(&mApp), tieB(&mApp);
    FillDistinct(flags, 4, 2, 0x102030);
    flags.mRLAlphaData = new uint8_t[8]();
    flags.mRLAdditiveData = new uint8_t[8]();
    flags.mIsVolatile = flags.mAlphaFlagsForced = flags.mHasAlpha = flags.mHasTrans = true;
    flags.mFilePath = "images\\a&b<c>.png";

    palette.Create(4, 4);
    std::fill_n(palette.GetBits(), 16, 0xFF336699u);
    palette.GetBits()[5] = 0xFFFFFFFFu;
    palette.BitsChanged();
    ASSERT_TRUE(palette.Palettize());
    ASSERT_EQ(palette.mBits, nullptr);
    palette.mNativeAlphaData = new uint32_t[256]();

    FillDistinct(tieA, 3, 1, 0x405060);
    FillDistinct(tieB, 1, 3, 0x708090);
    const bool aFirst = std::less<MemoryImage*>()(&tieA, &tieB);
    const char* firstTie = aFirst ? "3 x 1" : "1 x 3";
    const char* secondTie = aFirst ? "1 x 3" : "3 x 1";

    mApp.DumpImages();
    const std::string page = Page();
    const std::string heading = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
    ASSERT_EQ(page.rfind(heading, 0), 0u) << page;
    const size_t headingEnd = page.find("</B></FONT><BR>\n");
    ASSERT_NE(headingEnd, std::string::npos);
    // asctime: "Www Mmm dd hh:mm:ss yyyy\n"
    EXPECT_EQ(headingEnd - heading.size(), 25u) << page.substr(heading.size(), headingEnd - heading.size());

    auto plainRow = [](int index, const char* size) {
        return FormatString(
            "<TR>\n<TD><A HREF=img%04d.png><IMG SRC=thumb%04d.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
            "<TD ALIGN=RIGHT>%s<BR>12 bytes</TD>\n<TD>mBits<BR>12</TD>\n"
            "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
            "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
            "<TD>&nbsp;</TD>\n</TR>\n",
            index, index, size);
    };
    const std::string want =
        "Total Image Allocation: 2,136 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>"
        "<TR>\n<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>4 x 4<BR>2,064 bytes</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>Palletized<BR>1,040</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>NativeAlpha<BR>1,024</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n</TR>\n"
        "<TR>\n<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>4 x 2<BR>48 bytes</TD>\n"
        "<TD>mBits<BR>32</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>Volatile</TD>\n<TD>Forced</TD>\n<TD>HasAlpha</TD>\n<TD>HasTrans</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>RLAlpha<BR>8</TD>\n<TD>RLAdditive<BR>8</TD>\n"
        "<TD>images\\a&amp;b&lt;c&gt;.png</TD>\n</TR>\n" +
        plainRow(2, firstTie) + plainRow(3, secondTie) +
        "<TD>Totals</TD>\n<TD>2,136</TD>\n<TD>56</TD>\n<TD>1,040</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>1,024</TD>\n<TD>8</TD>\n<TD>8</TD>\n<TD>&nbsp;</TD>\n"
        "</TABLE></CENTER></BODY></HTML>\n";
    EXPECT_EQ(page.substr(headingEnd + 16), want);

    // The pictures are the images' own pixels; the copies made for them are gone again.
    std::unique_ptr<ImageLib::Image> flagsPicture(ImageLib::ReadPngImage(mDir.File("_dump/img0001.png")));
    ASSERT_NE(flagsPicture, nullptr);
    ASSERT_EQ(flagsPicture->mWidth, 4);
    ASSERT_EQ(flagsPicture->mHeight, 2);
    EXPECT_TRUE(std::equal(flagsPicture->mBits, flagsPicture->mBits + 8, flags.GetBits()));
    EXPECT_EQ(mApp.mLiveImages.size(), 4u);
}

TEST_F(DumpTest, ThumbnailsAre64By64WhateverTheAspect) {
    // Left half red, right half blue, 128 x 16: the thumbnail stretches the rows.
    MemoryImage wide(&mApp);
    wide.Create(128, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 128; ++x) wide.GetBits()[y * 128 + x] = x < 64 ? 0xFFFF0000u : 0xFF0000FFu;
    wide.BitsChanged();
    mApp.DumpImages();
    std::unique_ptr<ImageLib::Image> thumb(ImageLib::ReadJpegImage(mDir.File("_dump/thumb0000.jpg")));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->mWidth, 64);
    EXPECT_EQ(thumb->mHeight, 64);
    // Away from the edge the lossy file keeps each half's colour closely.
    for (int y : {4, 32, 60}) {
        const uint32_t left = thumb->mBits[y * 64 + 8], right = thumb->mBits[y * 64 + 56];
        EXPECT_GE(left >> 16 & 0xFF, 0xF0u) << y;
        EXPECT_LE(left & 0xFF, 0x10u) << y;
        EXPECT_GE(right & 0xFF, 0xF0u) << y;
        EXPECT_LE(right >> 16 & 0xFF, 0x10u) << y;
    }
    std::unique_ptr<ImageLib::Image> picture(ImageLib::ReadPngImage(mDir.File("_dump/img0000.png")));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->mWidth, 128);
    EXPECT_EQ(picture->mHeight, 16);
}

// A new dump removes the old one; a link inside the old dump is removed, never followed.
TEST_F(DumpTest, NewDumpWipesTheOldWithoutFollowingLinks) {
    TempDir outside("dump-outside");
    outside.Write("keep.txt", "mine");
    ASSERT_EQ(mkdir(mDir.File("_dump").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(mDir.File("_dump/sub").c_str(), 0700), 0);
    mDir.Write("_dump/old.txt", "stale");
    mDir.Write("_dump/sub/older.txt", "stale");
    ASSERT_EQ(symlink(outside.Path().c_str(), mDir.File("_dump/link").c_str()), 0);

    mApp.DumpImages();
    EXPECT_FALSE(Exists(mDir.File("_dump/old.txt")));
    EXPECT_FALSE(Exists(mDir.File("_dump/sub")));
    EXPECT_FALSE(Exists(mDir.File("_dump/link")));
    EXPECT_EQ(outside.Read("keep.txt"), "mine");
    EXPECT_NE(Page().find("Total Image Allocation: 0 bytes<BR>"), std::string::npos) << Page();
}

}  // namespace
