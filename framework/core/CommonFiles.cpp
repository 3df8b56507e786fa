// CommonFiles.cpp - folder and file helpers over the platform's file calls: the working
// directory, folder chains and trees, existence and time stamps, the version checks.
#include <atomic>
#include <cstdio>
#include <vector>

#include "framework/core/Common.h"
#include "platform/Files.h"
#include "platform/SystemInfo.h"

namespace Orvo {

namespace {

// GetCurrentDirectoryA answers in a buffer of this size first.
constexpr win32::DWORD WORKING_DIRECTORY_BUFFER = 256;
// FILETIME of 1970-01-01 00:00:00 UTC, in 100-nanosecond units since 1601.
constexpr int64_t FILETIME_UNIX_EPOCH = 116444736000000000LL;
constexpr int64_t FILETIME_UNITS_PER_SECOND = 10000000LL;

bool IsLink(win32::DWORD attributes) {
    return (attributes & win32::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool IsFolder(win32::DWORD attributes) {
    return (attributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A link is removed as itself: the call that fits what it points at, either way round.
bool RemoveLink(const std::string& path, win32::DWORD attributes) {
    if (IsFolder(attributes) && win32::RemoveDirectoryA(path.c_str())) return true;
    return win32::DeleteFileA(path.c_str()) != 0;
}

// The version answers, asked once: -1 until the system has answered.
std::atomic<int> gIsWindows9xCache{-1};
std::atomic<int> gIsVistaOrLaterCache{-1};

// Asks the system for its version; a failed query is not remembered, so the next
// call asks again.
template <typename Test>
bool CachedVersionCheck(std::atomic<int>& cache, Test test) {
    int known = cache.load(std::memory_order_acquire);
    if (known >= 0) return known != 0;
    // The extended form first; a system that does not know it answers the basic one.
    win32::OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    win32::OSVERSIONINFOA* info = &extended;
    if (!win32::GetVersionExA(info)) {
        info->dwOSVersionInfoSize = sizeof(win32::OSVERSIONINFOA);
        if (!win32::GetVersionExA(info)) return false;
    }
    const bool answer = test(*info);
    cache.store(answer ? 1 : 0, std::memory_order_release);
    return answer;
}

}  // namespace

bool IsWindows9x() {
    return CachedVersionCheck(gIsWindows9xCache, [](const win32::OSVERSIONINFOA& info) {
        return info.dwPlatformId == win32::VER_PLATFORM_WIN32_WINDOWS;
    });
}

bool IsWindowsVistaOrLater() {
    return CachedVersionCheck(gIsVistaOrLaterCache,
                              [](const win32::OSVERSIONINFOA& info) { return info.dwMajorVersion > 5; });
}

std::string gSharedDataFolder;

std::string GetSharedDataFolder() { return gSharedDataFolder; }

void SetSharedDataFolder(const std::string& folder) {
    if (!IsWindowsVistaOrLater()) return;
    gSharedDataFolder = folder;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') gSharedDataFolder += '\\';
}

std::string GetWorkingDirectory() {
    char buffer[WORKING_DIRECTORY_BUFFER];
    win32::DWORD length = win32::GetCurrentDirectoryA(WORKING_DIRECTORY_BUFFER, buffer);
    if (length == 0) return std::string();
    if (length < WORKING_DIRECTORY_BUFFER) return std::string(buffer, length);
    // A deeper folder: the answer was the size needed, terminator included.
    std::vector<char> large(length);
    win32::DWORD again = win32::GetCurrentDirectoryA(length, large.data());
    if (again == 0 || again >= length) return std::string();
    return std::string(large.data(), again);
}

std::string MakeAbsolutePath(const std::string& path) { return ResolvePath(path, GetWorkingDirectory()); }

void CreateDirectoryChain(const std::string& path) {
    for (size_t pos = 0; pos < path.size(); ++pos) {
        if (path[pos] == '\\' || path[pos] == '/') {
            win32::CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
        }
    }
    win32::CreateDirectoryA(path.c_str(), nullptr);
}

bool RemoveFolderTree(const std::string& folder) {
    if (folder.size() < 2) return false;
    // A link in place of the folder goes by itself: what it points at is not ours.
    win32::DWORD rootAttributes = win32::GetFileAttributesA(folder.c_str());
    if (rootAttributes != win32::INVALID_FILE_ATTRIBUTES && IsLink(rootAttributes)) {
        return RemoveLink(folder, rootAttributes);
    }

    const std::string prefix = EnsureTrailingSlash(folder, true);
    win32::WIN32_FIND_DATAA entry;
    win32::HANDLE find = win32::FindFirstFileA((prefix + "*.*").c_str(), &entry);
    if (find == win32::INVALID_HANDLE_VALUE) return false;

    bool ok = true;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = prefix + name;
        if (IsLink(entry.dwFileAttributes)) {
            ok = RemoveLink(path, entry.dwFileAttributes) && ok;
        } else if (IsFolder(entry.dwFileAttributes)) {
            ok = RemoveFolderTree(path) && ok;
        } else {
            ok = win32::DeleteFileA(path.c_str()) != 0 && ok;
        }
    } while (win32::FindNextFileA(find, &entry));
    win32::FindClose(find);

    if (!win32::RemoveDirectoryA(folder.c_str())) ok = false;
    return ok;
}

WholeFileRead ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    FILE* file = win32::OpenFile(path.c_str(), "rb");
    if (file == nullptr) return WholeFileRead::CannotOpen;
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1L;
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return WholeFileRead::CannotOpen;
    }
    if (uint64_t(size) > maxBytes) {
        std::fclose(file);
        return WholeFileRead::TooLarge;
    }
    bytes.resize(size_t(size));
    size_t got = 0;
    while (got < bytes.size()) {
        const size_t step = std::fread(bytes.data() + got, 1, bytes.size() - got, file);
        if (step == 0) break;
        got += step;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return WholeFileRead::ReadFailed;
    if (got == bytes.size()) return WholeFileRead::Read;
    bytes.resize(got);
    return WholeFileRead::CutShort;
}

bool PathExists(const std::string& path) {
    win32::WIN32_FIND_DATAA entry;
    win32::HANDLE find = win32::FindFirstFileA(path.c_str(), &entry);
    if (find == win32::INVALID_HANDLE_VALUE) return false;
    win32::FindClose(find);
    return true;
}

int64_t GetFileTimestamp(const std::string& path) {
    win32::WIN32_FIND_DATAA entry;
    win32::HANDLE find = win32::FindFirstFileA(path.c_str(), &entry);
    if (find == win32::INVALID_HANDLE_VALUE) return 0;
    win32::FindClose(find);
    const int64_t fileTime = int64_t((uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                                     entry.ftLastWriteTime.dwLowDateTime);
    return (fileTime - FILETIME_UNIX_EPOCH) / FILETIME_UNITS_PER_SECOND;
}

bool GrantEveryoneAccess(const std::string& /*path*/) {
    // Files here belong to their user alone; rights for every other user are never given.
    return false;
}

}  // namespace Orvo
