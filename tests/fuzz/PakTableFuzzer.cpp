// PakTableFuzzer.cpp - arbitrary archive contents (given plain; scrambled here so the
// fuzzer steers the values the reader sees), then every entry read every way.
#include <cstring>

#include "framework/resources/PakInterface.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Reads one entry three ways: block reads to the end, line reads from seven bytes before the end,
// then byte by byte with a pushback at each step.
void ReadEntry(Orvo::PakInterface& pak, const std::string& name) {
    Orvo::PakFileHandle* file = pak.FOpen(name.c_str(), "rb");
    if (file == nullptr) return;
    char buffer[300];
    // 3-byte items, 100 per call: at most 300 bytes, which fills the buffer exactly.
    while (pak.FRead(buffer, 3, 100, file) > 0) {
    }
    pak.FSeek(file, -7, SEEK_END);
    while (pak.FGetS(buffer, int(sizeof(buffer)), file) != nullptr) {
    }
    pak.FSeek(file, 0, SEEK_SET);
    while (pak.FGetC(file) != EOF) pak.UnGetC('x', file), pak.FGetC(file);
    pak.FEof(file);
    pak.FClose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string scrambled(reinterpret_cast<const char*>(data), size);
    // XOR with the key is its own inverse, so one pass turns the plain input into archive bytes.
    for (char& c : scrambled) c = char(uint8_t(c) ^ Orvo::PAK_SCRAMBLE_KEY);
    const std::string path =
        Fuzz::WriteInput("fuzz.pak", reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size());

    Orvo::PakInterface pak;
    pak.AddPakFile(path);
    for (const auto& [key, record] : pak.mPakRecordMap) ReadEntry(pak, record.mFileName);

    win32::WIN32_FIND_DATAA found;
    win32::HANDLE find = pak.FFindFirst("*", &found);
    if (find != win32::INVALID_HANDLE_VALUE) {
        // Capped at 300 more matches, so a large table still gives a bounded walk.
        for (int i = 0; i < 300 && pak.FFindNext(find, &found); ++i) {
        }
        pak.FFindClose(find);
    }
    return 0;
}
