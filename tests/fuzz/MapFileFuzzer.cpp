// MapFileFuzzer.cpp - arbitrary bytes as an FMP map file: the loader fails with its error
// or builds a level within the size bound, and a path search across what it built ends.
#include <cstdlib>

#include "game/Level.h"
#include "game/MapLoader.h"
#include "game/MappyLoader.h"
#include "game/PathFinder.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Fuzz::WriteInput("input.fmp", data, size);
    Quillmoor::Level level;
    Quillmoor::MapLoader nameOnly;  // the base loader reads nothing: the level takes the name
    level.LoadLevel(path, &nameOnly);
    Quillmoor::MappyLoader loader;
    if (!loader.LoadMap(&level)) {
        if (loader.GetError().empty()) std::abort();
        return 0;
    }
    if (!level.HasMap()) return 0;
    if (size_t(level.GetWidth()) * size_t(level.GetHeight()) > Quillmoor::MappyLoader::MAX_MAP_CELLS) std::abort();
    Quillmoor::PathFinder finder;
    finder.FindPath(&level, 0, 0, level.GetWidth() - 1, level.GetHeight() - 1);
    return 0;
}
