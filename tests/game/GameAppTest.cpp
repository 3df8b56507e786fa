// The game application's loading and board steps, run directly: with the game's media,
// without any media (nothing drawn from missing images, no crash), and after a shutdown
// request.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Board.h"
#include "game/GameApp.h"
#include "platform/MessageBox.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// Runs in another working folder and collects the message boxes shown meanwhile.
class InFolder {
public:
    explicit InFolder(const std::string& folder) {
        char here[PATH_MAX];
        if (getcwd(here, sizeof(here)) != nullptr) mPrevious = here;
        mChanged = chdir(folder.c_str()) == 0;
        mPrevHandler = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
            mBoxes.push_back(box.caption + ": " + box.text);
            return platform::DefaultMessageBoxResult(box.type);
        });
    }
    ~InFolder() {
        platform::SetMessageBoxHandler(mPrevHandler);
        if (!mPrevious.empty() && chdir(mPrevious.c_str()) != 0) ADD_FAILURE() << "cannot return to " << mPrevious;
    }

    bool mChanged = false;
    std::vector<std::string> mBoxes;

private:
    std::string mPrevious;
    platform::MessageBoxHandler mPrevHandler;
};

std::string SourceFolder() { return std::string(ORVO_MEDIA_DIR) + "/.."; }

// Runs the loading step in the folder; the boxes it showed.
std::vector<std::string> LoadIn(GameApp& app, const std::string& folder) {
    InFolder inside(folder);
    EXPECT_TRUE(inside.mChanged) << folder;
    app.LoadingThreadBody();
    return inside.mBoxes;
}

}  // namespace

TEST(GameAppTest, LoadsTheGamesMediaAndAddsTheBoard) {
    GameApp app;
    {
        InFolder folder(SourceFolder());
        ASSERT_TRUE(folder.mChanged);
        app.LoadingThreadBody();
        EXPECT_TRUE(folder.mBoxes.empty()) << folder.mBoxes[0];
    }
    ASSERT_NE(app.mLevel, nullptr);
    EXPECT_TRUE(app.mLevel->HasMap());
    EXPECT_EQ(app.mLevel->GetName(), "media/levels/TestLevel1.FMP");
    EXPECT_EQ(app.mScene->GetRoot()->GetChildCount(), 1);
    ASSERT_NE(app.mTileset, nullptr);
    EXPECT_EQ(app.mTileset->mCelCols, 2);
    EXPECT_EQ(app.mTileset->mCelRows, 3);
    EXPECT_EQ(app.mTileset->GetCelWidth(), 32);
    ASSERT_NE(app.mTargetImage, nullptr);
    EXPECT_EQ(app.mTargetImage->mWidth, 32);
    EXPECT_NE(app.mFont, nullptr);
    EXPECT_NE(app.mPathFinder, nullptr);

    app.OnLoadingDone();
    ASSERT_NE(app.mBoard, nullptr);
    EXPECT_EQ(app.mBoard->GetRect(), Rect(0, 0, 800, 600));
    EXPECT_TRUE(app.mWidgetMgr->HasWidget(app.mBoard.get()));
    EXPECT_EQ(app.mWidgetMgr->mFocusWidget, app.mBoard.get());
}

// Without media the map box is shown, the images are left out of the drawing and the
// board draws the background only.
TEST(GameAppTest, MissingMediaLeavesImagesOutOfTheDrawing) {
    TempDir empty("game-nomedia");
    GameApp app;
    const std::vector<std::string> boxes = LoadIn(app, empty.Path());
    // Each box names the file that is missing.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Map failed to load: media/levels/TestLevel1.FMP",
                                                "Error: Unable to load image: media/images/TestTileset",
                                                "Error: Unable to load image: media/images/Target",
                                                "Error: Unable to load font: media/fonts/Kiloton9.txt"}));
    EXPECT_FALSE(app.mLevel->HasMap());
    EXPECT_EQ(app.mTileset, nullptr);
    EXPECT_EQ(app.mTargetImage, nullptr);
    app.OnLoadingDone();
    ASSERT_NE(app.mBoard, nullptr);
    app.mBoard->MouseDown(100, 100, 1);
    app.mBoard->KeyDown(39);
    app.mBoard->Update();
    MemoryImage dest;
    testsupport::Fill(dest, 800, 600, 0xFF808080);
    Graphics g(&dest);
    app.mBoard->Draw(&g);
    EXPECT_EQ(testsupport::At(dest, 0, 0), 0xFF000000u);
    EXPECT_EQ(testsupport::At(dest, 80, 80), 0xFF000000u);
    EXPECT_EQ(testsupport::At(dest, 799, 599), 0xFF000000u);
}

// With the map but neither images nor font, the board still draws the tiles' background
// and its text through the font that found no description.
TEST(GameAppTest, MapWithoutImagesOrFontDrawsWithoutThem) {
    TempDir folder("game-maponly");
    std::filesystem::create_directories(folder.Path() + "/media/levels");
    std::filesystem::copy_file(std::string(ORVO_MEDIA_DIR) + "/levels/TestLevel1.FMP",
                               folder.Path() + "/media/levels/TestLevel1.FMP");
    GameApp app;
    const std::vector<std::string> boxes = LoadIn(app, folder.Path());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Unable to load image: media/images/TestTileset",
                                                "Error: Unable to load image: media/images/Target",
                                                "Error: Unable to load font: media/fonts/Kiloton9.txt"}));
    ASSERT_TRUE(app.mLevel->HasMap());
    EXPECT_EQ(app.mTileset, nullptr);
    app.OnLoadingDone();
    app.mBoard->MouseDown(300, 300, 1);
    EXPECT_TRUE(app.mPathFound);
    for (int i = 0; i < 10; ++i) app.mBoard->Update();
    MemoryImage dest;
    testsupport::Fill(dest, 800, 600, 0xFF808080);
    Graphics g(&dest);
    app.mBoard->Draw(&g);
    EXPECT_EQ(testsupport::At(dest, 400, 200), 0xFF000000u) << "no tiles without a tile set";
}

// A damaged map and a damaged picture are named as the missing ones are: the loader's
// or reader's failure and the file.
TEST(GameAppTest, DamagedFilesAreNamed) {
    TempDir folder("game-damaged");
    std::filesystem::copy(std::string(ORVO_MEDIA_DIR), folder.Path() + "/media", std::filesystem::copy_options::recursive);
    folder.Write("media/levels/TestLevel1.FMP", "FORM\0\0\0\4FMAX");
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() + "/media/images")) {
        if (entry.path().stem() == "Target") folder.Write("media/images/" + entry.path().filename().string(), "junk");
    }
    GameApp app;
    const std::vector<std::string> boxes = LoadIn(app, folder.Path());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Invalid file structure: media/levels/TestLevel1.FMP",
                                                "Error: Unable to load image: media/images/Target"}));
    EXPECT_NE(app.mTileset, nullptr);
    EXPECT_EQ(app.mTargetImage, nullptr);
}

TEST(GameAppTest, NoBoardAfterAShutdownRequest) {
    GameApp app;
    app.mShutdownRequested = true;
    app.OnLoadingDone();
    EXPECT_EQ(app.mBoard, nullptr);
}
