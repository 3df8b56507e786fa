// ModuleMap.cpp - reading /proc/<pid>/maps: "start-end perms offset dev inode path".
#include "framework/app/ModuleMap.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace Orvo {
namespace {

// The maps of a large process are a few hundred kilobytes; more is not a maps file.
constexpr size_t MAX_MAPS_BYTES = size_t(16) << 20;

}  // namespace

bool ModuleMap::Load(int processId) {
    std::ifstream file("/proc/" + std::to_string(processId) + "/maps", std::ios::binary);
    if (!file) return false;
    std::string text;
    char chunk[65536];
    while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0) {
        text.append(chunk, size_t(file.gcount()));
        if (text.size() > MAX_MAPS_BYTES) return false;
    }
    Parse(text);
    return true;
}

void ModuleMap::Parse(const std::string& text) {
    mRegions.clear();
    // A module's load base: where its mapping of file offset 0 begins.
    std::map<std::string, uint64_t> bases;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        uint64_t start = 0, end = 0, fileOffset = 0;
        int pathAt = -1;
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %*s %" SCNx64 " %*s %*s %n", &start, &end, &fileOffset,
                        &pathAt) < 3 ||
            pathAt < 0 || size_t(pathAt) >= line.size() || line[size_t(pathAt)] != '/' || end <= start) {
            continue;
        }
        const std::string path = line.substr(size_t(pathAt));
        if (fileOffset == 0 && bases.count(path) == 0) bases[path] = start;
        mRegions.push_back({start, end, 0, path});
    }
    for (Region& region : mRegions) {
        const auto base = bases.find(region.mPath);
        region.mBase = base != bases.end() && base->second <= region.mStart ? base->second : region.mStart;
    }
}

bool ModuleMap::Find(uint64_t address, std::string* module, uint64_t* offset) const {
    for (const Region& region : mRegions) {
        if (address < region.mStart || address >= region.mEnd) continue;
        *module = region.mPath;
        *offset = address - region.mBase;
        return true;
    }
    return false;
}

}  // namespace Orvo
