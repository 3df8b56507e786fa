// PakWriter.cpp - archive building and writing for the pak writer tool and the tests.
#include "tools/pakwriter/PakWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/resources/PakInterface.h"

namespace Orvo {

namespace {

// Appends the low bytes of value, least significant first: 0x12345678 with 4 bytes gives 78 56 34
// 12.
void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t FILETIME_UNIX_EPOCH = 116444736000000000ull;

// Returns the last write time in 100 ns ticks since 1601, the FILETIME scale; a failed query or a
// time before 1970 gives 0.
uint64_t FileTimeOf(const std::filesystem::path& path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return 0;
    const auto system = std::filesystem::file_time_type::clock::to_sys(written);
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count() / 100;
    return ticks < 0 ? 0 : uint64_t(ticks) + FILETIME_UNIX_EPOCH;
}

}  // namespace

// Layout: magic and version, one record per entry (flag byte 0, name length byte, name, 4-byte
// size, 8-byte time), an end flag, then every entry's data in the same order. The table holds
// sizes only, so each entry's data starts where the previous one ends. Every byte, header
// included, is XORed with PAK_SCRAMBLE_KEY, and on failure archive is left as it was.
bool BuildPakArchive(const std::vector<PakWriterEntry>& entries, std::string& archive, std::string& error) {
    std::string plain;
    PutLittleEndian(plain, PAK_MAGIC, 4);
    PutLittleEndian(plain, PAK_VERSION, 4);
    for (const PakWriterEntry& entry : entries) {
        // 255 is the most the single length byte can hold.
        if (entry.mName.size() > 255) {
            error = "name longer than 255 bytes: " + entry.mName;
            return false;
        }
        // The size is stored in 4 bytes, so larger data cannot be recorded.
        if (entry.mData.size() > UINT32_MAX) {
            error = "entry larger than 4 GB: " + entry.mName;
            return false;
        }
        plain += char(0);
        plain += char(entry.mName.size());
        plain += entry.mName;
        PutLittleEndian(plain, entry.mData.size(), 4);
        PutLittleEndian(plain, entry.mFileTime, 8);
    }
    plain += char(PAK_FLAG_TABLE_END);
    for (const PakWriterEntry& entry : entries) plain += entry.mData;

    archive.resize(plain.size());
    std::transform(plain.begin(), plain.end(), archive.begin(),
                   [](char c) { return char(uint8_t(c) ^ PAK_SCRAMBLE_KEY); });
    return true;
}

bool CollectPakEntries(const std::string& folder, std::vector<PakWriterEntry>& entries, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error code stops the walk at the first failure instead of throwing.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    if (ec) {
        error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // Sorting gives the same entry order for the same folder on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        PakWriterEntry entry;
        entry.mName = fs::relative(path, folder, ec).generic_string();
        // Names are stored with backslashes: sub/file.bin becomes sub\file.bin.
        std::replace(entry.mName.begin(), entry.mName.end(), '/', '\\');
        std::ifstream in(path, std::ios::binary);
        // ec here is the result of relative() above.
        if (ec || !in) {
            error = "cannot read " + path.string();
            return false;
        }
        entry.mData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            error = "cannot read " + path.string();
            return false;
        }
        // A file whose time cannot be read still goes in, with time 0.
        entry.mFileTime = FileTimeOf(path);
        entries.push_back(std::move(entry));
    }
    return true;
}

bool WritePakFile(const std::string& path, const std::vector<PakWriterEntry>& entries, std::string& error) {
    std::string archive;
    if (!BuildPakArchive(entries, archive, error)) return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        error = "cannot create " + path;
        return false;
    }
    // Both the byte count and fclose are checked, because buffered bytes may first fail to reach
    // the file when it is closed.
    const bool written = std::fwrite(archive.data(), 1, archive.size(), out) == archive.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace Orvo
