// The resource manifest: the records its elements make (defaults, id prefixes, value
// forms), the error texts with line and file, duplicates against reparsing, and groups.
#include <gtest/gtest.h>

#include "tests/framework/resourcemanager/ResourceTestSupport.h"

using namespace Orvo;
using namespace ResourceTest;

namespace {

// Each test gets its own temporary folder, application and manager. Parse writes the text into
// that folder under the given name, overwriting any earlier file of that name, and hands the path
// to ParseResourcesFile, so one manager can read several files in turn.
struct ResourceManagerParseTest : ::testing::Test {
    bool Parse(const std::string& text, const std::string& name = "res.xml") {
        return manager.ParseResourcesFile(dir.Write(name, text));
    }
    // Builds the suffix that every parse error text in these tests ends with: " in File '", the
    // full path of the file in the temporary folder, and a closing quote.
    std::string File(const std::string& name = "res.xml") { return " in File '" + dir.File(name) + "'"; }
    TempDir dir;
    TestApp app;
    TestManager manager{&app};
};

}  // namespace

TEST_F(ResourceManagerParseTest, ErrorTexts) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // without the file decoration, which every case has
    } cases[] = {
        {"wrong root", "<Manifest><Resources id=\"g\"><Image path=\"a.png\"/></Resources></Manifest>",
         "Expecting ResourceManifest tag on Line 1"},
        {"empty file", "", "Expecting ResourceManifest tag on Line 1"},
        {"instruction and comments only", "<?xml version=\"1.0\"?>\n<!-- a -->\n", "Expecting ResourceManifest tag on Line 3"},
        {"other section in the root", "<ResourceManifest>\n<Images/>", "Invalid Section 'Images' on Line 2"},
        {"other section in a group", Manifest("<Picture path=\"a\"/>"), "Invalid Section 'Picture' on Line 3"},
        {"text in the root", "<ResourceManifest>stray<x/>", "Element Not Expected 'stray' on Line 1"},
        {"text in a group", Manifest("stray"), "Element Not Expected 'stray' on Line 4"},
        {"group without id", "<ResourceManifest><Resources>", "No id specified. on Line 1"},
        {"group with empty id", "<ResourceManifest><Resources id=\"\">", "No id specified. on Line 1"},
        {"element not empty", Manifest("<Image path=\"a\"><x/></Image>"), "Unexpected element found. on Line 3"},
        {"element with text", Manifest("<Image path=\"a\">t</Image>"), "Unexpected element found. on Line 3"},
        {"missing path", Manifest("\n\n\n<Image id=\"x\"/>"), "No path specified. on Line 6"},
        {"empty path", Manifest("<Sound path=\"\"/>"), "No path specified. on Line 3"},
        {"duplicate", Manifest("<Image path=\"a.png\"/>\n<Image path=\"b/a.tga\"/>"), "Resource already defined. on Line 4"},
        {"bad animation", Manifest("<Image path=\"a\" anim=\"bounce\"/>"), "Invalid animation type. on Line 3"},
        {"system font without size", Manifest("<Font path=\"!sys:Arial\"/>"), "SysFont needs point size on Line 3"},
        {"system font of size 0", Manifest("<Font path=\"!sys:Arial\" size=\"0\"/>"), "SysFont needs point size on Line 3"},
        {"malformed XML", Manifest("<Image path=\"a\"></Img>"), "End 'Img' Doesn't Match Start 'Image' on Line 3"},
    };
    // Each case gets a fresh manager because a manager keeps its first error and remembers the ids
    // it has defined. Writing every case to res.xml keeps the path that File() builds correct.
    for (const Case& c : cases) {
        TestManager fresh(&app);
        EXPECT_FALSE(fresh.ParseResourcesFile(dir.Write("res.xml", c.text))) << c.name;
        EXPECT_TRUE(fresh.HadError()) << c.name;
        EXPECT_EQ(fresh.GetErrorText(), c.error + File()) << c.name;
    }
    // A missing file gives a text of its own: no " on Line" part and no quoted file suffix, only
    // the path appended.
    EXPECT_FALSE(manager.ParseResourcesFile(dir.File("none.xml")));
    EXPECT_EQ(manager.GetErrorText(), "Resource file not found: " + dir.File("none.xml"));
}

// Parsing reports failure for a wrong root, yet the groups under that root still make records,
// here one image and one sound in "g".
TEST_F(ResourceManagerParseTest, WrongRootStillReadsItsGroups) {
    EXPECT_FALSE(Parse("<Manifest><Resources id=\"g\"><Image path=\"a.png\"/><Sound path=\"s.ogg\"/></Resources>"));
    EXPECT_EQ(manager.GetNumImages("g"), 1);
    EXPECT_EQ(manager.GetNumSounds("g"), 1);
}

// When input ends inside an open group and root, both are closed quietly: the parse succeeds and
// the error text stays empty.
TEST_F(ResourceManagerParseTest, UnclosedGroupAndRootEndWell) {
    EXPECT_TRUE(Parse("<ResourceManifest><Resources id=\"g\"><Image path=\"a.png\"/>"));
    EXPECT_EQ(manager.GroupIds("g"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(manager.GetErrorText(), "");
}

// Traced cases: the default folder "images" and "hud/bar.png" join as "images/hud/bar.png", and
// the id is the prefix plus the file stem, "IMAGE_bar". A trailing backslash on the folder and a
// trailing slash on the prefix are not kept ("images/x.y.png", "IMGx.y"), and only the last
// extension leaves the id. An empty default folder still joins with a slash ("/a"). Paths starting
// with "!" take no default folder, and a dot in the folder name ("dir.old") does not touch the id.
TEST_F(ResourceManagerParseTest, DefaultsAndIdPrefixes) {
    struct Case {
        std::string defaults;  // SetDefaults attributes
        std::string element;
        std::string id;
        std::string path;
    } cases[] = {
        {"path=\"images\" idprefix=\"IMAGE_\"", "<Image path=\"hud/bar.png\"/>", "IMAGE_bar", "images/hud/bar.png"},
        {"path=\"images\\\" idprefix=\"IMG/\"", "<Image path=\"x.y.png\"/>", "IMGx.y", "images/x.y.png"},
        {"path=\"\"", "<Image path=\"a\" id=\"named\"/>", "named", "/a"},
        {"idprefix=\"P_\"", "<Image path=\"!program\"/>", "P_!program", "!program"},
        {"path=\"skip\"", "<Image path=\"!special.png\"/>", "!special", "!special.png"},
        {"path=\"dir.old\"", "<Image path=\"tiles\"/>", "tiles", "dir.old/tiles"},
    };
    for (const Case& c : cases) {
        // A fresh manager per case, because defaults outlive the group and the file that set them,
        // as the second half of this test shows.
        TestManager fresh(&app);
        ASSERT_TRUE(fresh.ParseResourcesFile(dir.Write("res.xml", Manifest("<SetDefaults " + c.defaults + "/>" + c.element))))
            << fresh.GetErrorText();
        ASSERT_NE(fresh.Image(c.id), nullptr) << c.element;
        EXPECT_EQ(fresh.Image(c.id)->mPath, c.path) << c.element;
        // Of these paths, only "!program" marks the record as coming from the program.
        EXPECT_EQ(fresh.Image(c.id)->mFromProgram, c.path == "!program") << c.element;
    }
    // Defaults last across groups and into later readings.
    ASSERT_TRUE(Parse(Manifest("<SetDefaults path=\"gfx\" idprefix=\"G_\"/>", "One")));
    ASSERT_TRUE(Parse(Manifest("<Image path=\"k.png\"/>", "Two"), "second.xml"));
    ASSERT_NE(manager.Image("G_k"), nullptr);
    EXPECT_EQ(manager.Image("G_k")->mPath, "gfx/k.png");
    EXPECT_EQ(manager.Image("G_k")->mResGroup, "Two");
}

TEST_F(ResourceManagerParseTest, ImageAttributes) {
    ASSERT_TRUE(Parse(Manifest(
        "<Image id=\"plain\" path=\"p.png\"/>\n"
        "<Image id=\"flags\" path=\"f.png\" nopal=\"\" a4r4g4b4=\"0\" ddsurface=\"false\" nobits=\"no\" a8r8g8b8=\"\"\n"
        "  minsubdivide=\"\" noalpha=\"\" custom=\"kept\" alphaimage=\"al.png\" alphagrid=\"gr.png\" variant=\"v2\"/>\n"
        "<Image id=\"hex\" path=\"h.png\" alphacolor=\"ff0000\" rows=\"x\" cols=\"-3\"/>\n"
        "<Image id=\"hex0x\" path=\"h2.png\" alphacolor=\"0xFF0000\" rows=\"2\" cols=\"3\"/>\n"
        "<Image id=\"nohex\" path=\"h3.png\" alphacolor=\"zz\"/>\n"
        "<Image id=\"nobits2d\" path=\"n.png\" nobits2d=\"\"/>\n"
        "<Image id=\"nobits3d\" path=\"n3.png\" nobits3d=\"\"/>")))
        << manager.GetErrorText();
    // An Image with only id and path gets these defaults: palletized, no surface or pixel-format
    // flags, white alpha colour, one row and no animation.
    const auto* plain = manager.Image("plain");
    EXPECT_TRUE(plain->mPalletize);
    EXPECT_FALSE(plain->mDDSurface || plain->mA4R4G4B4 || plain->mA8R8G8B8 || plain->mPurgeBits);
    EXPECT_EQ(plain->mAlphaColor, 0xFFFFFFu);
    EXPECT_EQ(plain->mRows, 1);
    EXPECT_EQ(plain->mAnimInfo.mAnimType, ANIM_NONE);

    const auto* flags = manager.Image("flags");  // flags count by presence, whatever they say
    EXPECT_FALSE(flags->mPalletize);
    EXPECT_TRUE(flags->mA4R4G4B4 && flags->mDDSurface && flags->mPurgeBits && flags->mA8R8G8B8);
    EXPECT_TRUE(flags->mMinimizeSubdivisions);
    EXPECT_EQ(flags->mAlphaImage, "al.png");
    EXPECT_EQ(flags->mAlphaGridImage, "gr.png");
    EXPECT_EQ(flags->mVariant, "v2");
    // Every attribute of the element is kept as written, including unknown ones such as "custom"
    // and empty ones such as "noalpha".
    EXPECT_EQ(manager.GetImageAttributes("flags").at("custom"), "kept");
    EXPECT_EQ(manager.GetImageAttributes("flags").at("noalpha"), "");
    // The 13 entries are every attribute on the "flags" element, id and path included.
    EXPECT_EQ(manager.GetImageAttributes("flags").size(), 13u);
    // An id with no image gives an empty map rather than failing.
    EXPECT_TRUE(manager.GetImageAttributes("nothing").empty());

    // alphacolor is read as hex with or without "0x"; text that is not hex leaves the white
    // default in place.
    EXPECT_EQ(manager.Image("hex")->mAlphaColor, 0xFF0000u);
    EXPECT_EQ(manager.Image("hex0x")->mAlphaColor, 0xFF0000u);
    EXPECT_EQ(manager.Image("nohex")->mAlphaColor, 0xFFFFFFu);
    // Rows and columns below one are taken as one: no cel arithmetic divides by zero.
    EXPECT_EQ(manager.Image("hex")->mRows, 1);
    EXPECT_EQ(manager.Image("hex")->mCols, 1);
    EXPECT_EQ(manager.Image("hex0x")->mRows, 2);
    EXPECT_EQ(manager.Image("hex0x")->mCols, 3);
    // Without a display the application is in 2D mode.
    EXPECT_TRUE(manager.Image("nobits2d")->mPurgeBits);
    // nobits3d purges only in 3D mode, so with no display its flag stays off.
    EXPECT_FALSE(manager.Image("nobits3d")->mPurgeBits);
}

// Animation names match without regard to case ("Loop", "PINGPONG", "once").
TEST_F(ResourceManagerParseTest, Animations) {
    ASSERT_TRUE(Parse(Manifest(
        "<Image id=\"loop\" path=\"a\" anim=\"Loop\" cols=\"3\" framedelay=\"7\" perframedelay=\"100,,50\"/>\n"
        "<Image id=\"ping\" path=\"b\" anim=\"PINGPONG\" rows=\"3\" begindelay=\"20\" enddelay=\"30\"/>\n"
        "<Image id=\"map\" path=\"c\" anim=\"once\" cols=\"4\" framemap=\"5,,7\"/>\n"
        "<Image id=\"none\" path=\"d\" anim=\"none\" framedelay=\"9\"/>")))
        << manager.GetErrorText();
    const CelAnimation& loop = manager.Image("loop")->mAnimInfo;
    EXPECT_EQ(loop.mAnimType, ANIM_LOOP);
    EXPECT_EQ(loop.mFrameDelay, 7);
    EXPECT_EQ(loop.mPerFrameDelay, (std::vector<int>{100, 7, 50}));  // the empty entry takes the frame delay
    EXPECT_EQ(manager.Image("ping")->mAnimInfo.mAnimType, ANIM_PINGPONG);
    // An empty entry in a frame map becomes 0; it does not take the frame delay as perframedelay
    // entries do.
    EXPECT_EQ(manager.Image("map")->mAnimInfo.mFrameMap, (std::vector<int>{5, 0, 7}));
    EXPECT_EQ(manager.Image("none")->mAnimInfo.mFrameDelay, 1);  // read only with an animation
}

TEST_F(ResourceManagerParseTest, IntegerLists) {
    struct Case {
        std::string text;
        std::vector<int> want;
    } cases[] = {
        {"5,,7", {5, 0, 7}}, {"", {0}}, {" 1, -2 ,3x", {1, -2, 3}}, {"9,", {9, 0}}, {"99999999999", {2147483647}},
    };
    for (const Case& c : cases) {
        // The list starts with 42 to show that ParseIntList replaces the contents instead of
        // appending. An empty text gives one zero, a trailing comma adds a zero, spaces and
        // trailing junk ("3x") are tolerated, and an overflowing number is clamped to 2147483647.
        std::vector<int> out{42};
        ResourceManager::ParseIntList(c.text, out);
        EXPECT_EQ(out, c.want) << c.text;
    }
}

TEST_F(ResourceManagerParseTest, SoundsAndFonts) {
    ASSERT_TRUE(Parse(Manifest(
        "<Sound id=\"s1\" path=\"a.ogg\"/>\n"
        "<Sound id=\"s2\" path=\"b.ogg\" volume=\"0.5\" pan=\"-300\"/>\n"
        "<Sound id=\"s3\" path=\"c.ogg\" volume=\"loud\" pan=\"left\"/>\n"
        "<Font id=\"sys\" path=\"!sys:Arial\" size=\"12\" bold=\"no\" shadow=\"\"/>\n"
        "<Font id=\"bmp\" path=\"fonts/f.txt\" image=\"img.png\" tags=\"bold, shadow\" size=\"9\" italic=\"\"/>\n"
        "<Font id=\"ref\" path=\"!ref:bmp\"/>")))
        << manager.GetErrorText();
    // A volume of -1 marks an unset volume and 0 an unset pan. A sound has id -1 until it is
    // loaded.
    EXPECT_EQ(manager.Sound("s1")->mVolume, -1.0);
    EXPECT_EQ(manager.Sound("s1")->mPanning, 0);
    EXPECT_EQ(manager.Sound("s1")->mSoundId, -1);
    EXPECT_EQ(manager.Sound("s2")->mVolume, 0.5);
    EXPECT_EQ(manager.Sound("s2")->mPanning, -300);
    // Values that do not parse ("loud", "left") leave the defaults unchanged.
    EXPECT_EQ(manager.Sound("s3")->mVolume, -1.0);
    EXPECT_EQ(manager.Sound("s3")->mPanning, 0);
    const auto* sys = manager.Font("sys");
    EXPECT_TRUE(sys->mSysFont);
    // The "!sys:" marker is stripped from a system font's path. Style flags count by presence, so
    // bold="no" still sets bold.
    EXPECT_EQ(sys->mPath, "Arial");
    EXPECT_EQ(sys->mSize, 12);
    EXPECT_TRUE(sys->mBold && sys->mShadow);
    EXPECT_FALSE(sys->mItalic || sys->mUnderline);
    const auto* bmp = manager.Font("bmp");
    EXPECT_FALSE(bmp->mSysFont);
    EXPECT_EQ(bmp->mImagePath, "img.png");
    // Tags are kept as the raw attribute text.
    EXPECT_EQ(bmp->mTags, "bold, shadow");
    EXPECT_EQ(bmp->mSize, 0);  // size and styles belong to system fonts only
    EXPECT_FALSE(bmp->mItalic);
    // A "!ref:" path is kept whole, marker included.
    EXPECT_EQ(manager.Font("ref")->mPath, "!ref:bmp");
}

TEST_F(ResourceManagerParseTest, DuplicatesAgainstReparsing) {
    const std::string first = Manifest("<Image id=\"click\" path=\"one.png\" rows=\"2\"/>\n<Sound id=\"click\" path=\"c.ogg\"/>\n"
                                       "<Image id=\"after\" path=\"x.png\"/>");
    ASSERT_TRUE(Parse(first)) << manager.GetErrorText();  // an image and a sound may share an id
    const std::string second = Manifest("<Image id=\"click\" path=\"two.png\" variant=\"b\"/>", "Other");
    EXPECT_FALSE(Parse(second, "second.xml"));
    EXPECT_EQ(manager.GetErrorText(), "Resource already defined. on Line 3" + File("second.xml"));
    EXPECT_EQ(manager.Image("click")->mPath, "one.png");

    // A second manager reads res.xml first; ReparseResourcesFile then accepts ids it already holds
    // and updates their records in place.
    TestManager reparsing(&app);
    ASSERT_TRUE(reparsing.ParseResourcesFile(dir.File("res.xml")));
    EXPECT_TRUE(reparsing.ReparseResourcesFile(dir.File("second.xml"))) << reparsing.GetErrorText();
    const auto* click = reparsing.Image("click");
    EXPECT_EQ(click->mPath, "two.png");
    EXPECT_EQ(click->mVariant, "b");
    EXPECT_EQ(click->mRows, 1);  // set by every reading
    // The record keeps its first group, "Main", even though the reparsed element sits in "Other".
    EXPECT_EQ(click->mResGroup, "Main");
    // Main still lists the image "click", the sound "click" and "after" from the first reading.
    // The updated record is not added again, so "Other" stays empty.
    EXPECT_EQ(reparsing.GroupIds("Main"), (std::vector<std::string>{"click", "click", "after"}));
    EXPECT_TRUE(reparsing.GroupIds("Other").empty());
    // The allowance ends with the reparse.
    EXPECT_FALSE(reparsing.ParseResourcesFile(dir.File("second.xml")));
}

// Group ids match without regard to case: "Main" and "MAIN" share one list, found here as "main".
TEST_F(ResourceManagerParseTest, GroupsMatchWithoutCase) {
    ASSERT_TRUE(Parse("<ResourceManifest><Resources id=\"Main\"><Image path=\"a\"/></Resources>"
                      "<Resources id=\"MAIN\"><Image path=\"b\"/></Resources></ResourceManifest>"));
    EXPECT_EQ(manager.GroupIds("main"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(manager.Image("a")->mResGroup, "Main");
    // Each record keeps the spelling of the group tag it came from, and the current group is left
    // as the spelling of the last group read.
    EXPECT_EQ(manager.Image("b")->mResGroup, "MAIN");
    EXPECT_EQ(manager.mCurResGroup, "MAIN");
}

TEST_F(ResourceManagerParseTest, APendingErrorIsKeptByLaterReadings) {
    // An Image with no path fails, and that error stays pending on the manager.
    EXPECT_FALSE(Parse(Manifest("<Image/>")));
    const std::string firstError = manager.GetErrorText();
    // The later file is valid, but the parse still returns false because the earlier error is
    // still pending; the error text stays the first one.
    EXPECT_FALSE(Parse(Manifest("<Image path=\"later.png\"/>"), "later.xml"));
    EXPECT_EQ(manager.GetErrorText(), firstError);
    EXPECT_NE(manager.Image("later"), nullptr);  // the later reading still made its records
}

// Every cut of a valid manifest reads without harm; most end in an error text.
TEST_F(ResourceManagerParseTest, TruncatedAndCorruptManifests) {
    const std::string whole = Manifest(
        "<SetDefaults path=\"img\" idprefix=\"I_\"/><Image path=\"a.png\" anim=\"loop\" cols=\"2\" perframedelay=\"1,2\"/>"
        "<Sound path=\"s.ogg\" volume=\"0.3\"/><Font path=\"!sys:Sans\" size=\"10\" bold=\"\"/>");
    // Cuts run from 0 to the full length inclusive, so both the empty file and the whole manifest
    // are covered. Each result must agree with HadError.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        TestManager fresh(&app);
        const bool ok = fresh.ParseResourcesFile(dir.Write("cut.xml", whole.substr(0, cut)));
        EXPECT_EQ(ok, !fresh.HadError()) << cut;
    }
    // Every byte is replaced in turn by each of five characters that matter to XML. Only the
    // reading itself is checked here; no outcome is expected.
    for (size_t at = 0; at < whole.size(); ++at) {
        for (char bad : {'\0', '<', '>', '"', '/'}) {
            std::string bytes = whole;
            bytes[at] = bad;
            TestManager fresh(&app);
            fresh.ParseResourcesFile(dir.Write("bad.xml", bytes));
        }
    }
}
