// Group loading and lookups: failures that keep what loaded before and a retry that loads
// the rest, alpha and grid-alpha merging read back pixel by pixel, storage choices,
// sounds and fonts, lookups in their three strengths, replacement, counts and the dump.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/display/DDImage.h"
#include "framework/display/SysFont.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/resourcemanager/ResourceTestSupport.h"

using namespace Orvo;
using namespace ResourceTest;

namespace {

// Members are destroyed in reverse order, so the manager goes before the app and the temporary
// directory it reads from.
struct ResourceManagerLoadTest : ::testing::Test {
    // Wraps the body as a manifest for the given group and writes it to the same res.xml each
    // time, so a second call replaces the first file; a parse failure also fails the test, with
    // the manager's error text.
    bool Parse(const std::string& body, const std::string& group = "Main") {
        const bool ok = manager.ParseResourcesFile(dir.Write("res.xml", Manifest(body, group)));
        EXPECT_TRUE(ok) << manager.GetErrorText();
        return ok;
    }
    std::string Tga(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels) {
        return WriteTga(dir.File(name), width, height, pixels);
    }
    std::string Path(const std::string& name) { return dir.File(name); }
    MemoryImage* Loaded(const std::string& id) { return manager.GetImage(id); }
    // Copies width x height pixels from the loaded image's bits; an unloaded id gives an empty
    // vector, so comparisons fail instead of reading through null.
    std::vector<uint32_t> PixelsOf(const std::string& id) {
        MemoryImage* image = Loaded(id);
        if (image == nullptr) return {};
        const uint32_t* bits = image->GetBits();
        return std::vector<uint32_t>(bits, bits + size_t(image->mWidth) * size_t(image->mHeight));
    }
    // A bitmap font description on a 4 x 4 white sheet.
    std::string FontDescription(const std::string& name) {
        // The description names the sheet by its bare file name, so both are written to the same
        // directory. Layer Main maps 'a' to the left 2 x 4 half of the sheet, and Bold applies
        // only to text tagged bold.
        Tga("sheet.tga", 4, 4, Filled(16, 0xFFFFFFFF));
        return dir.Write(name,
                         "CreateLayer Main;\nLayerSetImage Main 'sheet.tga';\nLayerSetImageMap Main ('a') ((0 0 2 4));\n"
                         "LayerSetCharWidths Main ('a') (2);\nLayerSetAscent Main 4;\n"
                         "CreateLayer Bold; LayerRequireTags Bold ('bold');\n");
    }
    TempDir dir;
    TestApp app;
    TestManager manager{&app};
};

}  // namespace

// c.tga is not written at first, so loading stops at c: a and b stay loaded, d is never reached,
// and the group is not marked loaded.
TEST_F(ResourceManagerLoadTest, AFailureKeepsWhatLoadedAndARetryLoadsTheRest) {
    Tga("a.tga", 1, 1, {0xFF102030});
    Tga("b.tga", 1, 1, {0xFF405060});
    Tga("d.tga", 1, 1, {0xFF708090});
    Parse("<Image id=\"a\" path=\"" + Path("a.tga") + "\"/><Image id=\"b\" path=\"" + Path("b.tga") +
          "\"/><Image id=\"c\" path=\"" + Path("c.tga") + "\"/><Image id=\"d\" path=\"" + Path("d.tga") + "\"/>");
    EXPECT_EQ(manager.GetNumResources("Main"), 4);
    EXPECT_FALSE(manager.LoadResources("Main"));
    EXPECT_FALSE(manager.IsGroupLoaded("Main"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load image: " + Path("c.tga"));
    EXPECT_EQ(PixelsOf("a"), (std::vector<uint32_t>{0xFF102030}));
    EXPECT_EQ(PixelsOf("b"), (std::vector<uint32_t>{0xFF405060}));
    EXPECT_EQ(Loaded("c"), nullptr);
    EXPECT_EQ(Loaded("d"), nullptr);
    // The error stays pending: the next record is not loaded until loading starts again.
    EXPECT_FALSE(manager.LoadNextResource());
    EXPECT_EQ(Loaded("d"), nullptr);

    // Kept to prove that the retry does not load a again.
    MemoryImage* firstA = Loaded("a");
    Tga("c.tga", 1, 1, {0xFFA0B0C0});
    // The group is named in other letter cases here, and LoadResources and IsGroupLoaded still
    // find Main.
    EXPECT_TRUE(manager.LoadResources("main"));
    EXPECT_TRUE(manager.IsGroupLoaded("MAIN"));
    EXPECT_EQ(manager.GetErrorText(), "");
    EXPECT_EQ(Loaded("a"), firstA);  // loaded records are passed over
    EXPECT_EQ(PixelsOf("c"), (std::vector<uint32_t>{0xFFA0B0C0}));
    EXPECT_EQ(PixelsOf("d"), (std::vector<uint32_t>{0xFF708090}));
}

// Each LoadNextResource call handles one record, in manifest order, and returns false once none is
// left to load.
TEST_F(ResourceManagerLoadTest, OneRecordPerCallInManifestOrder) {
    Tga("a.tga", 1, 1, {0xFF000001});
    Parse("<Image id=\"a\" path=\"" + Path("a.tga") + "\"/><Sound id=\"s\" path=\"s.ogg\"/><Image id=\"p\" path=\"!program\"/>");
    manager.StartLoadResources("Main");
    EXPECT_TRUE(manager.LoadNextResource());
    EXPECT_NE(Loaded("a"), nullptr);
    // -1 means no sound yet; the test app hands out ids from 0.
    EXPECT_EQ(manager.GetSound("s"), -1);
    EXPECT_TRUE(manager.LoadNextResource());
    EXPECT_EQ(manager.GetSound("s"), 0);
    EXPECT_FALSE(manager.LoadNextResource());  // the program's record is passed over
    EXPECT_FALSE(manager.IsGroupLoaded("Main"));  // only LoadResources marks a group

    // A group holding only program records loads as complete.
    TestManager programOnly(&app);
    ASSERT_TRUE(programOnly.ParseResourcesFile(dir.Write("p.xml", Manifest("<Image path=\"!program\"/>", "P"))));
    EXPECT_TRUE(programOnly.LoadResources("P"));
    EXPECT_TRUE(programOnly.IsGroupLoaded("P"));
    EXPECT_TRUE(programOnly.LoadResources("NoSuchGroup"));  // an unknown group is empty
}

TEST_F(ResourceManagerLoadTest, LoadingAfterAReadingThatMovedTheGroupStartsAgainFirst) {
    Tga("a.tga", 1, 1, {0xFF000001});
    Parse("<Image id=\"a\" path=\"" + Path("a.tga") + "\"/>", "One");
    // Loading of One is started, then a second parse happens before any record is loaded.
    manager.StartLoadResources("One");
    Parse("<Image id=\"b\" path=\"" + Path("a.tga") + "\" variant=\"2\"/>", "Two");
    // The position belongs to group One's list; the reading made Two current.
    EXPECT_FALSE(manager.LoadNextResource());
    EXPECT_EQ(Loaded("a"), nullptr);
}

// The alpha image's blue channel replaces each pixel's alpha, so 0xC8 and 0x7F take the place of
// 0xFF and 0x80 while the colour stays.
TEST_F(ResourceManagerLoadTest, AlphaImageFromTheBlueChannel) {
    Tga("pic.tga", 2, 1, {0xFF112233, 0x80445566});
    Tga("alpha.tga", 2, 1, {0xFF0000C8, 0xFF7F7F7F});  // blue 0xC8, then a grey of level 0x7F
    Tga("small.tga", 1, 1, {0xFF000000});
    // ok merges first; then bad fails, because its 1 x 1 alpha image cannot match the 2 x 1
    // picture.
    Parse("<Image id=\"ok\" path=\"" + Path("pic.tga") + "\" alphaimage=\"" + Path("alpha.tga") + "\" nopal=\"\"/>" +
          "<Image id=\"bad\" path=\"" + Path("pic.tga") + "\" variant=\"v\" alphaimage=\"" + Path("small.tga") + "\"/>");
    EXPECT_FALSE(manager.LoadResources("Main"));
    EXPECT_EQ(PixelsOf("ok"), (std::vector<uint32_t>{0xC8112233, 0x7F445566}));
    EXPECT_EQ(manager.GetErrorText(),
              "AlphaImage size mismatch between " + Path("pic.tga") + " and " + Path("small.tga"));
}

// A failed merge forgets the picture it was made for: the retry reads the file again and
// merges, instead of finding the unmerged picture and reporting success.
TEST_F(ResourceManagerLoadTest, ARetryAfterAFailedMergeMergesAgain) {
    // alpha.tga is not written yet, so the first load fails on it.
    Tga("pic.tga", 1, 1, {0xFF112233});
    Parse("<Image id=\"p\" path=\"" + Path("pic.tga") + "\" alphaimage=\"" + Path("alpha.tga") + "\"/>");
    EXPECT_FALSE(manager.LoadResources("Main"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load image: " + Path("alpha.tga"));
    // No shared picture is left registered after the failed merge.
    EXPECT_TRUE(app.mSharedImages.empty());
    Tga("alpha.tga", 1, 1, {0xFF000040});
    EXPECT_TRUE(manager.LoadResources("Main")) << manager.GetErrorText();
    // The alpha file's blue, 0x40, becomes the pixel's alpha.
    EXPECT_EQ(PixelsOf("p"), (std::vector<uint32_t>{0x40112233}));
}

TEST_F(ResourceManagerLoadTest, GridAlphaOnEveryCel) {
    // 64 x 32 in 4 columns and 2 rows: each cel is 16 x 16, and so must the grid be.
    std::vector<uint32_t> grid(16 * 16);
    // Grid pixel i has blue i, so the pixel at (x, y) inside any cel should get alpha y * 16 + x.
    for (int i = 0; i < 256; ++i) grid[size_t(i)] = 0xFF000000u | uint32_t(i);
    Tga("sheet.tga", 64, 32, Filled(64 * 32, 0xFF336699));
    Tga("grid.tga", 16, 16, grid);
    // One row short of the 16 x 16 cel, so the second record fails.
    Tga("odd.tga", 16, 15, Filled(16 * 15, 0xFF000000));
    Parse("<Image id=\"s\" path=\"" + Path("sheet.tga") + "\" cols=\"4\" rows=\"2\" alphagrid=\"" + Path("grid.tga") +
          "\"/><Image id=\"bad\" path=\"" + Path("sheet.tga") + "\" variant=\"2\" cols=\"4\" rows=\"2\" alphagrid=\"" +
          Path("odd.tga") + "\"/>");
    EXPECT_FALSE(manager.LoadResources("Main"));
    EXPECT_EQ(manager.GetErrorText(),
              "GridAlphaImage size mismatch between " + Path("sheet.tga") + " and " + Path("odd.tga"));
    const std::vector<uint32_t> pixels = PixelsOf("s");
    ASSERT_EQ(pixels.size(), 64u * 32u);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // For example x = 17, y = 3 is (1, 3) within its cel, so alpha is 3 * 16 + 1 = 49.
            const uint32_t alpha = uint32_t((y % 16) * 16 + (x % 16));
            ASSERT_EQ(pixels[size_t(y * 64 + x)], alpha << 24 | 0x336699u) << x << "," << y;
        }
    }
    EXPECT_EQ(Loaded("s")->mCelCols, 4);
    EXPECT_EQ(Loaded("s")->mCelRows, 2);
}

TEST_F(ResourceManagerLoadTest, StorageChoices) {
    std::vector<uint32_t> many(300);
    for (uint32_t i = 0; i < 300; ++i) many[i] = 0xFF000000u | i;
    // Two colours, so few gets palette indices unless a record asks for nopal.
    Tga("few.tga", 2, 1, {0xFF0000FF, 0xFF00FF00});
    Tga("many.tga", 300, 1, many);
    Tga("partial.tga", 2, 1, {0x80FFFFFF, 0xFF000000});
    // partial has a half-transparent 0x80 pixel, while opaque has only alphas 0x00 and 0xFF.
    Tga("opaque.tga", 2, 1, {0x00FFFFFF, 0xFF000000});
    Parse("<Image id=\"few\" path=\"" + Path("few.tga") + "\" a4r4g4b4=\"\" minsubdivide=\"\"/>" +
          "<Image id=\"nopal\" path=\"" + Path("few.tga") + "\" variant=\"n\" nopal=\"\" a8r8g8b8=\"\"/>" +
          "<Image id=\"many\" path=\"" + Path("many.tga") + "\"/>" +
          "<Image id=\"partial\" path=\"" + Path("partial.tga") + "\" ddsurface=\"\" nopal=\"\"/>" +
          "<Image id=\"opaque\" path=\"" + Path("opaque.tga") + "\" ddsurface=\"\" nopal=\"\"/>" +
          "<Image id=\"anim\" path=\"" + Path("few.tga") + "\" variant=\"a\" cols=\"2\" anim=\"loop\" framedelay=\"4\"/>");
    ASSERT_TRUE(manager.LoadResources("Main")) << manager.GetErrorText();
    EXPECT_NE(Loaded("few")->mPaletteIndices, nullptr);
    // Each storage attribute maps to one texture flag, and the flags are combined.
    EXPECT_EQ(Loaded("few")->mTextureFlags, TEXTURE_PREFER_A4R4G4B4 | TEXTURE_MIN_SUBDIVISIONS);
    EXPECT_EQ(Loaded("nopal")->mPaletteIndices, nullptr);
    EXPECT_EQ(Loaded("nopal")->mTextureFlags, TEXTURE_PREFER_A8R8G8B8);
    EXPECT_EQ(Loaded("many")->mPaletteIndices, nullptr);  // more than 256 colours stay 32-bit
    EXPECT_EQ(PixelsOf("many"), many);
    auto* partial = dynamic_cast<DDImage*>(Loaded("partial"));
    auto* opaque = dynamic_cast<DDImage*>(Loaded("opaque"));
    ASSERT_NE(partial, nullptr);
    ASSERT_NE(opaque, nullptr);
    // With a half-transparent pixel the ddsurface request is dropped; with only clear and opaque
    // pixels it is kept and a purge is requested.
    EXPECT_FALSE(partial->mWantDDSurface);
    EXPECT_FALSE(partial->mPurgeRequested);
    EXPECT_TRUE(opaque->mWantDDSurface);
    EXPECT_TRUE(opaque->mPurgeRequested);
    ASSERT_NE(Loaded("anim")->mCelAnimation, nullptr);
    EXPECT_EQ(Loaded("anim")->mCelAnimation->mAnimType, ANIM_LOOP);
    EXPECT_EQ(Loaded("anim")->mCelAnimation->mFrameDelay, 4);
}

TEST_F(ResourceManagerLoadTest, TwoRecordsShareOnePicture) {
    Tga("pic.tga", 1, 1, {0xFF112233});
    Tga("alpha.tga", 1, 1, {0xFF000010});
    // PIC.tga differs from pic.tga only in letter case, yet both records end up with the same
    // picture.
    Parse("<Image id=\"first\" path=\"" + Path("pic.tga") + "\" alphaimage=\"" + Path("alpha.tga") +
          "\" anim=\"once\" a4r4g4b4=\"\" nopal=\"\"/><Image id=\"second\" path=\"" + Path("PIC.tga") +
          "\" cols=\"1\" a8r8g8b8=\"\" nopal=\"\"/>");
    ASSERT_TRUE(manager.LoadResources("Main")) << manager.GetErrorText();
    EXPECT_EQ(Loaded("first"), Loaded("second"));
    EXPECT_EQ(PixelsOf("second"), (std::vector<uint32_t>{0x10112233}));  // merged once, by the first
    // The flags of both records are combined on the shared picture.
    EXPECT_EQ(Loaded("first")->mTextureFlags, TEXTURE_PREFER_A4R4G4B4 | TEXTURE_PREFER_A8R8G8B8);
    ASSERT_NE(Loaded("first")->mCelAnimation, nullptr);  // the second has no animation of its own
    EXPECT_EQ(Loaded("first")->mCelAnimation->mAnimType, ANIM_ONCE);
}

TEST_F(ResourceManagerLoadTest, Sounds) {
    Parse("<Sound id=\"plain\" path=\"a.ogg\"/><Sound id=\"tuned\" path=\"b.ogg\" volume=\"0.25\" pan=\"-300\"/>"
          "<Sound id=\"zero\" path=\"c.ogg\" volume=\"0\" pan=\"0\"/><Sound id=\"gone\" path=\"missing.ogg\"/>");
    EXPECT_FALSE(manager.LoadResources("Main"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load sound: missing.ogg");
    // Ids are assigned 0, 1, 2 in manifest order; the sound that cannot be found stops the group.
    EXPECT_EQ(app.mSounds->mLoaded, (std::map<unsigned, std::string>{{0, "a.ogg"}, {1, "b.ogg"}, {2, "c.ogg"}}));
    // A volume of 0 is still set, but a pan of 0 is not passed on.
    EXPECT_EQ(app.mSounds->mVolumes, (std::map<unsigned, double>{{1, 0.25}, {2, 0.0}}));
    EXPECT_EQ(app.mSounds->mPans, (std::map<unsigned, int>{{1, -300}}));
    EXPECT_EQ(manager.GetSound("tuned"), 1);

    TestManager full(&app);
    // The three loaded sounds already hold ids 0 to 2, so with a limit of 3 a fourth has none
    // left.
    app.mSounds->mIdLimit = 3;
    ASSERT_TRUE(full.ParseResourcesFile(dir.Write("s.xml", Manifest("<Sound path=\"d.ogg\"/>"))));
    EXPECT_FALSE(full.LoadResources("Main"));
    EXPECT_EQ(full.GetErrorText(), "Out of free sound ids");

    manager.DeleteResources("Main");
    EXPECT_EQ(app.mSounds->mReleased, (std::vector<int>{0, 1, 2}));  // in the map's order of ids
    EXPECT_EQ(manager.GetSound("tuned"), -1);
}

TEST_F(ResourceManagerLoadTest, Fonts) {
    const std::string desc = FontDescription("font.txt");
    // Early refers to base, which is in Main, through !ref:.
    ASSERT_TRUE(manager.ParseResourcesFile(dir.Write("res.xml",
        "<ResourceManifest><Resources id=\"Early\"><Font id=\"early\" path=\"!ref:base\"/></Resources>"
        "<Resources id=\"Main\"><Font id=\"base\" path=\"" + desc + "\" tags=\"bold,\tshadow\"/>"
        "<Font id=\"copy\" path=\"!ref:base\"/><Font id=\"sys\" path=\"!sys:Sans\" size=\"11\" bold=\"\" shadow=\"\"/>"
        "</Resources></ResourceManifest>")));
    // Loading Early before Main fails, and a later retry of Early succeeds once base is loaded.
    EXPECT_FALSE(manager.LoadResources("Early"));
    EXPECT_EQ(manager.GetErrorText(), "Ref font not found: base");  // its target is not loaded yet
    EXPECT_TRUE(manager.LoadResources("Main")) << manager.GetErrorText();
    EXPECT_TRUE(manager.LoadResources("Early")) << manager.GetErrorText();
    auto* base = dynamic_cast<ImageFont*>(manager.GetFont("base"));
    ASSERT_NE(base, nullptr);
    // Tags are split on the comma and whitespace and stored in upper case.
    EXPECT_EQ(base->mTags, (std::vector<std::string>{"BOLD", "SHADOW"}));
    EXPECT_TRUE(base->mActiveLayersValid);
    auto* copy = dynamic_cast<ImageFont*>(manager.GetFont("copy"));
    ASSERT_NE(copy, nullptr);
    // A reference makes a separate font object that shares the target's mFontData.
    EXPECT_NE(copy, base);
    EXPECT_EQ(copy->mFontData, base->mFontData);
    EXPECT_NE(manager.GetFont("early"), nullptr);
    auto* sys = dynamic_cast<SysFont*>(manager.GetFont("sys"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->mDrawShadow);
    EXPECT_FALSE(sys->mSimulateBold);  // bold by the font itself outside Windows 9x

    TestManager broken(&app);
    ASSERT_TRUE(broken.ParseResourcesFile(dir.Write("f.xml", Manifest(
        "<Font id=\"nofile\" path=\"" + Path("none.txt") + "\"/>"))));
    EXPECT_FALSE(broken.LoadResources("Main"));
    EXPECT_EQ(broken.GetErrorText(), "Failed to load font: " + Path("none.txt"));
    EXPECT_EQ(broken.GetFont("nofile"), nullptr);
    app.mErrors.clear();  // the font loader's own box about the missing file

    // A font naming an image that cannot be found fails with the image's error, not the font's.
    TestManager withImage(&app);
    ASSERT_TRUE(withImage.ParseResourcesFile(dir.Write("g.xml", Manifest(
        "<Font id=\"noimage\" path=\"w.txt\" image=\"" + Path("nothing.tga") + "\"/>"))));
    EXPECT_FALSE(withImage.LoadResources("Main"));
    EXPECT_EQ(withImage.GetErrorText(), "Failed to load image: " + Path("nothing.tga"));
}

TEST_F(ResourceManagerLoadTest, DeleteAndDropByGroup) {
    Tga("a.tga", 1, 1, {0xFF000001});
    ASSERT_TRUE(manager.ParseResourcesFile(dir.Write("r.xml",
        "<ResourceManifest><Resources id=\"Main\"><Image id=\"a\" path=\"" + Path("a.tga") + "\"/></Resources>"
        "<Resources id=\"Other\"><Image id=\"b\" path=\"" + Path("a.tga") + "\" variant=\"b\"/></Resources></ResourceManifest>")));
    ASSERT_TRUE(manager.LoadResources("Main"));
    ASSERT_TRUE(manager.LoadResources("Other"));
    // The mark of Main is cleared, but the record of a, being in Main, is not matched by MAIN and
    // stays loaded.
    manager.DeleteResources("MAIN");  // records match their group exactly; the mark goes either way
    EXPECT_NE(Loaded("a"), nullptr);
    EXPECT_FALSE(manager.IsGroupLoaded("Main"));
    manager.DropImageCaches("Main");
    manager.DeleteResources("");  // every record, marks of named groups kept
    EXPECT_EQ(Loaded("a"), nullptr);
    EXPECT_EQ(Loaded("b"), nullptr);
    EXPECT_TRUE(manager.IsGroupLoaded("Other"));
}

TEST_F(ResourceManagerLoadTest, LookupStrengths) {
    Tga("a.tga", 1, 1, {0xFF000001});
    Parse("<Image id=\"a\" path=\"" + Path("a.tga") + "\"/><Image id=\"prog\" path=\"!program\"/>"
          "<Font id=\"pfont\" path=\"!program\"/><Font id=\"ffont\" path=\"f.txt\"/><Sound id=\"psound\" path=\"!program\"/>");
    EXPECT_EQ(manager.GetImage("a").GetImage(), nullptr);  // never loads
    EXPECT_NE(manager.GetOrLoadImage("a").GetImage(), nullptr);
    EXPECT_NE(manager.GetImage("a").GetImage(), nullptr);
    // Records with the !program path are never loaded from a file, and unknown ids give null.
    EXPECT_EQ(manager.GetOrLoadImage("prog").GetImage(), nullptr);
    EXPECT_EQ(manager.GetOrLoadImage("unknown").GetImage(), nullptr);
    EXPECT_EQ(manager.GetOrLoadFont("pfont"), nullptr);

    auto* given = new MemoryImage(&app);
    given->Create(1, 1);
    // ReplaceImage puts the given image into the record and returns true.
    EXPECT_TRUE(manager.ReplaceImage("prog", given));
    EXPECT_TRUE(manager.ReplaceImage("prog", given));  // its own image again: kept, not deleted
    EXPECT_EQ(manager.GetImageOrThrow("prog").GetImage(), given);
    // The replaced program record still does not load through GetOrLoadImage.
    EXPECT_EQ(manager.GetOrLoadImage("prog").GetImage(), nullptr);
    EXPECT_FALSE(manager.ReplaceImage("unknown", nullptr));

    // Each case starts from a cleared error, so its message comes from its own lookup.
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string what;
    } throwing[] = {
        {"sound without a record", [&] { manager.GetSoundOrThrow("nope"); }, "Sound resource not found: nope"},
        {"unloaded font with a file", [&] { manager.GetFontOrThrow("ffont"); }, "Font resource not found: ffont"},
        {"unloaded image", [&] { manager.GetImageOrThrow("none"); }, "Image resource not found: none"},
        {"program font while not allowed", [&] { manager.GetFontOrThrow("pfont"); }, "Font resource not found: pfont"},
    };
    for (const Case& c : throwing) {
        manager.StartLoadResources("Main");  // clears the pending error
        try {
            c.call();
            ADD_FAILURE() << c.name << " did not throw";
        } catch (const ResourceManagerException& e) {
            EXPECT_EQ(e.mWhat, c.what) << c.name;
        }
    }
    // A pending error travels in the exception and stays set.
    EXPECT_THROW(manager.GetImageOrThrow("x"), ResourceManagerException);
    try {
        manager.GetSoundOrThrow("y");
        ADD_FAILURE() << "no throw";
    } catch (const ResourceManagerException& e) {
        // The pending error from the last case is what this lookup throws, even though it is for a
        // sound.
        EXPECT_EQ(e.mWhat, "Font resource not found: pfont");
    }
    EXPECT_TRUE(manager.HadError());

    // The allowance covers only records with the !program path: they give null or -1 instead of
    // throwing, and ffont, which has a file, still throws.
    manager.SetAllowMissingProgramResources(true);
    EXPECT_EQ(manager.GetFontOrThrow("pfont"), nullptr);
    EXPECT_EQ(manager.GetSoundOrThrow("psound"), -1);
    EXPECT_THROW(manager.GetFontOrThrow("ffont"), ResourceManagerException);

    EXPECT_TRUE(manager.DeleteImage("a"));
    EXPECT_EQ(manager.GetImage("a").GetImage(), nullptr);
    // Replacing psound's 7 with 9 releases 7 through the sounds object, and 9 becomes the lookup's
    // answer.
    EXPECT_TRUE(manager.ReplaceSound("psound", 7));
    EXPECT_TRUE(manager.ReplaceSound("psound", 9));
    EXPECT_EQ(app.mSounds->mReleased, (std::vector<int>{7}));
    EXPECT_EQ(manager.GetSound("psound"), 9);
}

TEST_F(ResourceManagerLoadTest, AReplacedImageGivesWayToTheFile) {
    Tga("a.tga", 1, 1, {0xFF0000AA});
    Parse("<Image id=\"a\" path=\"" + Path("a.tga") + "\"/>");
    auto* given = new MemoryImage(&app);
    given->Create(2, 2);
    ASSERT_TRUE(manager.ReplaceImage("a", given));
    EXPECT_EQ(Loaded("a"), given);
    ASSERT_TRUE(manager.LoadResources("Main"));  // loads the file; the given image is deleted
    EXPECT_EQ(PixelsOf("a"), (std::vector<uint32_t>{0xFF0000AA}));
}

// Main and MAIN are separate groups here, as their counts below show.
TEST_F(ResourceManagerLoadTest, CountsByGroup) {
    ASSERT_TRUE(manager.ParseResourcesFile(dir.Write("r.xml",
        "<ResourceManifest><Resources id=\"Main\"><Image path=\"a\"/><Image path=\"!program\"/><Sound path=\"s\"/>"
        "<Font path=\"f\"/></Resources><Resources id=\"MAIN\"><Image path=\"b\"/></Resources></ResourceManifest>")));
    // With an empty name every image record counts, including the program one: a, program and b
    // make 3; a named group leaves the program record out.
    EXPECT_EQ(manager.GetNumImages(""), 3);
    EXPECT_EQ(manager.GetNumImages("Main"), 1);
    EXPECT_EQ(manager.GetNumImages("MAIN"), 1);
    EXPECT_EQ(manager.GetNumSounds("Main"), 1);
    EXPECT_EQ(manager.GetNumFonts("Main"), 1);
    EXPECT_EQ(manager.GetNumResources("Main"), 3);
    // With an empty name all five records count; Main gives 3 because its program image is left
    // out.
    EXPECT_EQ(manager.GetNumResources(""), 5);
}

TEST_F(ResourceManagerLoadTest, DumpOfTheCurrentGroup) {
    Tga("a.tga", 1, 1, {0xFF000001});
    Parse("<Image id=\"a\" path=\"" + Path("a.tga") + "\"/><Sound id=\"s\" path=\"s.ogg\"/><Font id=\"p\" path=\"!program\"/>");
    manager.StartLoadResources("Main");
    ASSERT_TRUE(manager.LoadNextResource());
    std::string out;
    manager.DumpCurResGroup(out);
    // Lines end in CRLF, and the marker line appears after the record that has already been
    // loaded.
    EXPECT_EQ(out, "About to dump 3 elements from current res group name Main\r\n"
                   "a: " + Path("a.tga") + "\r\n     res is an image\r\n"
                   "iterator has reached mCurResGroupItr\r\n"
                   "s: s.ogg\r\n     res is a sound\r\n"
                   "p: !program\r\n     res is from program\r\n"
                   "Done dumping resources\r\n");
    TestManager empty(&app);
    empty.DumpCurResGroup(out);
    // A manager with no current group dumps zero elements under an empty group name, and the
    // output is replaced, not appended to.
    EXPECT_EQ(out, "About to dump 0 elements from current res group name \r\nDone dumping resources\r\n");
}
