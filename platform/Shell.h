// Shell.h - opening a URL with the user's preferred program. Only the verb "open" of
// http, https and mailto URLs is served, and the URL goes to the desktop's opener as one
// argument, never through a command shell; anything else is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Win32Types.h"
#include "platform/WindowMessages.h"

namespace win32 {

// Results of 32 or less are errors.
constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr intptr_t SE_ERR_NOASSOC = 31;

// Above 32 when the URL was handed on; SE_ERR_ACCESSDENIED for a refused verb or URL,
// SE_ERR_NOASSOC when nothing could open it.
intptr_t ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);

}  // namespace win32

namespace platform {

// Whether the URL is one the shell stand-in opens: http://, https:// or mailto:, in any case.
bool IsOpenableUrl(const std::string& url);

// Tests take the place of the desktop's opener; an empty opener restores it. Returns the
// previous one. The opener answers whether the URL was handed on.
using UrlOpener = std::function<bool(const std::string&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

}  // namespace platform
