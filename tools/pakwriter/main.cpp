// pakwriter - packs every file below a folder into one pak archive.
// Usage: pakwriter <output.pak> <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pakwriter/PakWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output.pak> <folder>\n", argv[0]);
        return 2;
    }
    std::vector<Orvo::PakWriterEntry> entries;
    std::string error;
    if (!Orvo::CollectPakEntries(argv[2], entries, error) || !Orvo::WritePakFile(argv[1], entries, error)) {
        std::fprintf(stderr, "pakwriter: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu entries\n", argv[1], entries.size());
    return 0;
}
