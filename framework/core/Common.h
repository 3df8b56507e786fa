// Common.h - the framework's shared free functions: text formatting and conversion,
// parsing, encodings, file-name and folder helpers, and the key-name table.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvo {

// --- Formatting

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::wstring FormatWString(const wchar_t* format, ...);
std::wstring FormatWStringV(const wchar_t* format, va_list args);
// Decimal digits with a comma between groups of three: 1234567 gives "1,234,567".
std::string FormatWithThousands(int value);

// --- Conversions. Narrow text is Latin-1: each byte is the character of that value.

std::wstring NarrowToWide(const std::string& text);
// Characters above 0xFF cannot be converted: the result is then empty.
std::string WideToNarrow(const std::wstring& text);
std::string ToAppString(const std::string& text);
std::string FromAppString(const std::string& text);
std::string WideToAppString(const std::wstring& text);
std::wstring AppStringToWide(const std::string& text);

// --- Case and trimming

std::string MakeUpper(const std::string& text);
std::string MakeLower(const std::string& text);
std::string ToUpperCase(const std::string& text);
std::string ToLowerCase(const std::string& text);
std::wstring MakeUpperW(const std::wstring& text);
std::wstring MakeLowerW(const std::wstring& text);
std::wstring ToUpperCaseW(const std::wstring& text);
std::wstring ToLowerCaseW(const std::wstring& text);
std::string TrimWhitespace(const std::string& text);
std::wstring TrimWhitespaceW(const std::wstring& text);

// --- Parsing: true when the whole text is valid; *out is 0 on failure.

bool ParseInt(const std::string& text, int* out);
bool ParseIntW(const std::wstring& text, int* out);
bool ParseDouble(const std::string& text, double* out);
bool ParseDoubleW(const std::wstring& text, double* out);

// --- Encodings and search

// Form encoding for HTTP requests: blank to '+', a few control and syntax characters to %XX.
std::string EncodeUrl(const std::string& text);
// Replaces each %name% by its value (or nothing when unknown), values expanded in turn.
std::string ExpandPercentVariables(const std::string& text,
                                   const std::map<std::string, std::string>& variables);
std::string XmlDecodeString(const std::string& text);
std::wstring XmlDecodeWString(const std::wstring& text);
std::string XmlEncodeString(const std::string& text);
std::wstring XmlEncodeWString(const std::wstring& text);
// Index of the first case-insensitive occurrence of pattern in text, -1 when none.
int IndexOfNoCase(const char* text, const char* pattern);
// Whether text begins with prefix, comparing at most n characters case-insensitively.
bool StartsWithNoCase(const char* text, const char* prefix, int n);

// --- Paths and files. Both '\' and '/' are separators everywhere.

// The system's version family; the answer is kept once the system has given one.
bool IsWindows9x();
bool IsWindowsVistaOrLater();
// The folder shared by all users of the application (common application data, then
// company, then product), empty until the start-up sets it.
extern std::string gSharedDataFolder;
std::string GetSharedDataFolder();
// Stores the folder with a trailing '\' added when it has none; only on systems that
// keep shared application data (Vista or later), elsewhere nothing changes.
void SetSharedDataFolder(const std::string& folder);
// The current directory.
std::string GetWorkingDirectory();
// ResolvePath(path, GetWorkingDirectory()).
std::string MakeAbsolutePath(const std::string& path);
// Joins a relative path to a base folder, resolving the path's leading "." and ".."
// components; a path with a drive comes back unchanged.
std::string ResolvePath(const std::string& path, const std::string& baseFolder);
// The text after the last separator; with noExtension, without its last '.' part.
std::string GetFileNamePart(const std::string& path, bool noExtension);
// The text before the last separator (with it when keepSlash); empty without one.
std::string GetDirectoryPart(const std::string& path, bool keepSlash);
// Removes one trailing separator.
std::string StripTrailingSlash(const std::string& path);
// Appends '\' (backslash) or '/' unless the path is empty or ends in a separator.
std::string EnsureTrailingSlash(const std::string& path, bool backslash);
// Creates every folder along the path; folders that exist are passed over.
void CreateDirectoryChain(const std::string& path);
// How ReadWholeFile went.
enum class WholeFileRead {
    Read,        // every byte the file's size told of
    CutShort,    // the file ended before its size while it was read: `bytes` holds what came
    CannotOpen,  // it cannot be opened or its size cannot be told
    TooLarge,    // its size is past the limit: nothing was read
    ReadFailed,  // reading it failed
};
// Reads a file whole into one allocation of its size, refusing by its size alone one
// larger than `maxBytes`.
WholeFileRead ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes);
// Deletes a folder with everything in it. Symbolic links are removed, never followed.
bool RemoveFolderTree(const std::string& folder);
bool PathExists(const std::string& path);
// Last-write time in seconds since 1970-01-01 UTC, 0 when nothing matches.
int64_t GetFileTimestamp(const std::string& path);
// Opening a file to every user is refused on this system: always false.
bool GrantEveryoneAccess(const std::string& path);

// --- Key names: Windows virtual-key codes and their short upper-case names.

struct KeyNameEntry {
    char mName[12];
    int32_t mCode;
};

class KeyNameTable {
public:
    static constexpr int ENTRY_COUNT = 87;
    static const KeyNameEntry ENTRIES[ENTRY_COUNT];

    // The virtual-key code of a name (any letter case), 0 when unknown.
    static int CodeFromName(const std::string& name);
    // The name of a virtual-key code, "UNKNOWN" when it has none.
    static std::string NameFromCode(int code);
};

}  // namespace Orvo
