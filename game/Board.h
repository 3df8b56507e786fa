// Board.h - the game's play field: walks the walker along the path, follows it with the
// view, turns a left click into a path search and draws the map, text, path and walker.
#pragma once

#include "framework/widgets/Widget.h"

namespace Orvo {

class GameApp;

class Board : public Widget {
public:
    // Below this speed factor the walker still creeps toward its waypoint: a tile cost
    // of 30 or more would otherwise hold it still or push it away for good.
    static constexpr float MIN_SPEED_FACTOR = 1.0f / 30.0f;
    // The tiles a path search expands in the click and then in each update: a search on a
    // large map goes on over several frames instead of holding the window still.
    static constexpr size_t SEARCH_EXPANSIONS_PER_STEP = 4096;

    explicit Board(GameApp* app);
    ~Board() override;

    using Widget::MouseDown;
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyDown(KeyCode key) override;
    void MouseDown(int x, int y, ClickCode code) override;

    GameApp* mApp;  // not owned

private:
    void WalkStep();
    void CameraStep();
    // Heads for the path point at that index (counted from the start).
    void HeadFor(int pathIndex);
    // Takes the ended search's result: the walker sets off along the path, or stops.
    void TakeSearchResult();
};

}  // namespace Orvo
