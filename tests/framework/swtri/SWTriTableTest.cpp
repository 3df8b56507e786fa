// Draw-function table: entry indices, registration, replacement and the empty-entry path.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "framework/swtri/SWTri.h"
#include "framework/swtri/SWTriDrawFuncs.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// Exercises the global gDrawTriFuncs table. An entry index packs five option bits (textured 16,
// blend 8, vertex colour 4, modulate 2, linear 1) above a format offset of 0, 32, 64 or 96 for
// 0x8888, 0x888, 0x565 and 0x555, and any other format takes offset 0. SWTri_AddDrawTriFunc writes
// one entry, SWTri_DrawTriangle calls the entry it computes from the same arguments, and an empty
// entry raises an assertion that DebugCapture records. The fixture empties the table around each
// test, and the two stub draw functions report their calls through file-level globals.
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
    // Adding 100 makes a call here distinguishable from CountingDraw's single increment.
    gCalls += 100;
}

class SWTriTableTest : public ::testing::Test {
protected:
    // Each test starts from an all-empty table and zero calls, whatever earlier tests registered.
    void SetUp() override { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr); gCalls = 0; }
    // Emptying again afterwards keeps entries pointing at these stubs from outliving the test.
    void TearDown() override { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr); }
};

}  // namespace

TEST_F(SWTriTableTest, IndexFromOptionsAndFormat) {
    // Worked indices: 0x888 textured is 32 + 16 = 48, 0x555 with blend and linear is 96 + 16 + 8 +
    // 1 = 121, and 0x555 with vertex colour and modulate is 96 + 4 + 2 = 102.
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
    // 127 empty entries out of 128 show that registration touched exactly one.
    EXPECT_EQ(std::count(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr), 127);

    SWTri_AddDrawTriFunc(true, false, false, false, 0x888, false, OtherDraw);
    EXPECT_EQ(gDrawTriFuncs[48], OtherDraw);
    // Registering nullptr empties the entry again.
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
    // 0x555 maps to entry 96 + 17 = 113, not the registered 64 + 17 = 81, so the stub is not
    // called and an assertion is raised instead.
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(capture.Assertions().size(), 1u);
}

TEST_F(SWTriTableTest, EmptyEntryRaisesTheAssertionAndDrawsNothing) {
    DebugCapture capture;
    SWTri_Vertex vertices[3] = {};
    SWTri_ColorInfo color = {255, 255, 255, 255};
    uint32_t pixel = 0x12345678;
    // With textured off, a null texture pointer is passed; the single 32-bit pixel must come back
    // unchanged.
    SWTri_DrawTriangle(false, false, false, false, vertices, &pixel, 4, nullptr, &color, 0x8888, false);
    EXPECT_EQ(pixel, 0x12345678u);
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_NE(capture.Assertions()[0].find("You need to call SWTri_AddDrawTriFunc or SWTri_AddAllDrawTriFuncs"),
              std::string::npos);
}

TEST_F(SWTriTableTest, EachFlagAloneReachesItsOwnEntry) {
    // One flag at a time, through both operations: a swapped argument lands elsewhere.
    struct Case { bool textured, blend, vertexColor, modulate, linear; int entry; } cases[] = {
        {true, false, false, false, false, 16}, {false, true, false, false, false, 8},
        {false, false, true, false, false, 4},  {false, false, false, true, false, 2},
        {false, false, false, false, true, 1},
    };
    for (const Case& c : cases) {
        for (int format : {0x8888, 0x888, 0x565, 0x555}) {
            // Clearing for each format leaves only the entry about to be registered, so a wrong
            // index at dispatch finds an empty entry.
            std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr);
            SWTri_AddDrawTriFunc(c.textured, c.blend, c.vertexColor, c.modulate, format, c.linear, CountingDraw);
            const int offset = format == 0x888 ? 32 : format == 0x565 ? 64 : format == 0x555 ? 96 : 0;
            EXPECT_EQ(gDrawTriFuncs[c.entry + offset], CountingDraw) << c.entry << " format " << format;
            gCalls = 0;
            SWTri_Vertex vertices[3] = {};
            SWTri_TextureInfo texture = {};
            SWTri_ColorInfo color = {255, 255, 255, 255};
            uint32_t pixel = 0;
            SWTri_DrawTriangle(c.textured, c.blend, c.vertexColor, c.modulate, vertices, &pixel, 4, &texture, &color,
                               format, c.linear);
            // Exactly one call means dispatch computed the same index that registration wrote.
            EXPECT_EQ(gCalls, 1) << c.entry << " format " << format;
        }
    }
}

TEST_F(SWTriTableTest, AddAllRegistersEveryMemberUnderItsName) {
    struct Named { const char* name; SWTri_DrawTriFunc func; };
    // The SWTRI_OPTION_SETS X-macro expands once per format into a "format_name" string paired
    // with the matching function; the bits argument is ignored.
    const Named members[] = {
#define SWTRI_NAMED(format, name) {#format "_" #name, &SWTri_DrawTri_##format##_##name},
#define SWTRI_NAMED_8888(name, bits) SWTRI_NAMED(8888, name)
#define SWTRI_NAMED_888(name, bits) SWTRI_NAMED(888, name)
#define SWTRI_NAMED_565(name, bits) SWTRI_NAMED(565, name)
#define SWTRI_NAMED_555(name, bits) SWTRI_NAMED(555, name)
        SWTRI_OPTION_SETS(SWTRI_NAMED_8888) SWTRI_OPTION_SETS(SWTRI_NAMED_888)
        SWTRI_OPTION_SETS(SWTRI_NAMED_565) SWTRI_OPTION_SETS(SWTRI_NAMED_555)
#undef SWTRI_NAMED_8888
#undef SWTRI_NAMED_888
#undef SWTRI_NAMED_565
#undef SWTRI_NAMED_555
#undef SWTRI_NAMED
    };
    SWTri_AddAllDrawTriFuncs();
    SWTri_AddAllDrawTriFuncs();  // a second call stores the same again
    const char* formats[4] = {"8888", "888", "565", "555"};
    // The bits above the low five pick the format name, and the low five pick the letters.
    for (int index = 0; index < SWTRI_DRAW_FUNC_COUNT; ++index) {
        // The name spelled from the index's bits, letters in the order T, B, V, M, L.
        const int options = index & 31;
        std::string name = std::string(formats[index >> 5]) + "_";
        const struct { int bit; char letter; } letters[] = {{16, 'T'}, {8, 'B'}, {4, 'V'}, {2, 'M'}, {1, 'L'}};
        for (const auto& l : letters) {
            if (options & l.bit) name += l.letter;
        }
        // The entry with no options set has the name "Flat" instead of letters.
        if (options == 0) name += "Flat";
        const auto found = std::find_if(std::begin(members), std::end(members),
                                        [&](const Named& m) { return name == m.name; });
        // Every index must have a member with the name spelled from its bits before its function
        // pointer is compared.
        ASSERT_NE(found, std::end(members)) << name;
        EXPECT_EQ(gDrawTriFuncs[index], found->func) << index << " " << name;
    }
    // 64 + 16 + 4 + 2 + 1 = 87 for 565 TVML, and 96 + 31 = 127 for 555 TBVML.
    EXPECT_EQ(gDrawTriFuncs[87], &SWTri_DrawTri_565_TVML);
    EXPECT_EQ(gDrawTriFuncs[127], &SWTri_DrawTri_555_TBVML);
}
