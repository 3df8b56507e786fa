// GameApp.cpp - the game application's settings and the tear-down of the game state.
#include "game/GameApp.h"

#include "framework/widgets/WidgetManager.h"
#include "game/Board.h"

namespace Orvo {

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
