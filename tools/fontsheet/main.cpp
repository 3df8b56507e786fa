// fontsheet - writes our small bitmap font: fontsheet <folder> <name> makes
// <folder>/<name>.txt (the description) and <folder>/<name>.png (the glyph sheet).
#include <cstdio>
#include <string>

#include "tools/fontsheet/FontSheet.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontsheet <folder> <name>\n");
        return 2;
    }
    std::string error;
    if (!FontSheet::Write(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "fontsheet: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
