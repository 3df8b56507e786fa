// ProductVersion.h - the product version text of a program file, as its version
// information gives it through "version.dll". The application reads its own at start-up
// and the crash reporter's helper, which has no application, reads the crashed program's.
#pragma once

#include <string>

namespace Orvo {

// The "ProductVersion" text of a file's version information (US English, the Unicode or
// else the Windows Latin-1 code page); empty when the file has none or the library is
// missing.
std::string ReadFileProductVersion(const std::string& path);

}  // namespace Orvo
