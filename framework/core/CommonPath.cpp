// CommonPath.cpp - file-name helpers: joining and resolving paths, name parts and
// trailing separators. Both '\' and '/' are separators.
#include "framework/core/Common.h"

namespace Orvo {

namespace {

constexpr const char* SEPARATORS = "\\/";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool EndsWithSeparator(const std::string& path) { return !path.empty() && IsSeparator(path.back()); }
// Only the second character is checked, so both "C:" and "c:rel" count as having a drive.
bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// The folder ends in a separator; its last component is the text before that one.
std::string LastComponent(const std::string& folder) {
    // The caller must pass a non-empty folder that ends in a separator: "\a\b\" gives "b", and
    // "..\" gives "..".
    std::string trimmed = folder.substr(0, folder.size() - 1);
    size_t separator = trimmed.find_last_of(SEPARATORS);
    return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

// Drops the last component, keeping the separator before it (nothing is left of a
// folder with one component).
std::string DropLastComponent(const std::string& folder) {
    // "\a\b\" gives "\a\" and "\a\" gives "\". "b\" gives empty, which ends the loop in
    // ResolvePath.
    std::string trimmed = folder.substr(0, folder.size() - 1);
    size_t separator = trimmed.find_last_of(SEPARATORS);
    return separator == std::string::npos ? std::string() : trimmed.substr(0, separator + 1);
}

}  // namespace

std::string ResolvePath(const std::string& path, const std::string& baseFolder) {
    // A path with a drive comes back as given, without its separators being unified.
    if (HasDrive(path)) return path;
    // One backslash in either argument makes the whole result use '\'; otherwise '/' is used
    // throughout.
    const bool backslash = path.find('\\') != std::string::npos || baseFolder.find('\\') != std::string::npos;
    const char separator = backslash ? '\\' : '/';

    std::string drive;
    std::string folder = baseFolder;
    // The drive is taken off so that ".." can never remove it. It is put back in front of the
    // result.
    if (HasDrive(folder)) {
        drive = folder.substr(0, 2);
        folder.erase(0, 2);
    }
    // LastComponent and DropLastComponent need this trailing separator. An empty base skips the
    // loop, so the path only has its separators unified.
    if (!folder.empty() && !EndsWithSeparator(folder)) folder += separator;

    std::string rest = path;
    // Only leading components are consumed. "." and ".." repeat, and the first other component
    // ends the loop. For "..\x\y.txt" on "C:\a\b", ".." leaves "\a\", then "x" gives "\a\x\", and
    // the result is "C:\a\x\y.txt". Once the folder empties, the remaining ".." parts stay in the
    // text.
    while (!folder.empty()) {
        size_t split = rest.find_first_of(SEPARATORS);
        if (split == std::string::npos) break;
        std::string component = rest.substr(0, split);
        rest.erase(0, split + 1);
        if (component == "..") {
            // A folder that already ends in ".." cannot be climbed further, so another ".." is
            // added: "..\f" on "..\" gives "..\..\f".
            if (LastComponent(folder) == "..") folder += std::string("..") + separator;
            else folder = DropLastComponent(folder);
            continue;
        }
        if (component == ".") continue;
        // An empty first component means the path starts with a separator. It then goes to the
        // root of the base's drive: "\x" on "C:\a" gives "C:\x".
        if (component.empty()) {
            folder = std::string(1, separator);
            break;
        }
        folder += component + separator;
        break;
    }

    // Every separator, including those left in rest, becomes the chosen one.
    std::string result = drive + folder + rest;
    for (char& c : result) {
        if (IsSeparator(c)) c = separator;
    }
    return result;
}

std::string GetFileNamePart(const std::string& path, bool noExtension) {
    size_t separator = path.find_last_of(SEPARATORS);
    size_t begin = separator == std::string::npos ? 0 : separator + 1;
    size_t end = path.size();
    if (noExtension) {
        // The dot must lie inside the name: "a.b\c" keeps "c", and "x.tar.gz" gives "x.tar".
        size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot >= begin) end = dot;
    }
    return path.substr(begin, end - begin);
}

std::string GetDirectoryPart(const std::string& path, bool keepSlash) {
    size_t separator = path.find_last_of(SEPARATORS);
    // A path without a separator, such as "C:" or "file.txt", has no folder part.
    if (separator == std::string::npos) return std::string();
    return path.substr(0, keepSlash ? separator + 1 : separator);
}

std::string StripTrailingSlash(const std::string& path) {
    // Only one separator is removed: "a\\" gives "a\".
    return EndsWithSeparator(path) ? path.substr(0, path.size() - 1) : path;
}

std::string EnsureTrailingSlash(const std::string& path, bool backslash) {
    // An empty path stays empty instead of turning into a bare root separator.
    if (path.empty() || EndsWithSeparator(path)) return path;
    return path + (backslash ? '\\' : '/');
}

}  // namespace Orvo
