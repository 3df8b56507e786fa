// CrashReporterMapFile.cpp - the crash report's addresses named from a linker map file:
// "SSSS:OOOOOOOO" (section and offset in hexadecimal) becomes the function's name with its
// displacement, and its source file and line when the map lists line numbers.
#include "framework/app/CrashReporter.h"

#include <cxxabi.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/Files.h"

namespace Orvo {
namespace {

using MapKey = std::pair<uint32_t, uint32_t>;  // section, offset
struct SourceLine {
    std::string file;
    int line = 0;
};

struct MapTables {
    std::map<MapKey, std::string> symbols;
    std::map<MapKey, SourceLine> lines;
};

constexpr size_t MAX_MAP_LINE = 4096;

// A line-number line holds four entries of 20 characters.
constexpr size_t LINE_NUMBER_LINE = 80;
constexpr size_t LINE_ENTRY = 20;
constexpr size_t ADDRESS_TEXT = 13;  // "SSSS:OOOOOOOO"

bool ParseAddress(const std::string& section, const std::string& offset, MapKey* key) {
    int sectionValue = 0;
    int offsetValue = 0;
    if (!CrashReporter::ParseHexText(section, &sectionValue) || !CrashReporter::ParseHexText(offset, &offsetValue)) {
        return false;
    }
    *key = {uint32_t(sectionValue), uint32_t(offsetValue)};
    return true;
}

// " SSSS:OOOOOOOO       name  ..." (the name starts at 21 and ends at a blank).
void TakeSymbolLine(const std::string& line, MapTables* tables) {
    MapKey key;
    if (!ParseAddress(line.substr(1, 4), line.substr(6, 8), &key) || line[20] != ' ') return;
    const size_t nameEnd = line.find(' ', 21);
    if (nameEnd == std::string::npos) return;
    tables->symbols[key] = line.substr(21, nameEnd - 21);
}

// "Line numbers for file (source.cpp) segment .text".
std::string SourceFileOf(const std::string& line) {
    const size_t open = line.find('(');
    if (open == std::string::npos) return "";
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close < open) return line.substr(open + 1);
    return line.substr(open + 1, close - open - 1);
}

void TakeLineNumbers(const std::string& line, const std::string& file, MapTables* tables) {
    for (size_t entry = 0; entry < LINE_NUMBER_LINE / LINE_ENTRY; ++entry) {
        const size_t at = entry * LINE_ENTRY;
        MapKey key;
        if (!ParseAddress(line.substr(at + 7, 4), line.substr(at + 12, 8), &key)) continue;
        tables->lines[key] = {file, std::atoi(line.substr(at, 6).c_str())};
    }
}

bool ReadMapFile(const std::string& path, MapTables* tables) {
    std::unique_ptr<FILE, decltype(&std::fclose)> file(win32::OpenFile(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || int64_t(info.st_size) > CrashReporter::MAX_MAP_FILE_BYTES) return false;
    char buffer[MAX_MAP_LINE];
    std::string sourceFile;
    while (std::fgets(buffer, sizeof(buffer), file.get()) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.size() >= 23 && line[5] == ':') {
            TakeSymbolLine(line, tables);
        } else if (line.rfind("Line numbers", 0) == 0) {
            sourceFile = SourceFileOf(line);
        } else if (line.size() == LINE_NUMBER_LINE && !sourceFile.empty()) {
            TakeLineNumbers(line, sourceFile, tables);
        }
    }
    return true;
}

// The entry an address lies in: the last one at or below it. An address below the map's
// first entry, or in another section than the entry before it, has none.
template <typename Value>
const std::pair<const MapKey, Value>* EntryAt(const std::map<MapKey, Value>& table, const MapKey& address) {
    if (table.empty()) return nullptr;
    auto found = table.lower_bound(address);
    if (found == table.end() || found->first != address) {
        if (found == table.begin()) return nullptr;
        --found;
    }
    return found->first.first == address.first ? &*found : nullptr;
}

std::string Demangled(const std::string& name) {
    int status = -1;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : name;
}

std::string HexSuffix(const char* format, uint32_t value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The name (and source line) for an address, or empty when the map does not hold it.
std::string NameOf(const MapTables& tables, const MapKey& address) {
    const auto* symbol = EntryAt(tables.symbols, address);
    if (symbol == nullptr) return "";
    std::string text = Demangled(symbol->second);
    const uint32_t displacement = address.second - symbol->first.second;
    if (displacement != 0) text += HexSuffix("+0x%X", displacement);
    if (const auto* line = EntryAt(tables.lines, address)) {
        text += "\r\n    " + line->second.file + " line " + std::to_string(line->second.line) +
                HexSuffix(" +0x%X", address.second - line->first.second);
    }
    return text;
}

std::string FirstMapFile() {
    win32::WIN32_FIND_DATAA found{};
    win32::HANDLE search = win32::FindFirstFileA("*.map", &found);
    if (search == win32::INVALID_HANDLE_VALUE) return "";
    win32::FindClose(search);
    return found.cFileName;
}

// Whether the address whose colon stands at a place belongs to the module: its line ends
// with the module's name, or it is the logical address of a report whose module it is.
bool OfModule(const std::string& report, size_t colon, const std::string& module) {
    if (module.empty()) return true;
    const size_t lineStart = report.rfind('\n', colon);
    const size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
    if (report.compare(begin, 17, "Logical Address: ") == 0) {
        return report.find("Module: " + module + "\r\n") != std::string::npos;
    }
    const size_t lineEnd = report.find_first_of("\r\n", colon);
    const size_t end = lineEnd == std::string::npos ? report.size() : lineEnd;
    const size_t after = colon + 9;
    return after <= end && report.compare(after, end - after, " " + module) == 0;
}

void ReplaceAddresses(std::string& report, const MapTables& tables, const std::string& module) {
    size_t colon = report.find(':', 4);
    while (colon != std::string::npos) {
        MapKey address;
        if (ParseAddress(report.substr(colon - 4, 4), report.substr(colon + 1, 8), &address) &&
            OfModule(report, colon, module)) {
            const std::string name = NameOf(tables, address);
            if (!name.empty()) report.replace(colon - 4, ADDRESS_TEXT, name);
        }
        colon = report.find(':', colon + 1);
    }
}

}  // namespace

void CrashReporter::LookupMapFileLine(std::string& report) {
    const std::string path = FirstMapFile();
    MapTables tables;
    if (path.empty() || !ReadMapFile(path, &tables)) return;
    ReplaceAddresses(report, tables, "");
}

void CrashReporter::LookupMapFileLine(std::string& report, const std::string& mapPath, const std::string& module) {
    MapTables tables;
    if (!ReadMapFile(mapPath, &tables)) return;
    ReplaceAddresses(report, tables, module);
}

}  // namespace Orvo
