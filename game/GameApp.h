// GameApp.h - the path-finding game's application: its name, window and settings, the
// loading of the map, images and font, and the whole game state the board works on.
#pragma once

#include <memory>

#include "framework/app/OrvoAppBase.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ImageFont.h"
#include "game/Level.h"
#include "game/MappyLoader.h"
#include "game/PathFinder.h"
#include "game/SceneGraph.h"

namespace Orvo {

class Board;

class GameApp : public OrvoAppBase {
public:
    GameApp();
    ~GameApp() override;

    std::unique_ptr<Board> mBoard;
    std::unique_ptr<Image> mTileset;      // 2 cel columns by 3 cel rows; cel (1,1) is the walker
    std::unique_ptr<Image> mTargetImage;  // drawn on the tile clicked last
    std::unique_ptr<Font> mFont;          // the position text's font (an ImageFont)
    std::unique_ptr<Quillmoor::SceneGraph> mScene;
    Quillmoor::Level* mLevel = nullptr;   // owned through the scene
    std::unique_ptr<Quillmoor::MappyLoader> mMapLoader;
    std::unique_ptr<Quillmoor::PathFinder> mPathFinder;
    float mWalkerX = 64.0f;               // the walker's top-left corner in map pixels
    float mWalkerY = 64.0f;
    int mCameraX = 0;                     // the view's top-left corner in map pixels
    int mCameraY = 0;
    float mWaypointX = 0.0f;              // top-left corner of the path point walked to
    float mWaypointY = 0.0f;
    int mTargetX = 0;                     // top-left corner of the tile clicked last
    int mTargetY = 0;
    bool mPathFound = false;
    bool mWalking = false;
    int mLastPathIndex = 0;               // point count - 1
    int mCurrentPathIndex = 0;            // the path point reached last
};

}  // namespace Orvo
