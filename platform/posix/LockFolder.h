// LockFolder.h - the lock files behind named mutexes, kept in a folder only the user can
// enter: the runtime folder, else "orvo-locks" in the user's cache folder.
#pragma once

#include <string>

namespace platform::detail {

// The lock folder the environment names: $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME,
// ~/.cache or the password file's home followed by "/orvo-locks"; relative settings are
// ignored. Empty when the user has none of them.
std::string LockFolderPath();

// An open lock file, or why there is none (`error` is an errno value).
struct LockFile {
    int fd = -1;
    int error = 0;
    std::string why;
};

// Opens, creating when missing, the lock file of that name in the lock folder. The cache
// folder is made when missing (owner-only), the runtime folder never. A folder or file
// that is not the user's own or is open to other users is refused with EACCES, and so is
// a symbolic link in the file's place: another user must neither hold our lock nor have
// us create a file where a link points.
LockFile OpenLockFile(const std::string& fileName);

}  // namespace platform::detail
