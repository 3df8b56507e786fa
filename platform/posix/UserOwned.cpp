// UserOwned.cpp - the owner and permission check for folders and files of the user's own.
#include "platform/posix/UserOwned.h"

#include <cstdio>

namespace platform::detail {

std::string WhyNotUsersOwn(const struct stat& info, uid_t user, mode_t forbidden) {
    if (info.st_uid != user) return "belongs to user " + std::to_string(unsigned(info.st_uid));
    if ((info.st_mode & forbidden) == 0) return "";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    return std::string("is open to other users (mode ") + mode + ")";
}

}  // namespace platform::detail
