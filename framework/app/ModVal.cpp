// ModVal.cpp - the tweakable constants: use-site registration, the walk of the use-site
// section, the source scanner that finds the markers again and the literal parsers.
#include "framework/app/ModVal.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/Common.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"

// The linker brackets the use-site section with these; without any use site the section
// does not exist and both stay null.
extern "C" uint8_t __start_orvo_modval[] __attribute__((weak));
extern "C" uint8_t __stop_orvo_modval[] __attribute__((weak));

namespace Orvo {

int64_t gModValueNewestTime = 0;
uint8_t* gFirstModValueSite = nullptr;

namespace {

// The bytes searched for in the use-site section; its 10 characters match MODVAL_MARKER_SIZE.
constexpr char MODVAL_MARKER[] = "ORVOMODVAL";
constexpr int MAX_SOURCE_LINE = 8192;

// The record address is copied out of the block's bytes with memcpy, not read through a cast
// pointer.
ModValueRecord* RecordOf(const uint8_t* site) {
    ModValueRecord* record = nullptr;
    std::memcpy(&record, site + MODVAL_RECORD_OFFSET, sizeof(record));
    return record;
}

// The key text of a site, which the block ends with.
std::string KeyOf(const uint8_t* site) { return reinterpret_cast<const char*>(site + MODVAL_KEY_OFFSET); }

// A non-zero flag marks a site not yet registered. Its first read registers it and attaches a new
// record. After that the flag is 0 and each read takes the stored pointer.
ModValueRecord* RecordForRead(uint8_t* site) {
    if (site[MODVAL_FLAG_OFFSET] != 0) return RegisterModValueSite(site);
    return RecordOf(site);
}

bool IsLetter(int ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; }
bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }

void ShowModValError(const std::string& text) {
    win32::MessageBoxA(nullptr, text.c_str(), "MODVAL ERROR", win32::MB_ICONERROR);
}

// Reads one source file line by line and hands each tweak token's literal to its site.
class ModValueSourceScanner {
public:
    // Keeps a reference to path, so the path must outlive the scanner. The site iterators run in
    // counter order and only move forward as lines are read.
    ModValueSourceScanner(const std::string& path, FILE* file, const FileMod& fileMod)
        : mPath(path), mFile(file), mNext(fileMod.mPointers.begin()), mEnd(fileMod.mPointers.end()) {}

    // False after an error box.
    bool Run() {
        while (ReadLine()) {
            if (!ScanLine()) return false;
        }
        return true;
    }

private:
    // fgets keeps the line end. mPrev is cleared so a "/" ending one line never pairs with a "/"
    // or "*" starting the next.
    bool ReadLine() {
        if (std::fgets(mLine, sizeof(mLine), mFile) == nullptr) return false;
        ++mLineNumber;
        mPos = 0;
        mPrev = 0;
        return true;
    }

    // The line without its line end ends in a backslash.
    bool LineContinues() const {
        size_t length = std::strlen(mLine);
        while (length > 0 && (mLine[length - 1] == '\n' || mLine[length - 1] == '\r')) --length;
        return length > 0 && mLine[length - 1] == '\\';
    }

    bool Fail(const char* format) {
        ShowModValError(FormatString(format, mPath.c_str(), mLineNumber));
        return false;
    }

    bool ScanLine() {
        while (mLine[mPos] != '\0') {
            const char ch = mLine[mPos];
            if (ch == '"') {
                if (!SkipString()) return Fail("ERROR in %s on line %d: Error parsing quotes");
                continue;
            }
            // SkipLineComment moves mPos to the end of the line, so nothing after the "//" is
            // scanned.
            if (ch == '/' && mPrev == '/') return SkipLineComment() || Fail("ERROR in %s on line %d: Error parsing c++ comment");
            if (ch == '*' && mPrev == '/') {
                if (!SkipBlockComment()) return Fail("ERROR in %s on line %d: Error parsing c comment");
                continue;
            }
            // mPos stays on the "(", so a string literal after it is later skipped by the quote
            // branch. A parse error in TakeToken ends the whole scan.
            if (ch == '(' && IsTweakToken() && !TakeToken()) return false;
            mPrev = ch;
            ++mPos;
        }
        return true;
    }

    // From the opening quote to just past the closing one; false when the file ends first.
    bool SkipString() {
        ++mPos;
        while (true) {
            while (mLine[mPos] != '\0') {
                const char ch = mLine[mPos++];
                if (ch == '\\' && mLine[mPos] != '\0') {
                    ++mPos;  // the escaped character, a backslash included
                } else if (ch == '"') {
                    mPrev = 0;
                    return true;
                }
            }
            // A string still open at the line end counts as closed, unless the line ends in a
            // backslash. In that case it goes on in the next line, and an end of file there is an
            // error.
            if (!LineContinues()) {
                mPrev = 0;
                return true;
            }
            if (!ReadLine()) return false;
        }
    }

    // Past the end of the line, and of the lines a trailing backslash joins to it.
    bool SkipLineComment() {
        // As in the preprocessor, a trailing backslash carries a "//" comment on to the next line.
        while (LineContinues()) {
            if (!ReadLine()) return false;
        }
        mPos = std::strlen(mLine);
        return true;
    }

    // From the "*" of "/*" to just past the "*/".
    bool SkipBlockComment() {
        ++mPos;
        while (true) {
            const char* close = std::strstr(mLine + mPos, "*/");
            if (close != nullptr) {
                mPos = size_t(close - mLine) + 2;
                mPrev = 0;
                return true;
            }
            if (!ReadLine()) return false;
        }
    }

    // "(" after an M at position 1 or later that follows no letter, or after a digit 1 to
    // 9 that follows such an M.
    bool IsTweakToken() const {
        // For example, " M(" and "_M3(" are accepted. "xM(", "M0(" and an M in the first column
        // are not.
        size_t m = mPos;
        if (m >= 1 && mLine[m - 1] >= '1' && mLine[m - 1] <= '9') --m;
        if (m < 2 || mLine[m - 1] != 'M') return false;
        return !IsLetter(mLine[m - 2]);
    }

    // A token takes the next site whose recorded line is the current line, passing over sites of
    // earlier lines. A token on a line with no site is still parsed, so bad syntax is still
    // reported.
    bool TakeToken() {
        while (mNext != mEnd && mNext->second.mLine < mLineNumber) ++mNext;
        uint8_t* site = nullptr;
        if (mNext != mEnd && mNext->second.mLine == mLineNumber) {
            site = mNext->second.mSite;
            ++mNext;
        }
        const char* text = mLine + mPos + 1;
        int intValue = 0;
        double doubleValue = 0.0;
        std::string stringValue;
        // Tried as a string, then an int, then a double. For example, "3.5)" fails as an int at
        // the "." and is taken as a double.
        if (!ParseModString(text, &stringValue) && !ParseModInt(text, &intValue) &&
            !ParseModDouble(text, &doubleValue)) {
            return Fail("ERROR in %s on line %d.  Parsing Error.");
        }
        if (site == nullptr) return true;
        // Only files with a site already read are scanned, but other sites of the file may not be
        // registered yet. RecordForRead registers them here, so their first read sees the new
        // value.
        ModValueRecord* record = RecordForRead(site);
        record->mInt = intValue;
        record->mDouble = doubleValue;
        record->mString = stringValue;
        record->mSet = true;
        return true;
    }

    const std::string& mPath;
    FILE* mFile;
    std::map<int, ModPointer>::const_iterator mNext;
    std::map<int, ModPointer>::const_iterator mEnd;
    char mLine[MAX_SOURCE_LINE];
    size_t mPos = 0;
    char mPrev = 0;
    int mLineNumber = 0;
};

// The executable's timestamp is the baseline that source files must be newer than.
std::string ExecutablePath() {
    char path[256] = {};
    win32::GetModuleFileNameA(nullptr, path, sizeof(path));
    return path;
}

}  // namespace

// A function-local static, so the registry exists before the first site registers, whatever the
// order in which globals are built.
std::map<std::string, FileMod>& GetModValueRegistry() {
    static std::map<std::string, FileMod> registry;
    return registry;
}

// The default comes back until a reparse has set the site's record.
int GetModValueInt(uint8_t* site, int defaultValue) {
    const ModValueRecord* record = RecordForRead(site);
    return record->mSet ? record->mInt : defaultValue;
}

double GetModValueDouble(uint8_t* site, double defaultValue) {
    const ModValueRecord* record = RecordForRead(site);
    return record->mSet ? record->mDouble : defaultValue;
}

const char* GetModValueString(uint8_t* site, const char* defaultValue) {
    const ModValueRecord* record = RecordForRead(site);
    // The pointer is into the record's string and stays usable until a reparse assigns the string
    // again.
    return record->mSet ? record->mString.c_str() : defaultValue;
}

void DefineModValueConstant(const std::string& name, int value) { gModValueConstants[name] = value; }

ModValueRecord* RegisterModValueSite(uint8_t* site) {
    if (gFirstModValueSite == nullptr) gFirstModValueSite = site;
    std::string path = KeyOf(site);
    // Strips the counter and line so the file entry is marked used. The per-site pointers come
    // from the section walk instead.
    ParseModSiteKey(path, nullptr, nullptr);
    GetModValueRegistry()[path].mUsed = true;
    return AttachModValueRecord(site);
}

// The section is writable data on this system, so the block is patched in place.
ModValueRecord* AttachModValueRecord(uint8_t* site) {
    auto* record = new ModValueRecord();
    // The flag is cleared here, so each later read of this site goes straight through the stored
    // pointer.
    site[MODVAL_FLAG_OFFSET] = 0;
    std::memcpy(site + MODVAL_RECORD_OFFSET, &record, sizeof(record));
    return record;
}

bool ParseModSiteKey(std::string& key, int* counter, int* line) {
    int pos = int(key.size()) - 1;
    bool commaPassed = false;
    bool digitPassed = false;
    for (; pos > 0; --pos) {
        const char ch = key[size_t(pos)];
        if (IsDigit(ch)) {
            digitPassed = true;
        } else if (ch == ',' && !commaPassed) {
            commaPassed = true;
        } else {
            break;
        }
    }
    // pos at 0 means digits and a comma with no path before them.
    if (!digitPassed || pos <= 0) return false;
    int counterValue = 0;
    int lineValue = 0;
    // Fewer than two numbers, as in "a.cpp12", fail and leave the key whole.
    if (std::sscanf(key.c_str() + pos + 1, "%d,%d", &counterValue, &lineValue) < 2) return false;
    if (counter != nullptr) *counter = counterValue;
    if (line != nullptr) *line = lineValue;
    key.resize(size_t(pos) + 1);
    return true;
}

void ScanImageForModValues() {
    uint8_t* const start = __start_orvo_modval;
    uint8_t* const stop = __stop_orvo_modval;
    if (start == nullptr || stop <= start) return;
    RegisterModValueMarkers(start, size_t(stop - start));
}

// A block starts MODVAL_MARKER_OFFSET bytes before each marker. A marker too close to the section
// start, a key with no zero byte inside the section, or a key that does not split is skipped. The
// search goes on from the byte after the marker.
bool RegisterModValueMarkers(uint8_t* start, size_t size) {
    bool found = false;
    uint8_t* const end = start + size;
    for (uint8_t* marker = FindModValueMarker(MODVAL_MARKER, start, size, start); marker != nullptr;
         marker = FindModValueMarker(MODVAL_MARKER, start, size, marker + 1)) {
        const uint8_t* keyStart = marker + MODVAL_MARKER_SIZE;
        const void* terminator = std::memchr(keyStart, 0, size_t(end - keyStart));
        if (terminator == nullptr || marker - start < std::ptrdiff_t(MODVAL_MARKER_OFFSET)) continue;
        std::string key(reinterpret_cast<const char*>(keyStart), static_cast<const uint8_t*>(terminator) - keyStart);
        int counter = 0;
        int line = 0;
        if (!ParseModSiteKey(key, &counter, &line)) continue;
        // A second site with the same path and counter replaces the first.
        GetModValueRegistry()[key].mPointers[counter] = ModPointer{marker - MODVAL_MARKER_OFFSET, line};
        found = true;
    }
    return found;
}

// Returns null when searchStart lies outside the range or fewer than the marker's length of bytes
// remain.
uint8_t* FindModValueMarker(const char* marker, uint8_t* start, size_t size, uint8_t* searchStart) {
    const size_t length = std::strlen(marker);
    uint8_t* const end = start + size;
    if (searchStart < start || searchStart > end || size_t(end - searchStart) < length) return nullptr;
    for (uint8_t* at = searchStart; size_t(end - at) >= length; ++at) {
        if (std::memcmp(at, marker, length) == 0) return at;
    }
    return nullptr;
}

bool ReparseModValues() {
    // The first call sets the baseline from the executable and registers the section's sites.
    // Later calls compare against the newest time seen so far.
    if (gModValueNewestTime == 0) {
        gModValueNewestTime = GetFileTimestamp(ExecutablePath());
        ScanImageForModValues();
    }
    bool changed = false;
    std::string parsedFiles;
    for (const auto& [path, fileMod] : GetModValueRegistry()) {
        if (!fileMod.mUsed) continue;
        const int64_t fileTime = GetFileTimestamp(path);
        // Raising the newest time means the next call reports a change only for a file edited
        // after this one.
        if (fileTime > gModValueNewestTime) {
            gModValueNewestTime = fileTime;
            changed = true;
        }
        if (!parsedFiles.empty()) parsedFiles += "\r\n  ";
        parsedFiles += path;

        FILE* file = win32::OpenFile(path.c_str(), "r");
        if (file == nullptr) {
            win32::MessageBoxA(nullptr, ("ERROR: Unable to open " + path + " for reparsing.").c_str(), "MODVAL ERROR!",
                               win32::MB_ICONERROR);
            // Returns at the first failure, so files after it are not scanned in this call.
            return false;
        }
        auto scanner = std::make_unique<ModValueSourceScanner>(path, file, fileMod);
        const bool ok = scanner->Run();
        std::fclose(file);
        if (!ok) return false;
    }
    // Even with no newer file, every used file has been scanned and its records rewritten; only
    // the return value and the warning depend on the timestamps.
    if (changed) return true;
    const std::string text =
        "WARNING: No file changes detected.  Files parsed: \r\n  " + (parsedFiles.empty() ? "none" : parsedFiles);
    win32::MessageBoxA(nullptr, text.c_str(), "MODVAL WARNING!", win32::MB_ICONWARNING);
    return false;
}

// A name from gModValueConstants, decimal, or hex with a leading "0x". "0x1F)" gives 31 and ")"
// alone gives 0. "-0x10)" fails, because the "x" must be at position 1.
bool ParseModInt(const char* text, int* value) {
    *value = 0;
    size_t pos = 0;
    if (IsLetter(text[0]) || text[0] == '_') {
        while (IsLetter(text[pos]) || IsDigit(text[pos]) || text[pos] == '_') ++pos;
        const auto constant = gModValueConstants.find(std::string(text, pos));
        if (constant != gModValueConstants.end()) {
            *value = constant->second;
            return true;
        }
        pos = 0;
    }
    const bool negative = text[0] == '-';
    if (negative) pos = 1;
    // For example, "4294967297)" wraps to 1, and "-12)" becomes 4294967284 and then -12 as an int.
    uint32_t result = 0;  // wraps instead of overflowing
    uint32_t base = 10;
    for (;; ++pos) {
        const char ch = text[pos];
        if (IsDigit(ch)) {
            result = result * base + uint32_t(ch - '0');
        } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(ch))) {
            result = result * base + uint32_t(std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10);
        } else if ((ch == 'x' || ch == 'X') && pos == 1 && result == 0) {
            base = 16;
        } else {
            break;
        }
    }
    if (text[pos] != ')') return false;
    *value = int(negative ? 0u - result : result);
    return true;
}

// An optional sign, digits, a fraction and an "f", then ")". "-2.5f)" gives -2.5, and "1e3)"
// fails. The fraction is summed by weights of 0.1, 0.01 and so on.
bool ParseModDouble(const char* text, double* value) {
    *value = 0.0;
    size_t pos = 0;
    const bool negative = text[0] == '-';
    if (negative) pos = 1;
    double result = 0.0;
    while (IsDigit(text[pos])) result = result * 10.0 + (text[pos++] - '0');
    if (text[pos] == '.') {
        ++pos;
        double weight = 0.1;
        while (IsDigit(text[pos])) {
            result += (text[pos++] - '0') * weight;
            weight /= 10.0;
        }
    }
    if (text[pos] == 'f') ++pos;
    if (text[pos] != ')') return false;
    *value = negative ? -result : result;
    return true;
}

// Only the escapes \", \\, \n and \t are read; any other escape, or a line that ends before the
// closing quote, fails. Nothing after the closing quote is checked.
bool ParseModString(const char* text, std::string* value) {
    value->clear();
    if (text[0] != '"') return false;
    std::string result;
    for (size_t pos = 1; text[pos] != '\0'; ++pos) {
        const char ch = text[pos];
        if (ch == '"') {
            *value = result;
            return true;
        }
        if (ch != '\\') {
            result += ch;
            continue;
        }
        switch (text[++pos]) {
        case '"': result += '"'; break;
        case '\\': result += '\\'; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        default: return false;
        }
    }
    return false;
}

}  // namespace Orvo
