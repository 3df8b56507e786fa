// mediagen - writes the game's media files: mediagen <media folder> makes the level,
// the tile set, the target marker and the font below that folder, the same bytes on
// every run.
#include <cstdio>
#include <string>

#include "tools/mediagen/MediaGenerator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mediagen <media folder>\n");
        return 2;
    }
    std::string error;
    if (!MediaGen::MediaGenerator().WriteAll(argv[1], error)) {
        std::fprintf(stderr, "mediagen: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : MediaGen::MediaGenerator::FileNames()) std::printf("%s/%s\n", argv[1], name.c_str());
    return 0;
}
