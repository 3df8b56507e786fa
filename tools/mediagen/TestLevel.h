// TestLevel.h - the game's first level: its layout, its blocks (which cel each kind of
// ground shows, whether it can be entered and what it costs) and the checks on them.
#pragma once

#include <string>
#include <vector>

#include "tools/mediagen/FmpWriter.h"

namespace MediaGen {

class TestLevel {
public:
    static constexpr int WIDTH = 60;   // tiles; 1920 x 1440 pixels, larger than the view
    static constexpr int HEIGHT = 45;
    static constexpr int START_X = 2;  // the walker starts on this tile, at pixel (64, 64)
    static constexpr int START_Y = 2;

    // Fills the map; false with a reason when the layout is malformed or some open
    // tile can't be reached from the start.
    static bool Build(FmpMap& map, std::string& error);
    // The block records, indexed by block (cel + 1).
    static std::vector<FmpBlock> Blocks();
    // Row y of the layout as text.
    static const char* Row(int y);

private:
    static bool CheckReachable(std::string& error);
};

}  // namespace MediaGen
