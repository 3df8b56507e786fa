// MapLoader.h - the map reader a level is loaded through; the base reads nothing.
#pragma once

#include <string>

namespace Quillmoor {

class Level;

class MapLoader {
public:
    // Fills the level's sizes and grid; false with the error text set on failure.
    virtual bool LoadMap(Level*) { return true; }
    std::string GetError() const { return mError; }

protected:
    // Sets the error text unless an earlier failure of this load has set one.
    bool Fail(const std::string& error) {
        if (mError.empty()) mError = error;
        return false;
    }

    std::string mError;
};

}  // namespace Quillmoor
