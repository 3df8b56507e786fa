// ModuleMap.h - the files mapped into a process, read from its /proc/<pid>/maps: which
// module holds an address and where the address lies in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

class ModuleMap {
public:
    // Reads the maps of a running process; false when they cannot be read.
    bool Load(int processId);
    // Takes the text of a maps file; lines it cannot read are passed over.
    void Parse(const std::string& text);
    // The module file holding an address and the address's distance from the module's
    // load base (the place its symbols are counted from); false when it lies in none.
    bool Find(uint64_t address, std::string* module, uint64_t* offset) const;

private:
    struct Region {
        uint64_t mStart = 0;
        uint64_t mEnd = 0;
        uint64_t mBase = 0;
        std::string mPath;
    };
    std::vector<Region> mRegions;
};

}  // namespace Orvo
