// UserOwned.cpp - the owner and permission check for folders and files of the user's own.
#include "platform/posix/UserOwned.h"

#include <cerrno>
#include <cstdio>

namespace platform::detail {

// Ownership is checked first, so a file that belongs to someone else reports its owner even when
// its mode is open too.
std::string WhyNotUsersOwn(const struct stat& info, uid_t user, mode_t forbidden) {
    if (info.st_uid != user) return "belongs to user " + std::to_string(unsigned(info.st_uid));
    if ((info.st_mode & forbidden) == 0) return "";
    char mode[8];
    // 07777 keeps the permission bits plus setuid, setgid and sticky, printed as four octal
    // digits, as in 0755.
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    return std::string("is open to other users (mode ") + mode + ")";
}

bool MakeOwnerOnlyFolders(const std::string& folder) {
    // The search starts at 1 to skip the leading slash; "/a/b" makes "/a", then the whole path
    // once find returns npos, since substr(0, npos) takes it all.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        if (mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace platform::detail
