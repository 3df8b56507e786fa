// UserOwned.h - whether a folder or file found on disk is the user's own and shut to other
// users, so another user of the machine cannot plant or swap what the program reads or writes.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform::detail {

// Permission bits that let other users read, write or enter.
constexpr mode_t OPEN_TO_OTHERS = 077;
// Permission bits that let other users write.
constexpr mode_t WRITABLE_BY_OTHERS = 022;

// Empty when `info` belongs to `user` and has none of the `forbidden` bits; otherwise why
// not, as the end of a sentence ("belongs to user 1001", "is open to other users (mode 0755)").
std::string WhyNotUsersOwn(const struct stat& info, uid_t user, mode_t forbidden);

// Makes every missing folder of an absolute path, owner-only; false at the first that
// can be neither made nor found (errno tells why). Folders already there are left as
// they are: the caller checks the one it uses.
bool MakeOwnerOnlyFolders(const std::string& folder);

}  // namespace platform::detail
