// Files.cpp - the file and folder calls over POSIX, with the path translation.
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/Library.h"
#include "platform/posix/CaseFold.h"
#include "platform/posix/EventTable.h"
#include "platform/posix/LockFolder.h"

namespace win32 {
namespace {

// Carries out the Windows file and folder calls with POSIX calls, after translating each Windows
// path to a native one: backslashes become slashes, a drive letter is dropped, and letter case is
// resolved against the disk. Failures become Windows error codes through SetLastError. Find
// searches, open files and mutexes share one handle table keyed by growing numbers. Each entry
// holds either a listing snapshot with a cursor or a descriptor. CloseHandle offers each handle to
// the event table first. SHGetFolderPathA is also registered as a shell32.dll export.
bool Exists(const std::string& nativePath) {
    struct stat info;
    return lstat(nativePath.c_str(), &info) == 0;
}

// The entry of a folder whose name equals `name` without regard to case; when
// several do, the first in byte order, so the choice never depends on the disk.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
    // An empty folder stands for the current directory, as for the first part of a relative path.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    bool any = false;
    while (dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (!SameNameIgnoringCase(candidate, name)) continue;
        // The first match is always taken; a later one replaces it only if it sorts lower by
        // bytes.
        if (!any || candidate < found) found = candidate;
        any = true;
    }
    closedir(dir);
    return any;
}

// Empty components from doubled, leading or trailing slashes are dropped: "/a//b/" gives {"a",
// "b"}.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Walks the components, replacing each one that does not exist by the entry that
// matches it without regard to case. After the first component that cannot be found
// the rest is kept as given: it names something still to be made.
std::string ResolveCase(bool absolute, const std::vector<std::string>& parts, bool trailingSlash) {
    std::string result = absolute ? "/" : "";
    bool searching = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        // The exact spelling is checked first, and "." and ".." pass through untouched. Only a
        // miss triggers the slower case-insensitive scan of the folder.
        if (searching && part != "." && part != ".." && !Exists(result + part)) {
            std::string found;
            if (FindEntryIgnoringCase(result, part, found)) {
                part = found;
            } else {
                // A folder that cannot be found cannot be listed, so no later component is
                // searched for.
                searching = false;
            }
        }
        result += part;
        // Example: "Data/IMAGES/a.png" on a disk holding data/images/A.PNG resolves each step in
        // turn and gives "data/images/A.PNG".
        if (i + 1 < parts.size() || trailingSlash) result += '/';
    }
    return result;
}

// Any errno not listed becomes ERROR_INVALID_FUNCTION; EISDIR counts as access denied.
DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOSPC: return ERROR_DISK_FULL;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        default: return ERROR_INVALID_FUNCTION;
    }
}

// Reads errno when called, so it must come before any other call that could change errno.
BOOL FailWithErrno() {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
}

BOOL FailWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Attributes of an entry; INVALID_FILE_ATTRIBUTES for anything that is neither a
// folder nor a regular file. `target` receives what a symbolic link points at.
DWORD AttributesOf(const std::string& nativePath, struct stat& target) {
    struct stat own;
    if (lstat(nativePath.c_str(), &own) != 0) return INVALID_FILE_ATTRIBUTES;
    DWORD extra = 0;
    target = own;
    if (S_ISLNK(own.st_mode)) {
        extra = FILE_ATTRIBUTE_REPARSE_POINT;
        // stat follows the link, while own still describes the link itself.
        if (stat(nativePath.c_str(), &target) != 0) {
            target = own;  // a dangling link is listed so that it can be deleted
            target.st_size = 0;
            return extra | FILE_ATTRIBUTE_NORMAL;
        }
    }
    if (S_ISDIR(target.st_mode)) return extra | FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISREG(target.st_mode)) return INVALID_FILE_ATTRIBUTES;
    // Only the owner's write bit decides read-only; group and other bits are ignored.
    if ((target.st_mode & S_IWUSR) == 0) return extra | FILE_ATTRIBUTE_READONLY;
    return extra | FILE_ATTRIBUTE_NORMAL;
}

FILETIME FileTimeOf(const timespec& time) { return FileTimeFromUnix(time.tv_sec, time.tv_nsec); }

void FillFindData(const std::string& name, DWORD attributes, const struct stat& info,
                  WIN32_FIND_DATAA& out) {
    // Zeroing first also ends cFileName, since at most MAX_PATH - 1 bytes are copied into it.
    std::memset(&out, 0, sizeof out);
    out.dwFileAttributes = attributes;
    // Linux keeps no creation time in struct stat; the last write is the nearest.
    out.ftCreationTime = FileTimeOf(info.st_mtim);
    out.ftLastAccessTime = FileTimeOf(info.st_atim);
    out.ftLastWriteTime = FileTimeOf(info.st_mtim);
    // Folders report size 0. A size of 5 GiB (0x140000000) splits into high 1 and low 0x40000000.
    const uint64_t size = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : uint64_t(info.st_size);
    out.nFileSizeHigh = DWORD(size >> 32);
    out.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
    const size_t length = std::min(name.size(), size_t(MAX_PATH - 1));
    std::memcpy(out.cFileName, name.data(), length);
}

// One entry of a listing, captured when the search starts.
struct FoundEntry {
    std::string name;
    DWORD attributes;
    struct stat info;
};

// Open find searches and files, by handle number. Numbers are never reused.
struct OpenObject {
    // The whole listing is taken in FindFirstFileA, so later changes on disk are not seen.
    std::vector<FoundEntry> entries;  // a search
    // The index of the entry FindNextFileA returns next.
    size_t next = 0;
    // -1 marks a search; a descriptor marks a file or mutex handle. FindNextFileA and CloseHandle
    // tell the kinds apart by this field.
    int fd = -1;  // a file
};

struct HandleTable {
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<OpenObject>> objects;
    // Starting at 1 keeps every handle non-null. Event numbers begin at 1 << 30 in their own
    // table.
    uintptr_t nextNumber = 1;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

HANDLE AddObject(std::unique_ptr<OpenObject> object) {
    std::lock_guard<std::mutex> lock(Handles().mutex);
    const uintptr_t number = Handles().nextNumber++;
    Handles().objects[number] = std::move(object);
    return reinterpret_cast<HANDLE>(number);
}

// Removes and returns the object; null when the handle is not one of ours.
std::unique_ptr<OpenObject> TakeObject(HANDLE handle) {
    std::lock_guard<std::mutex> lock(Handles().mutex);
    auto it = Handles().objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == Handles().objects.end()) return nullptr;
    // Ownership moves out before the entry is erased, so the caller closes the descriptor after
    // the lock is released.
    std::unique_ptr<OpenObject> object = std::move(it->second);
    Handles().objects.erase(it);
    return object;
}

// The descriptor of a file handle, or -1.
int FileDescriptor(HANDLE handle) {
    std::lock_guard<std::mutex> lock(Handles().mutex);
    auto it = Handles().objects.find(reinterpret_cast<uintptr_t>(handle));
    // A search also yields -1, so a search handle is never taken for a file.
    return it == Handles().objects.end() ? -1 : it->second->fd;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string BaseName(const std::string& nativePath) {
    std::string path = nativePath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Entries that are neither folders nor regular files, nor links to them, are dropped. "." and ".."
// sort first; the rest sort case-insensitively.
bool ListFolder(const std::string& folder, const std::string& pattern, std::vector<FoundEntry>& out) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!WildcardMatch(pattern, name)) continue;
        FoundEntry found{name, 0, {}};
        found.attributes = AttributesOf(folder + "/" + name, found.info);
        if (found.attributes != INVALID_FILE_ATTRIBUTES) out.push_back(std::move(found));
    }
    closedir(dir);
    auto dotsFirst = [](const FoundEntry& a, const FoundEntry& b) {
        const bool aDots = a.name == "." || a.name == "..";
        const bool bDots = b.name == "." || b.name == "..";
        if (aDots != bDots) return aDots;
        return LessIgnoringCase(a.name, b.name);
    };
    std::sort(out.begin(), out.end(), dotsFirst);
    return true;
}

// Turns an fopen-style mode into open flags: "r+" gives O_RDWR, "w+" keeps O_CREAT and O_TRUNC
// with O_RDWR, and "x" adds O_EXCL. Letters such as 'b' are ignored.
int OpenFlagsForMode(const char* mode, bool& valid) {
    valid = true;
    int flags = 0;
    switch (mode[0]) {
        case 'r': flags = O_RDONLY; break;
        case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
        case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
        default: valid = false; return 0;
    }
    for (const char* c = mode + 1; *c != '\0'; ++c) {
        if (*c == '+') flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
        if (*c == 'x') flags |= O_EXCL;
    }
    return flags;
}

// Opens without blocking (a pipe would otherwise wait for a writer) and keeps the
// descriptor only when it is a regular file.
int OpenRegularFile(const std::string& nativePath, int flags) {
    // Files created here start from mode 0666, narrowed by the umask.
    const int fd = open(nativePath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat info;
    const bool described = fstat(fd, &info) == 0;
    if (!described || !S_ISREG(info.st_mode)) {
        // errno is chosen and saved before close can change it. A folder gives EISDIR and any
        // other non-regular file gives EINVAL.
        const int why = !described ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = why;
        return -1;
    }
    // Clears O_NONBLOCK again so later reads and writes block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Follows the GetCurrentDirectory convention. For "/home" (5 characters), a buffer of 5 or a null
// buffer returns 6, the size needed with the zero. A buffer of 6 receives the text and returns 5.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD bufferLength) {
    if (buffer == nullptr || bufferLength <= text.size()) return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

}  // namespace

// Example: "C:\Games\Save\" becomes "/Games/Save/". Because the drive is dropped, "C:foo" becomes
// the relative "foo", "C:" alone becomes ".", and an empty path stays empty.
std::string ToNativePath(const std::string& windowsPath) {
    std::string path = windowsPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    const bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                          ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (hasDrive) path.erase(0, 2);
    if (path.empty()) return hasDrive ? "." : "";
    const bool absolute = path[0] == '/';
    const bool trailingSlash = path.back() == '/';
    const std::vector<std::string> parts = SplitComponents(path);
    // The path held only slashes.
    if (parts.empty()) return absolute ? "/" : ".";
    std::string joined = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        joined += parts[i];
        if (i + 1 < parts.size() || trailingSlash) joined += '/';
    }
    if (Exists(joined)) return joined;
    return ResolveCase(absolute, parts, trailingSlash);
}

// Opens regular files only, and sets errno on failure as fopen does.
FILE* OpenFile(const char* windowsPath, const char* mode) {
    if (windowsPath == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    bool valid = false;
    const int flags = OpenFlagsForMode(mode, valid);
    if (!valid) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenRegularFile(ToNativePath(windowsPath), flags);
    if (fd < 0) return nullptr;
    // If fdopen fails, the descriptor is closed so it does not stay open.
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) close(fd);
    return file;
}

// Matches case-insensitively, with '?' standing for any one character. A pattern ending in ".*"
// also matches with that ending removed, so "*.*" matches "README", which has no dot.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        WildcardMatch(pattern.substr(0, pattern.size() - 2), name)) {
        return true;
    }
    // Greedy matching that backtracks only to the most recent '*': linear enough.
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    // On a mismatch the last '*' absorbs one more character and matching resumes after it. "a*c"
    // against "abcbc" retries from each later position until the final 'c' ends the name.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// ENOENT here means a parent folder is missing, so it is reported as path not found. The folder
// mode 0777 is narrowed by the umask.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    if (path == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    if (mkdir(ToNativePath(path).c_str(), 0777) == 0) return TRUE;
    if (errno == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
    return FailWithErrno();
}

// A missing path gives ERROR_FILE_NOT_FOUND; anything existing that is not a folder gives
// ERROR_DIRECTORY. A link to a folder is removed by unlinking the link, leaving the folder it
// points at.
BOOL RemoveDirectoryA(LPCSTR path) {
    if (path == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const std::string native = ToNativePath(path);
    struct stat target;
    const DWORD attributes = AttributesOf(native, target);
    if (attributes == INVALID_FILE_ATTRIBUTES && !Exists(native)) return FailWith(ERROR_FILE_NOT_FOUND);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return FailWith(ERROR_DIRECTORY);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return unlink(native.c_str()) == 0 ? TRUE : FailWithErrno();
    }
    return rmdir(native.c_str()) == 0 ? TRUE : FailWithErrno();
}

// lstat is used, so a link to a folder is deleted as a file and only the link goes. A real folder
// is refused with access denied.
BOOL DeleteFileA(LPCSTR path) {
    if (path == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const std::string native = ToNativePath(path);
    struct stat own;
    if (lstat(native.c_str(), &own) != 0) return FailWithErrno();
    if (S_ISDIR(own.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
    return unlink(native.c_str()) == 0 ? TRUE : FailWithErrno();
}

// Every failure is reported as file not found, including special files that do exist.
DWORD GetFileAttributesA(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info;
    const DWORD attributes = AttributesOf(ToNativePath(path), info);
    if (attributes == INVALID_FILE_ATTRIBUTES) SetLastError(ERROR_FILE_NOT_FOUND);
    return attributes;
}

// The pattern is split at the last slash or backslash. A wildcard name lists the folder, while a
// plain name looks up that single path. "Saves\*.sav" lists "Saves" for "*.sav", and "Saves\"
// fails because its name part is empty.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA findData) {
    if (pattern == nullptr || findData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string whole = pattern;
    const size_t cut = whole.find_last_of("\\/");
    const std::string folderPart = cut == std::string::npos ? "" : whole.substr(0, cut + 1);
    const std::string namePart = cut == std::string::npos ? whole : whole.substr(cut + 1);
    if (namePart.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<OpenObject>();
    if (HasWildcard(namePart)) {
        const std::string folder = folderPart.empty() ? "." : ToNativePath(folderPart);
        if (!ListFolder(folder, namePart, search->entries)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    } else {
        const std::string native = ToNativePath(whole);
        // The name is taken from the resolved native path, so it carries the case found on disk.
        FoundEntry found{BaseName(native), 0, {}};
        found.attributes = AttributesOf(native, found.info);
        if (found.attributes != INVALID_FILE_ATTRIBUTES) search->entries.push_back(std::move(found));
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const FoundEntry& first = search->entries[0];
    FillFindData(first.name, first.attributes, first.info, *findData);
    // The first entry has already been returned, so the cursor starts at the second.
    search->next = 1;
    return AddObject(std::move(search));
}

// The table lock is held while filling, so FindClose on another thread cannot free the entries
// during the read. Handles holding a descriptor are refused.
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) {
    if (findData == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> lock(Handles().mutex);
    auto it = Handles().objects.find(reinterpret_cast<uintptr_t>(find));
    if (it == Handles().objects.end() || it->second->fd >= 0) return FailWith(ERROR_INVALID_HANDLE);
    OpenObject& search = *it->second;
    if (search.next >= search.entries.size()) return FailWith(ERROR_NO_MORE_FILES);
    const FoundEntry& entry = search.entries[search.next++];
    FillFindData(entry.name, entry.attributes, entry.info, *findData);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    std::unique_ptr<OpenObject> object = TakeObject(find);
    if (!object) return FailWith(ERROR_INVALID_HANDLE);
    // FindClose also accepts a file or mutex handle and closes its descriptor.
    if (object->fd >= 0) close(object->fd);  // a file handle closed the wrong way
    return TRUE;
}

// The share mode, flags and template arguments are ignored. Access with neither read nor write
// opens read-only.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD, HANDLE) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int flags = 0;
    const bool reads = (access & GENERIC_READ) != 0, writes = (access & GENERIC_WRITE) != 0;
    flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (disposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    const int fd = OpenRegularFile(ToNativePath(path), flags);
    if (fd < 0) {
        // EEXIST, as from CREATE_NEW on an existing file, maps to ERROR_FILE_EXISTS rather than
        // the ERROR_ALREADY_EXISTS that ErrorFromErrno gives.
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_unique<OpenObject>();
    file->fd = fd;
    return AddObject(std::move(file));
}

// The creation time is reported as the last-write time, as in FillFindData.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    const int fd = FileDescriptor(file);
    struct stat info;
    if (fd < 0) return FailWith(ERROR_INVALID_HANDLE);
    if (fstat(fd, &info) != 0) return FailWithErrno();
    if (creation != nullptr) *creation = FileTimeOf(info.st_mtim);
    if (lastAccess != nullptr) *lastAccess = FileTimeOf(info.st_atim);
    if (lastWrite != nullptr) *lastWrite = FileTimeOf(info.st_mtim);
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    const int fd = FileDescriptor(file);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        // The low half of a real size can also equal 0xFFFFFFFF, for example with 0x1FFFFFFFF, so
        // this value alone does not prove failure.
        return 0xFFFFFFFFu;
    }
    const uint64_t size = uint64_t(info.st_size);
    if (sizeHigh != nullptr) *sizeHigh = DWORD(size >> 32);
    return DWORD(size & 0xFFFFFFFFu);
}

// Search handles are refused here because they hold no descriptor; they are closed with FindClose.
// Mutex handles close their descriptor, which releases any flock they hold.
BOOL CloseHandle(HANDLE handle) {
    if (CloseEventHandle(handle)) return TRUE;
    if (FileDescriptor(handle) < 0) return FailWith(ERROR_INVALID_HANDLE);
    std::unique_ptr<OpenObject> object = TakeObject(handle);
    if (object) close(object->fd);
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    // The buffer starts at 4096 bytes and doubles on ERANGE; the last size tried is 2 MiB before
    // giving up.
    std::string cwd(4096, '\0');
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE || cwd.size() > (1u << 20)) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
        cwd.resize(cwd.size() * 2);
    }
    // Trims the string to the text getcwd wrote before its zero.
    cwd.resize(std::strlen(cwd.c_str()));
    return CopyOut(cwd, buffer, bufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (path == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    return chdir(ToNativePath(path).c_str()) == 0 ? TRUE : FailWithErrno();
}

// A null handle or the main program reads the /proc/self/exe link; other modules are looked up in
// the library loader. A name that does not fit is cut and ended by a zero: "abcdef" with size 4
// gives "abc", returns 4 and sets ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string name;
    if (module == nullptr || module == GetModuleHandleA(nullptr)) {
        std::string link(4096, '\0');
        const ssize_t length = readlink("/proc/self/exe", link.data(), link.size());
        if (length <= 0) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
        name = link.substr(0, size_t(length));
    } else {
        name = ModuleNameOf(module);
        if (name.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
    }
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (name.size() < size) {
        std::memcpy(fileName, name.c_str(), name.size() + 1);
        return DWORD(name.size());
    }
    std::memcpy(fileName, name.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

}  // namespace win32

namespace win32 {
namespace {

// Mutex names become file names: characters other than letters, digits, '-' and '_'
// are replaced, and the user id keeps two users' programs apart should they share a
// runtime folder.
std::string MutexFileName(const std::string& name) {
    // For example, "Global\App-1" becomes "Global_App-1" after the prefix and user id.
    std::string file = "orvo-mutex-" + std::to_string(unsigned(getuid())) + "-";
    for (char ch : name) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '-' || ch == '_';
        file += plain ? ch : '_';
    }
    return file;
}

}  // namespace

// A named mutex is a lock file held with an exclusive, non-blocking flock for as long as the
// handle stays open. If the lock is already taken, the handle is still returned with
// ERROR_ALREADY_EXISTS, and a second call in the same process counts as taken too, since flock
// works per open file. The initial-owner flag is ignored.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    auto object = std::make_unique<OpenObject>();
    if (name != nullptr && name[0] != '\0') {
        const platform::detail::LockFile lock = platform::detail::OpenLockFile(MutexFileName(name));
        if (lock.fd < 0) {
            // The program goes on without knowing of its other copies rather than trust
            // a lock another user could hold or have planted.
            OutputDebugStringA(("Mutex \"" + std::string(name) + "\" is not shared with other processes: " +
                                lock.why + "\n").c_str());
            SetLastError(ErrorFromErrno(lock.error));
            return nullptr;
        }
        object->fd = lock.fd;
        if (flock(object->fd, LOCK_EX | LOCK_NB) != 0) {
            const DWORD error = errno == EWOULDBLOCK ? DWORD(ERROR_ALREADY_EXISTS) : ErrorFromErrno(errno);
            HANDLE handle = AddObject(std::move(object));
            SetLastError(error);
            return handle;
        }
    } else {
        // An unnamed mutex gets a descriptor only so that CloseHandle accepts its handle.
        object->fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    HANDLE handle = AddObject(std::move(object));
    // Clearing the last error means a caller checking for ERROR_ALREADY_EXISTS never sees an older
    // value.
    SetLastError(0);
    return handle;
}

// Only CSIDL_COMMON_APPDATA is served. XDG_DATA_HOME is used only when absolute, otherwise
// $HOME/.local/share. Results of 260 bytes or more are refused, because path is assumed to hold
// MAX_PATH bytes.
HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
    if (path == nullptr) return E_INVALIDARG;
    if (folder != CSIDL_COMMON_APPDATA) return E_INVALIDARG;
    std::string result;
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        result = dataHome;
    } else {
        const char* home = getenv("HOME");
        if (home == nullptr || home[0] == '\0') return E_FAIL;
        result = std::string(home) + "/.local/share";
    }
    if (result.size() >= 260) return E_FAIL;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return S_OK;
}

namespace {
// Registers the export under shell32.dll so the library loader can resolve imports of it by name.
const ModuleRegistration gShellModule("shell32.dll", {{"SHGetFolderPathA", ToFarProc(&SHGetFolderPathA)}});
}  // namespace

}  // namespace win32
