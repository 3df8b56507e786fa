// Board.cpp - the board's walking and camera steps, its key and click handling and the
// drawing of one frame.
#include "game/Board.h"

#include <cmath>

#include "framework/core/Common.h"
#include "framework/graphics/Graphics.h"
#include "game/GameApp.h"
#include "platform/WindowMessages.h"

namespace Orvo {

namespace {

// The view's corner on one axis: the walker minus half the screen, kept between 0 and
// the last position at which the view still lies on the map.
int CameraFor(float walker, int screen, int mapPixels) {
    float ahead = walker - float(screen / 2);
    if (!(ahead > 0)) ahead = 0;
    int limit = mapPixels - screen;
    if (limit <= 0) limit = 0;
    return float(limit) > ahead ? int(ahead) : limit;
}

// The tile index of a map pixel, rounding down: a click left of or above a small map's
// tiles lands on no tile rather than on the first one.
int TileOf(int mapPixel, int tileSize) {
    const int index = mapPixel / tileSize;
    return mapPixel < 0 && index * tileSize != mapPixel ? index - 1 : index;
}

}  // namespace

Board::Board(GameApp* app) : mApp(app) {}

Board::~Board() = default;

void Board::Update() {
    Widget::Update();
    Quillmoor::PathFinder* finder = mApp->mPathFinder.get();
    if (finder != nullptr && finder->IsSearching() && finder->ContinueSearch(SEARCH_EXPANSIONS_PER_STEP)) {
        TakeSearchResult();
    }
    if (mApp->mWalking) WalkStep();
    CameraStep();
    MarkDirty();
}

void Board::WalkStep() {
    GameApp& app = *mApp;
    if (app.mCurrentPathIndex >= app.mLastPathIndex || app.mLevel == nullptr || !app.mLevel->HasMap()) {
        app.mWalking = false;
        return;
    }
    const float dx = app.mWaypointX - app.mWalkerX;
    const float dy = app.mWaypointY - app.mWalkerY;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > 2.0f) {
        const float angle = std::atan2(app.mWalkerY - app.mWaypointY, app.mWalkerX - app.mWaypointX);
        // Off the map (the arrow keys can put the walker there) the ground costs nothing.
        const Quillmoor::Tile* tile = app.mLevel->GetTile(int(app.mWalkerX / float(app.mLevel->GetTileWidth())),
                                                          int(app.mWalkerY / float(app.mLevel->GetTileHeight())));
        const int cost = tile != nullptr ? tile->GetCost() : 0;
        float speed = (30.0f - float(cost)) / 30.0f;
        if (speed < MIN_SPEED_FACTOR) speed = MIN_SPEED_FACTOR;
        app.mWalkerX = app.mWalkerX - std::cos(angle) * 2.0f * speed;
        app.mWalkerY = app.mWalkerY - std::sin(angle) * 2.0f * speed;
        return;
    }
    app.mCurrentPathIndex += 1;
    HeadFor(app.mCurrentPathIndex + 1);
}

void Board::HeadFor(int pathIndex) {
    GameApp& app = *mApp;
    const Quillmoor::PathTile* point = app.mPathFinder->GetPathPoint(pathIndex);
    if (point == nullptr) {
        app.mWalking = false;
        return;
    }
    app.mWaypointX = float(app.mLevel->GetTileWidth() * point->GetTileX());
    app.mWaypointY = float(app.mLevel->GetTileHeight() * point->GetTileY());
}

void Board::CameraStep() {
    GameApp& app = *mApp;
    if (app.mLevel == nullptr) return;
    const Quillmoor::Level& level = *app.mLevel;
    app.mCameraX = CameraFor(app.mWalkerX, app.mWidth, level.GetWidth() * level.GetTileWidth());
    app.mCameraY = CameraFor(app.mWalkerY, app.mHeight, level.GetHeight() * level.GetTileHeight());
}

void Board::KeyDown(KeyCode key) {
    switch (key) {
        case win32::VK_RIGHT: mApp->mWalkerX += 10.0f; break;
        case win32::VK_LEFT: mApp->mWalkerX -= 10.0f; break;
        case win32::VK_UP: mApp->mWalkerY -= 10.0f; break;
        case win32::VK_DOWN: mApp->mWalkerY += 10.0f; break;
        default: break;
    }
}

// A single left click searches a path from the tile under the walker's centre to the
// clicked tile. Tiles off the map make the search fail; a level without a map (its tile
// size is 0) takes no clicks.
void Board::MouseDown(int x, int y, ClickCode code) {
    if (code != CLICK_LEFT) return;
    GameApp& app = *mApp;
    Quillmoor::Level* level = app.mLevel;
    if (level == nullptr || !level->HasMap()) return;
    const int tileWidth = level->GetTileWidth();
    const int tileHeight = level->GetTileHeight();
    // The board point on the map as the tiles are drawn there (a small map sits shifted).
    const int mapX = x - level->DrawShiftX(app.mCameraX, app.mWidth) + app.mCameraX;
    const int mapY = y - level->DrawShiftY(app.mCameraY, app.mHeight) + app.mCameraY;
    app.mTargetX = TileOf(mapX, tileWidth) * tileWidth;
    app.mTargetY = TileOf(mapY, tileHeight) * tileHeight;
    const int startX = int((tileWidth / 2.0 + app.mWalkerX) / tileWidth);
    const int startY = int((tileHeight / 2.0 + app.mWalkerY) / tileHeight);
    // The walker waits while a search that outlasts the click goes on in the updates.
    app.mPathFound = false;
    app.mWalking = false;
    if (!app.mPathFinder->StartSearch(level, startX, startY, app.mTargetX / tileWidth, app.mTargetY / tileHeight) ||
        !app.mPathFinder->ContinueSearch(SEARCH_EXPANSIONS_PER_STEP)) {
        return;
    }
    TakeSearchResult();
}

void Board::TakeSearchResult() {
    GameApp& app = *mApp;
    app.mPathFound = app.mPathFinder->IsPathFound();
    if (!app.mPathFound) {
        app.mWalking = false;
        return;
    }
    app.mWalking = true;
    app.mLastPathIndex = app.mPathFinder->GetPathLength() - 1;
    app.mCurrentPathIndex = 0;
    HeadFor(1);
}

void Board::Draw(Graphics* g) {
    GameApp& app = *mApp;
    Quillmoor::DrawContext context{app.mCameraX, app.mCameraY, g, app.mWidth, app.mHeight};
    // Where opaque tiles drawn as they are will cover the board, its clear would be painted
    // over pixel for pixel: it is left out.
    const bool plainDraw = g->GetDrawMode() == DRAW_MODE_NORMAL && !g->GetTintImages() && !g->mDestIs3D &&
                           g->mScaleX == 1 && g->mScaleY == 1 && g->mTransX == std::floor(g->mTransX) &&
                           g->mTransY == std::floor(g->mTransY);
    g->SetColor(Color(0, 0, 0));
    // The level is the scene's: the app puts it there.
    const bool covered = plainDraw && app.mScene != nullptr && app.mLevel != nullptr &&
                         app.mLevel->CoversArea(context, mWidth, mHeight);
    if (!covered) {
        g->FillRect(0, 0, mWidth, mHeight);
    }
    if (app.mScene != nullptr) app.mScene->Draw(&context);

    const Quillmoor::Level* level = app.mLevel;
    const bool hasMap = level != nullptr && level->HasMap();
    // Everything placed on the map moves with the tiles: their corner in board pixels.
    const int originX = (hasMap ? level->DrawShiftX(app.mCameraX, app.mWidth) : 0) - app.mCameraX;
    const int originY = (hasMap ? level->DrawShiftY(app.mCameraY, app.mHeight) : 0) - app.mCameraY;
    if (hasMap) {
        const int tileWidth = level->GetTileWidth();
        const int tileHeight = level->GetTileHeight();
        g->SetFont(app.mFont.get());
        g->SetColor(Color(255, 255, 255));
        g->DrawString(FormatString("Pos %i,%i", app.mCameraX / tileWidth, app.mCameraY / tileHeight), 20, 20);
        if (app.mPathFound) {
            for (int i = 0; i < app.mPathFinder->GetPathLength(); ++i) {
                const Quillmoor::PathTile* point = app.mPathFinder->GetPathPoint(i);
                g->SetColor(Color(255, 0, 0));
                g->DrawRect(tileWidth * point->GetTileX() + originX, tileHeight * point->GetTileY() + originY,
                            tileWidth, tileHeight);
            }
        }
    }
    // Images that could not be loaded are left out.
    if (app.mTileset != nullptr) {
        g->DrawImageCell(app.mTileset.get(), int(app.mWalkerX + float(originX)), int(app.mWalkerY + float(originY)),
                         1, 1);
    }
    if (app.mTargetImage != nullptr) {
        g->DrawImage(app.mTargetImage.get(), app.mTargetX + originX, app.mTargetY + originY);
    }
}

}  // namespace Orvo
