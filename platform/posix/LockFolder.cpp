// LockFolder.cpp - where the named mutexes' lock files live and how they are opened.
#include "platform/posix/LockFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/UserOwned.h"

namespace platform::detail {
namespace {

// The leading slash lets it be appended straight to the cache folder: "/home/u/.cache" becomes
// "/home/u/.cache/orvo-locks".
constexpr const char* LOCK_FOLDER_NAME = "/orvo-locks";

// A null or relative value such as "cache" fails, so the next source is tried instead.
bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The user's cache folder; empty when there is no home to put it in.
std::string CacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (IsAbsolute(cache)) return cache;
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return std::string(home) + "/.cache";
    // This is the last source, used when neither environment variable holds an absolute path.
    const passwd* user = getpwuid(getuid());
    if (user != nullptr && IsAbsolute(user->pw_dir)) return std::string(user->pw_dir) + "/.cache";
    return "";
}

LockFile Refused(int error, std::string why) { return LockFile{-1, error, std::move(why)}; }

LockFile RefusedWithErrno(const std::string& what) {
    // errno is copied first because building the message can change it.
    const int error = errno;
    return Refused(error, what + ": " + std::strerror(error));
}

// The lock folder, open; -1 with `refusal` filled when it cannot be used.
int OpenFolder(const std::string& folder, bool makeIt, LockFile& refusal) {
    // Only the cache folder is made here. The checks below still run, since an existing folder may
    // belong to someone else.
    if (makeIt && !MakeOwnerOnlyFolders(folder)) {
        refusal = RefusedWithErrno("cannot make the lock folder " + folder);
        return -1;
    }
    // Checking the open descriptor with fstat examines the very folder later used by openat, not a
    // path that could change between the check and the use.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        refusal = RefusedWithErrno("cannot open the lock folder " + folder);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        refusal = RefusedWithErrno("cannot look at the lock folder " + folder);
        close(fd);
        return -1;
    }
    // An empty result means accepted; otherwise the phrase is appended to the refusal message.
    const std::string why = WhyNotUsersOwn(info, getuid(), OPEN_TO_OTHERS);
    if (!why.empty()) {
        refusal = Refused(EACCES, "the lock folder " + folder + " " + why);
        close(fd);
        return -1;
    }
    return fd;
}

// Checks what was opened: a regular file of the user's own, shut to others.
LockFile CheckedFile(int fd, const std::string& path) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        LockFile refusal = RefusedWithErrno("cannot look at the lock file " + path);
        close(fd);
        return refusal;
    }
    // A directory, pipe or device in the file's place is refused before its ownership is looked
    // at.
    const std::string why =
        S_ISREG(info.st_mode) ? WhyNotUsersOwn(info, getuid(), OPEN_TO_OTHERS) : "is not a regular file";
    if (!why.empty()) {
        close(fd);
        return Refused(EACCES, "the lock file " + path + " " + why);
    }
    return LockFile{fd, 0, ""};
}

}  // namespace

std::string LockFolderPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsAbsolute(runtime)) return runtime;
    const std::string cache = CacheFolder();
    return cache.empty() ? "" : cache + LOCK_FOLDER_NAME;
}

LockFile OpenLockFile(const std::string& fileName) {
    const std::string folder = LockFolderPath();
    if (folder.empty()) return Refused(ENOENT, "the user has no runtime, cache or home folder for lock files");
    LockFile refusal;
    // When this is true, the folder is the runtime folder itself, which OpenFolder must not
    // create.
    const bool inRuntimeFolder = IsAbsolute(std::getenv("XDG_RUNTIME_DIR"));
    const int folderFd = OpenFolder(folder, !inRuntimeFolder, refusal);
    if (folderFd < 0) return refusal;
    const std::string path = folder + "/" + fileName;
    // Non-blocking: a pipe in the file's place must not hold the program up.
    const int fd = openat(folderFd, fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // The error is saved before close(folderFd), which may change errno.
    const int openError = errno;
    close(folderFd);
    // O_NOFOLLOW makes openat fail with ELOOP when the name is a symbolic link. That case is
    // reported as EACCES, like the other refusals.
    if (fd < 0 && openError == ELOOP) return Refused(EACCES, "the lock file " + path + " is a symbolic link");
    if (fd < 0) return Refused(openError, "cannot open the lock file " + path + ": " + std::strerror(openError));
    // On success the caller owns the returned descriptor; CheckedFile closes it on each refusal.
    return CheckedFile(fd, path);
}

}  // namespace platform::detail
