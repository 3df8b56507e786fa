// The Shift+F8 switch between drawing with and without Direct3D: while its box holds the
// loop, the window shows the game in the new mode, not an empty picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DirectDraw.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/sdl/ScreenPresenter.h"

namespace {

using namespace Orvo;


// The game's whole picture: one colour that black or an empty window cannot be.
class FillWidget : public Widget {
public:
    void Draw(Graphics* g) override {
        g->SetColor(Color(0xFF, 0xFF, 0x00));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

class SwitchingApp : public OrvoAppBase {
public:
    SwitchingApp() { mProductName = "ModeSwitchBoxTest"; }
    ~SwitchingApp() override { win32::DirectDrawResetDesktop(); }
    void LoadSettingsFromRegistry() override {}
    void ReadCommandLine() override { mCommandLineParsed = true; }
    bool InterceptChangeDirectory(const std::string&) override { return true; }
};

// Takes the game's widget out of the tree however the test ends.
struct InTree {
    InTree(WidgetManager* manager, Widget* widget) : mManager(manager), mWidget(widget) {
        mManager->AddWidget(mWidget);
    }
    ~InTree() { mManager->RemoveWidget(mWidget); }
    WidgetManager* mManager;
    Widget* mWidget;
};

// Yellow as either route shows it: 0xFFFF00 through the renderer, 0xFEFE00 from a 16-bit
// surface. Black, grey or an empty picture is none of these.
bool IsGameColour(uint32_t pixel) { return pixel == 0xFFFF00u || pixel == 0xFEFE00u; }

// How many of the window's pixels show the game, as the window shows them now.
int GamePixelsShown(win32::HWND window) {
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = platform::ReadPresentedPixels(window, &width, &height);
    int count = 0;
    for (uint32_t pixel : shown) count += IsGameColour(pixel) ? 1 : 0;
    return count;
}

TEST(ModeSwitchBoxTest, TheWindowShowsTheGameWhileTheBoxIsUpInEitherDirection) {
    win32::DirectDrawSetDesktop(win32::DirectDrawDesktop{1024, 768, win32::DirectDrawRgbFormat(32)});
    SwitchingApp app;
    app.Initialize();
    ASSERT_NE(app.mDisplayInterface, nullptr);
    ASSERT_FALSE(app.Is3DMode());
    win32::ShowWindow(app.mMainWindow, win32::SW_SHOWNORMAL);
    FillWidget game;
    game.Resize(0, 0, app.mWidth, app.mHeight);
    InTree inTree(app.mWidgetMgr, &game);
    game.MarkDirty();
    app.ShowFrameNow();
    const int whole = app.mWidth * app.mHeight;
    ASSERT_EQ(GamePixelsShown(app.mMainWindow), whole) << "the first frame is shown";

    std::vector<std::string> texts;
    std::vector<int> shownDuringBox;
    const platform::MessageBoxHandler previous =
        platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& request) {
            texts.push_back(request.text);
            shownDuringBox.push_back(GamePixelsShown(app.mMainWindow));
            return platform::DefaultAnswer(request);
        });
    for (int press = 0; press < 2; ++press) {
        // The box takes the keys' state with it: Shift is held again for each press.
        app.mWidgetMgr->mKeyDown[win32::VK_SHIFT] = true;
        app.HandleDebugKey(win32::VK_F8);
    }
    platform::SetMessageBoxHandler(previous);

    ASSERT_EQ(texts, (std::vector<std::string>{"3D-Mode: ON", "3D-Mode: OFF"}));
    EXPECT_EQ(shownDuringBox, (std::vector<int>{whole, whole}));
}

}  // namespace
