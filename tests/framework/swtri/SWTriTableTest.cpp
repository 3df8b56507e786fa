// Draw-function table: entry indices, registration, replacement and the empty-entry path.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "framework/swtri/SWTri.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

int gCalls = 0;
const SWTri_Vertex* gSeenVertices = nullptr;
void* gSeenPixels = nullptr;
int gSeenPitch = 0;

void CountingDraw(const SWTri_Vertex* vertices, void* pixels, int pitch, const SWTri_TextureInfo*,
                  const SWTri_ColorInfo*) {
    ++gCalls;
    gSeenVertices = vertices;
    gSeenPixels = pixels;
    gSeenPitch = pitch;
}

void OtherDraw(const SWTri_Vertex*, void*, int, const SWTri_TextureInfo*, const SWTri_ColorInfo*) {
    gCalls += 100;
}

class SWTriTableTest : public ::testing::Test {
protected:
    void SetUp() override { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr); gCalls = 0; }
    void TearDown() override { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr); }
};

}  // namespace

TEST_F(SWTriTableTest, IndexFromOptionsAndFormat) {
    struct Case { bool textured, blend, vertexColor, modulate; int format; bool linear; int want; } cases[] = {
        {true, false, false, false, 0x888, false, 48},
        {true, true, false, false, 0x555, true, 121},
        {true, false, false, false, 0x565, true, 81},
        {false, false, false, false, 0x8888, false, 0},
        {false, false, false, false, 0, false, 0},        // unknown formats draw as 0x8888
        {false, false, false, false, 0x1234, false, 0},
        {true, true, true, true, 0x8888, true, 31},
        {false, false, true, true, 0x555, false, 102},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SWTri_DrawTriFuncIndex(c.textured, c.blend, c.vertexColor, c.modulate, c.format, c.linear),
                  c.want) << "format " << c.format << " want " << c.want;
    }
}

TEST_F(SWTriTableTest, RegistrationFillsOneEntryAndReplaces) {
    SWTri_AddDrawTriFunc(true, false, false, false, 0x888, false, CountingDraw);
    EXPECT_EQ(gDrawTriFuncs[48], CountingDraw);
    EXPECT_EQ(std::count(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr), 127);

    SWTri_AddDrawTriFunc(true, false, false, false, 0x888, false, OtherDraw);
    EXPECT_EQ(gDrawTriFuncs[48], OtherDraw);
    SWTri_AddDrawTriFunc(true, false, false, false, 0x888, false, nullptr);
    EXPECT_EQ(gDrawTriFuncs[48], nullptr);
}

TEST_F(SWTriTableTest, DispatchCallsOnlyTheChosenEntry) {
    SWTri_AddDrawTriFunc(true, false, false, false, 0x565, true, CountingDraw);
    SWTri_Vertex vertices[3] = {};
    SWTri_TextureInfo texture = {};
    SWTri_ColorInfo color = {255, 255, 255, 255};
    uint16_t pixels[4] = {};
    DebugCapture capture;
    SWTri_DrawTriangle(true, false, false, false, vertices, pixels, 8, &texture, &color, 0x565, true);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gSeenVertices, vertices);
    EXPECT_EQ(gSeenPixels, pixels);
    EXPECT_EQ(gSeenPitch, 8);
    EXPECT_TRUE(capture.Assertions().empty());

    // The same options in another format have no function yet.
    SWTri_DrawTriangle(true, false, false, false, vertices, pixels, 8, &texture, &color, 0x555, true);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(capture.Assertions().size(), 1u);
}

TEST_F(SWTriTableTest, EmptyEntryRaisesTheAssertionAndDrawsNothing) {
    DebugCapture capture;
    SWTri_Vertex vertices[3] = {};
    SWTri_ColorInfo color = {255, 255, 255, 255};
    uint32_t pixel = 0x12345678;
    SWTri_DrawTriangle(false, false, false, false, vertices, &pixel, 4, nullptr, &color, 0x8888, false);
    EXPECT_EQ(pixel, 0x12345678u);
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_NE(capture.Assertions()[0].find("You need to call SWTri_AddDrawTriFunc or SWTri_AddAllDrawTriFuncs"),
              std::string::npos);
}
