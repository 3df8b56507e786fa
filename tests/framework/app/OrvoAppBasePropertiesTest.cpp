// The application's property tables: getters with and without defaults, setters,
// reading a properties file (missing, failing the signature hook, malformed), and the
// resource manifest's entry point ending the process when the manifest is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "framework/app/OrvoAppBase.h"
#include "framework/resourcemanager/ResourceManager.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// Records each error-box text in mErrors instead of showing it, so a test can compare exactly
// which boxes a call raised, in order.
struct BoxApp : OrvoAppBase {
    void ShowErrorBoxA(const std::string& text) override { mErrors.push_back(text); }
    std::vector<std::string> mErrors;
};

}  // namespace

// Each value type has its own table: setting "n" twice keeps the last value, and the string getter
// falls back to its default because "n" exists only among the integers.
TEST(OrvoAppBasePropertiesTest, GettersAndSetters) {
    BoxApp app;
    app.SetIntProperty("n", 1);
    app.SetIntProperty("n", 2);
    EXPECT_EQ(app.GetIntProperty("n"), 2);
    EXPECT_EQ(app.GetIntProperty("n", 9), 2);
    EXPECT_EQ(app.GetStringProperty("n", "fallback"), "fallback");  // only an integer has that id
    app.SetBoolProperty("b", true);
    app.SetDoubleProperty("d", 0.5);
    // The wide value is read back narrowed, so the single character with code 0xE9 comes back as
    // the single byte 0xE9.
    app.SetStringProperty("s", L"caf\x00E9");
    EXPECT_TRUE(app.GetBoolProperty("b"));
    EXPECT_EQ(app.GetDoubleProperty("d", 1.0), 0.5);
    EXPECT_EQ(app.GetStringProperty("s"), "caf\xE9");
    app.mStringVectorProperties["v"] = {"x"};
    EXPECT_EQ(app.GetStringVectorProperty("v"), (std::vector<std::string>{"x"}));

    // DebugCapture collects assertion texts. Each getter called without a default on a missing id
    // raises one assertion naming its own table and returns zero, false or empty.
    DebugCapture capture;
    EXPECT_FALSE(app.GetBoolProperty("none"));
    EXPECT_EQ(app.GetIntProperty("none"), 0);
    EXPECT_EQ(app.GetDoubleProperty("none"), 0.0);
    EXPECT_EQ(app.GetStringProperty("none"), "");
    EXPECT_TRUE(app.GetStringVectorProperty("none").empty());
    EXPECT_EQ(capture.Assertions(), (std::vector<std::string>{
                                        "anItr != mBoolProperties.end()",
                                        "anItr != mIntProperties.end()",
                                        "anItr != mDoubleProperties.end()",
                                        "anItr != mStringProperties.end()",
                                        "anItr != mStringVectorProperties.end()",
                                    }));
    // With a default given, a missing id raises no assertion: the count stays at the five from
    // above.
    EXPECT_TRUE(app.GetBoolProperty("none", true));
    EXPECT_EQ(app.GetIntProperty("none", -4), -4);
    EXPECT_EQ(capture.Assertions().size(), 5u);
}

TEST(OrvoAppBasePropertiesTest, ReadingPropertiesFiles) {
    TempDir dir;
    BoxApp app;
    const std::string good = dir.Write("good.xml", "<Properties><Integer id=\"n\">5</Integer></Properties>");
    const std::string bad = dir.Write("bad.xml", "<Properties>\n<Integer id=\"n\">five</Integer></Properties>");
    struct Case {
        std::string file;
        bool required;
        bool signature;
        bool result;
        // An empty box means the call must raise no error box. Otherwise exactly this one text is
        // expected.
        std::string box;  // empty: none
    } cases[] = {
        {good, true, false, true, ""},
        {dir.File("none.xml"), false, false, true, ""},
        {dir.File("none.xml"), true, false, false, "Unable to open properties file " + dir.File("none.xml")},
        {good, true, true, false, "Signature check failed on " + good + "'"},
        {bad, true, false, false, "Invalid Integer Value: 'five' on Line 2"},
    };
    // Clearing mErrors before each call makes every comparison see only the boxes that call
    // raised.
    for (const Case& c : cases) {
        app.mErrors.clear();
        EXPECT_EQ(app.ReadPropertiesFile(c.file, c.required, c.signature), c.result) << c.file;
        EXPECT_EQ(app.mErrors, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << c.file;
    }
    // Neither failed read leaves "n" with any value other than the 5 from the good file.
    EXPECT_EQ(app.GetIntProperty("n", 0), 5);

    // A properties file may replace a string-table text.
    app.SetStringProperty("UNABLE_OPEN_PROPERTIES", L"Missing: ");
    app.mErrors.clear();
    EXPECT_FALSE(app.ReadPropertiesFile("x.xml", true, false));
    EXPECT_EQ(app.mErrors, (std::vector<std::string>{"Missing: x.xml"}));
}

// EXPECT_EXIT runs the block in a child process. There it moves into the empty temporary
// directory, so properties\resources.xml is not found, a box is printed and the process exits with
// code 1. The pattern's four backslashes match one backslash.
TEST(OrvoAppBasePropertiesTest, AMissingManifestEndsTheProcessWithAFailure) {
    struct PrintingApp : OrvoAppBase {
        void ShowErrorBoxA(const std::string& text) override { std::fprintf(stderr, "box: %s\n", text.c_str()); }
    };
    TempDir dir;
    EXPECT_EXIT(
        {
            (void)!chdir(dir.Path().c_str());
            PrintingApp app;
            app.ParseResourceManifestFile();
        },
        ::testing::ExitedWithCode(1), "box: Resource file not found: properties\\\\resources.xml");
    BoxApp app;
    // An empty manifest element still parses successfully.
    EXPECT_TRUE(app.mResources->ParseResourcesFile(dir.Write("r.xml", "<ResourceManifest/>")));
    // With false, ShowResourceError shows the current error text, empty after a successful parse,
    // and returns instead of ending the process.
    app.ShowResourceError(false);  // shows the (empty) text and carries on
    EXPECT_EQ(app.mErrors, (std::vector<std::string>{""}));
}
