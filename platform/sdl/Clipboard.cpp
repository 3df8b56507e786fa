// Clipboard.cpp - clipboard blocks converted to and from SDL's UTF-8 text.
#include "platform/Clipboard.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/sdl/WindowSystem.h"

namespace win32 {
namespace {

// Shared state of the single clipboard session. Every public call takes the recursive mutex.
// blocks holds at most one handle per format, and those handles are owned here until
// EmptyClipboard or CloseClipboard frees them.
struct ClipboardState {
    std::recursive_mutex mutex;
    bool open = false;
    // Set by EmptyClipboard or SetClipboardData while open. When true, CloseClipboard publishes
    // the blocks, and lookups answer from the blocks instead of SDL.
    bool changed = false;
    std::map<UINT, HGLOBAL> blocks;
    // Used when SDL cannot be reached (another thread, or no video).
    std::string fallbackUtf8;
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

// SDL's clipboard is touched only on the main thread, with the display attached and video started.
// Otherwise callers use fallbackUtf8.
bool CanUseSdl() {
    return platform::detail::IsMainThread() && !platform::detail::IsDetachedFromDisplay() &&
           platform::detail::EnsureVideo();
}

// Frees every held block, including blocks that GetClipboardData handed out, so no handle from a
// session is valid after it closes or is emptied.
void FreeBlocks(ClipboardState& state) {
    for (auto& entry : state.blocks) GlobalFree(entry.second);
    state.blocks.clear();
}

// Reads up to the first zero or the block's GlobalSize end, whichever comes first. CF_TEXT bytes
// are taken as Latin-1 and every other format as 16-bit units. A block that fails to lock gives an
// empty string.
std::string BlockAsUtf8(UINT format, HGLOBAL block) {
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    const size_t size = GlobalSize(block);
    if (!bytes) return {};
    if (format == CF_TEXT) return platform::detail::Latin1ToUtf8(std::string(bytes, strnlen(bytes, size)));
    std::u16string units;
    const auto* wide = reinterpret_cast<const WCHAR*>(bytes);
    // size / sizeof(WCHAR) ignores a trailing partial unit, and the mask keeps 16 bits per unit
    // whatever WCHAR's width.
    for (size_t i = 0; i < size / sizeof(WCHAR) && wide[i] != 0; ++i) units += char16_t(wide[i] & 0xFFFF);
    return platform::detail::Utf16ToUtf8(units);
}

// Prefers the Unicode block over CF_TEXT. With neither, the empty string is published, so an
// emptied session clears the text too.
void Publish(ClipboardState& state) {
    std::string text;
    if (state.blocks.count(CF_UNICODETEXT)) {
        text = BlockAsUtf8(CF_UNICODETEXT, state.blocks[CF_UNICODETEXT]);
    } else if (state.blocks.count(CF_TEXT)) {
        text = BlockAsUtf8(CF_TEXT, state.blocks[CF_TEXT]);
    }
    // Updated on every publish, so reads off the main thread see the same text that SDL was given.
    state.fallbackUtf8 = text;
    if (CanUseSdl()) SDL_SetClipboardText(text.c_str());
}

// Off the main thread this returns only what this module last published, not text other programs
// put on the system clipboard.
std::string ReadUtf8(ClipboardState& state) {
    if (!CanUseSdl()) return state.fallbackUtf8;
    if (!SDL_HasClipboardText()) return {};
    // SDL returns an allocated string that is released with SDL_free; a null result becomes "".
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

// Returns a new movable block that the caller's state takes over. For CF_TEXT, '?' is passed as
// the replacement for characters outside Latin-1. Both forms count the zero terminator in the
// size: "é" becomes one unit, so (1 + 1) * sizeof(WCHAR) bytes.
HGLOBAL MakeBlock(UINT format, const std::string& utf8) {
    if (format == CF_TEXT) {
        const std::string narrow = platform::detail::Utf8ToLatin1(utf8, '?');
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, narrow.size() + 1);
        memcpy(GlobalLock(block), narrow.c_str(), narrow.size() + 1);
        return block;
    }
    const std::u16string units = platform::detail::Utf8ToUtf16(utf8);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * sizeof(WCHAR));
    auto* wide = static_cast<WCHAR*>(GlobalLock(block));
    for (size_t i = 0; i < units.size(); ++i) wide[i] = WCHAR(units[i]);
    wide[units.size()] = 0;
    return block;
}

}  // namespace

// Only one session at a time: a second open fails even from the same thread, and the window handle
// is ignored. The mutex guards each call, not the whole session.
BOOL OpenClipboard(HWND) {
    auto& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.open) return FALSE;
    state.open = true;
    state.changed = false;
    return TRUE;
}

BOOL CloseClipboard() {
    auto& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (!state.open) return FALSE;
    // Only a session that emptied or set something pushes text to SDL. A session that only read
    // leaves SDL untouched.
    if (state.changed) Publish(state);
    // What was read or set is kept in SDL's clipboard; our copies go.
    FreeBlocks(state);
    state.open = false;
    state.changed = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    auto& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (!state.open) return FALSE;
    FreeBlocks(state);
    state.changed = true;
    return TRUE;
}

// Only the two text formats are accepted. The clipboard takes ownership of data. A block already
// held for the format is freed, unless the same handle is set again.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    auto& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (!state.open || (format != CF_TEXT && format != CF_UNICODETEXT) || !data) return nullptr;
    auto found = state.blocks.find(format);
    if (found != state.blocks.end() && found->second != data) GlobalFree(found->second);
    state.blocks[format] = data;
    state.changed = true;
    return data;
}

// Lookup order: a block already held; then, if this session changed the clipboard, a conversion
// from the other text format; otherwise a fresh block from SDL's text or the fallback. Each made
// block stays in blocks, so repeated calls return the same handle until close.
HANDLE GetClipboardData(UINT format) {
    auto& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (!state.open || (format != CF_TEXT && format != CF_UNICODETEXT)) return nullptr;
    auto found = state.blocks.find(format);
    if (found != state.blocks.end()) return found->second;
    if (state.changed) {
        // Set in this session in the other format only: convert from that one.
        auto other = state.blocks.find(format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT);
        // After EmptyClipboard with nothing set, neither format exists.
        if (other == state.blocks.end()) return nullptr;
        HGLOBAL block = MakeBlock(format, BlockAsUtf8(other->first, other->second));
        state.blocks[format] = block;
        return block;
    }
    // Called with the mutex held; the recursive mutex lets IsClipboardFormatAvailable take it
    // again.
    if (!IsClipboardFormatAvailable(format)) return nullptr;
    HGLOBAL block = MakeBlock(format, ReadUtf8(state));
    state.blocks[format] = block;
    return block;
}

// Both text formats always get the same answer, since either converts to the other. In a changed
// session any held block counts, so CF_TEXT is available when only CF_UNICODETEXT was set.
BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
    auto& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.open && state.changed) return state.blocks.empty() ? FALSE : TRUE;
    if (!CanUseSdl()) return state.fallbackUtf8.empty() ? FALSE : TRUE;
    return SDL_HasClipboardText() ? TRUE : FALSE;
}

}  // namespace win32
