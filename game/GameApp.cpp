// GameApp.cpp - the game application's settings, its loading and board steps and the
// tear-down of the game state.
#include "game/GameApp.h"

#include "framework/display/DDImage.h"
#include "framework/graphics/FontData.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Board.h"
#include "platform/MessageBox.h"

namespace Orvo {

namespace {

// The loading step goes on without what failed, but says which file it was; on the
// loading thread the box waits for the main thread to show it.
void ReportMissing(const std::string& what, const std::string& fileName) {
    const std::string text = "Unable to load " + what + ": " + fileName;
    win32::MessageBoxA(nullptr, text.c_str(), "Error", win32::MB_OK);
}

}  // namespace

GameApp::GameApp() {
    mProductName = "Quillmoor: Pathfinding Prototype";
    mProductVersion = "1.0";
    mWindowTitle = mProductName + " - v" + mProductVersion;
    mRegistryKey = "Tarnwick\\OrvoAppFramework\\Quillmoor";
    mWidth = 800;
    mHeight = 600;
    mNoMusic = true;
    mEnable3DWhenRecommended = true;
}

void GameApp::Initialize() { OrvoAppBase::Initialize(); }

void GameApp::LoadingThreadBody() {
    mScene = std::make_unique<Quillmoor::SceneGraph>();
    auto level = std::make_unique<Quillmoor::Level>();
    mLevel = level.get();
    mMapLoader = std::make_unique<Quillmoor::MappyLoader>();
    mPathFinder = std::make_unique<Quillmoor::PathFinder>();
    mLevel->LoadLevel("media/levels/TestLevel1.FMP", mMapLoader.get());
    mScene->GetRoot()->AddChild(level.release());
    mTileset.reset(LoadImageFromFile("media/images/TestTileset", true));
    if (mTileset == nullptr) ReportMissing("image", "media/images/TestTileset");
    mTargetImage.reset(LoadImageFromFile("media/images/Target", true));
    if (mTargetImage == nullptr) ReportMissing("image", "media/images/Target");
    if (mTileset != nullptr) {
        mTileset->mCelCols = 2;
        mTileset->mCelRows = 3;
    }
    mLevel->SetTileset(mTileset.get());
    auto font = std::make_unique<ImageFont>(this, "media/fonts/Kiloton9.txt");
    if (!font->mFontData->mLoaded) ReportMissing("font", "media/fonts/Kiloton9.txt");
    mFont = std::move(font);
}

void GameApp::OnLoadingDone() {
    OrvoAppBase::OnLoadingDone();
    if (mShutdownRequested) return;
    mBoard = std::make_unique<Board>(this);
    mBoard->Resize(0, 0, mWidth, mHeight);
    mWidgetMgr->AddWidget(mBoard.get());
    mWidgetMgr->SetFocus(mBoard.get());
}

// The game goes before the framework part: the board leaves the widget manager first,
// then the objects go in a fixed order (the scene takes the level and its tiles).
GameApp::~GameApp() {
    if (mBoard != nullptr && mWidgetMgr != nullptr) mWidgetMgr->RemoveWidget(mBoard.get());
    mBoard.reset();
    mTileset.reset();
    mTargetImage.reset();
    mMapLoader.reset();
    mPathFinder.reset();
    mLevel = nullptr;
    mScene.reset();
    mFont.reset();
}

}  // namespace Orvo
