// PakWriter.h - builds pak archives: the table of names, sizes and times, then the
// entries' data, every byte scrambled as the archive reader expects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

struct PakWriterEntry {
    std::string mName;       // path inside the archive, folders separated by '\'
    std::string mData;       // the entry's bytes
    uint64_t mFileTime = 0;  // FILETIME as one 64-bit count of 100 ns since 1601
};

// The archive's bytes; false (with a reason) when an entry can't be stored.
bool BuildPakArchive(const std::vector<PakWriterEntry>& entries, std::string& archive, std::string& error);

// Collects every regular file below a folder as an entry named by its relative path.
bool CollectPakEntries(const std::string& folder, std::vector<PakWriterEntry>& entries, std::string& error);

// Builds the archive and writes it to a file; false when any step fails.
bool WritePakFile(const std::string& path, const std::vector<PakWriterEntry>& entries, std::string& error);

}  // namespace Orvo
