// Shell.cpp - URLs handed to the desktop's opener through SDL, which starts it directly
// with the URL as its argument.
#include "platform/Shell.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex gOpenerMutex;
UrlOpener gOpener;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return text.size() >= length && SDL_strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "mailto:");
}

UrlOpener SetUrlOpener(UrlOpener opener) {
    std::lock_guard<std::mutex> lock(gOpenerMutex);
    UrlOpener previous = gOpener;
    gOpener = std::move(opener);
    return previous;
}

}  // namespace platform

namespace win32 {

// Any result above 32 means success.
constexpr intptr_t SHELL_OPENED = 33;

intptr_t ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
    if (verb == nullptr || std::strcmp(verb, "open") != 0 || file == nullptr) return SE_ERR_ACCESSDENIED;
    const std::string url = file;
    if (!platform::IsOpenableUrl(url)) return SE_ERR_ACCESSDENIED;
    platform::UrlOpener opener;
    {
        std::lock_guard<std::mutex> lock(platform::gOpenerMutex);
        opener = platform::gOpener;
    }
    const bool opened = opener ? opener(url) : SDL_OpenURL(url.c_str()) == 0;
    return opened ? SHELL_OPENED : SE_ERR_NOASSOC;
}

}  // namespace win32
