// The example properties file and manifest of tests/data/resources, read by the
// application's own entry points and loaded, once from the disk and once from a pak
// archive that holds every file.
#include <gtest/gtest.h>

#include "framework/core/Common.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "tests/framework/resources/PakTestSupport.h"
#include "tests/framework/resourcemanager/ResourceTestSupport.h"
#include "tests/support/FreshProcess.h"

using namespace Orvo;
using namespace ResourceTest;

namespace {

std::string Example(const std::string& name) { return ReadWholeFile(std::string(ORVO_TEST_DATA_DIR) + "/resources/" + name); }

std::string TgaBytes(int width, int height, const std::vector<uint32_t>& pixels) {
    TempDir scratch;
    return ReadWholeFile(WriteTga(scratch.File("x.tga"), width, height, pixels));
}

// The files the manifest names, by their paths from the working folder.
std::vector<std::pair<std::string, std::string>> ExampleFiles() {
    std::vector<uint32_t> grid(2 * 8);
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = 0xFF000000u | uint32_t(i * 16);
    return {
        {"properties/default.xml", Example("properties/default.xml")},
        {"properties/resources.xml", Example("properties/resources.xml")},
        {"images/hud/bar.tga", TgaBytes(2, 1, {0xFF102030, 0xFF405060})},
        {"images/hud/bar_alpha.tga", TgaBytes(2, 1, {0xFF000080, 0xFFFFFFFF})},
        {"images/tiles.tga", TgaBytes(8, 16, Filled(8 * 16, 0xFF00FF00))},
        {"images/tilegrid.tga", TgaBytes(2, 8, grid)},
        {"fonts/sheet.tga", TgaBytes(4, 4, Filled(16, 0xFFFFFFFF))},
        {"fonts/main.txt",
         "CreateLayer Main;\nLayerSetImage Main 'sheet.tga';\nLayerSetImageMap Main ('a') ((0 0 2 4));\n"
         "LayerSetCharWidths Main ('a') (2);\nLayerSetAscent Main 4;\n"},
    };
}

void ExpectExampleLoads(TestApp& app) {
    ASSERT_TRUE(app.ReadDefaultProperties()) << (app.mErrors.empty() ? "" : app.mErrors.front());
    EXPECT_EQ(app.GetStringProperty("GameTitle"), "Quillmoor & friends");
    EXPECT_EQ(app.GetStringVectorProperty("Levels"), (std::vector<std::string>{"meadow", "marsh"}));
    EXPECT_TRUE(app.GetBoolProperty("ShowHints"));
    EXPECT_EQ(app.GetIntProperty("StartLives"), 3);
    EXPECT_EQ(app.GetDoubleProperty("WalkSpeed"), 1.25);

    app.ParseResourceManifestFile();
    ResourceManager& manager = *app.mResources;
    ASSERT_FALSE(manager.HadError()) << manager.GetErrorText();
    EXPECT_EQ(manager.GetNumImages("Init"), 2);
    ASSERT_TRUE(manager.LoadResources("Init")) << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadResources("Game")) << manager.GetErrorText();

    MemoryImage* bar = manager.GetImageOrThrow("IMAGE_bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(bar->GetBits(), bar->GetBits() + 2), (std::vector<uint32_t>{0x80102030, 0xFF405060}));
    MemoryImage* tiles = manager.GetImageOrThrow("IMAGE_TILES");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->mCelCols, 4);
    ASSERT_NE(tiles->mCelAnimation, nullptr);
    EXPECT_EQ(tiles->mCelAnimation->mFrameDelay, 5);
    // The grid's alpha is on every one of the eight 2 x 8 cels: pixel (x, y) of a cel takes
    // the grid pixel (x, y).
    const uint32_t* pixels = tiles->GetBits();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t alpha = uint32_t(((y % 8) * 2 + x % 2) * 16);
            ASSERT_EQ(pixels[y * 8 + x], alpha << 24 | 0x00FF00u) << x << "," << y;
        }
    }
    EXPECT_EQ(manager.GetImage("IMAGE_SCREEN").GetImage(), nullptr);
    EXPECT_EQ(manager.GetSound("SOUND_CLICK"), 0);
    EXPECT_EQ(app.mSounds->mLoaded.at(0), "media/click");
    EXPECT_EQ(app.mSounds->mPans.at(0), -200);
    auto* font = dynamic_cast<ImageFont*>(manager.GetFontOrThrow("FONT_MAIN"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->mTags, (std::vector<std::string>{"BOLD"}));
    EXPECT_NE(manager.GetFontOrThrow("FONT_COPY"), nullptr);
    EXPECT_TRUE(app.mErrors.empty());
}

}  // namespace

TEST(ResourceManifestEndToEndTest, FromTheDisk) {
    ScratchCwd cwd;
    for (const auto& [name, bytes] : ExampleFiles()) {
        CreateDirectoryChain(cwd.Dir().File(name.substr(0, name.rfind('/'))));
        cwd.Dir().Write(name, bytes);
    }
    TestApp app;
    ExpectExampleLoads(app);
}

// An archive added to the process stays for its life: this runs in a process of its own.
TEST(ResourceManifestEndToEndTest, FromAPakArchive) {
    testsupport::InAFreshProcess([] {
        ScratchCwd cwd;
        std::vector<PakWriterEntry> entries;
        for (const auto& [name, bytes] : ExampleFiles()) {
            std::string key = name;
            for (char& c : key) c = c == '/' ? '\\' : c;
            entries.push_back({key, bytes});
        }
        cwd.Dir().Write("main.pak", PakTest::Archive(entries));
        ASSERT_TRUE(PakTest::SharedPak()->AddPakFile("main.pak"));
        TestApp app;
        ExpectExampleLoads(app);
    });
}

TEST(ResourceManifestEndToEndTest, MissingFilesAndDamagedExamples) {
    ScratchCwd cwd;
    TestApp app;
    EXPECT_TRUE(app.ReadPropertiesFile("properties\\default.xml", false, false));  // optional and missing
    EXPECT_TRUE(app.mErrors.empty());
    EXPECT_FALSE(app.ReadDefaultProperties());
    EXPECT_EQ(app.mErrors, (std::vector<std::string>{"Unable to open properties file properties\\default.xml"}));

    // Cut copies of the example properties file: each either loads or shows the parser's
    // error, which names no file (the text came from a buffer).
    const std::string whole = Example("properties/default.xml");
    CreateDirectoryChain(cwd.Dir().File("properties"));
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        cwd.Dir().Write("properties/default.xml", whole.substr(0, cut));
        TestApp cutApp;
        if (!cutApp.ReadDefaultProperties()) {
            ASSERT_EQ(cutApp.mErrors.size(), 1u) << cut;
            EXPECT_EQ(cutApp.mErrors[0].find(" in File"), std::string::npos) << cut;
        }
    }
}
