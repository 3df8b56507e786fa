// Cursor.cpp - the cursor table over SDL cursors.
#include "platform/Cursor.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/sdl/WindowSystem.h"

namespace platform {
namespace {

// shape is the cursor as created. The SDL cursor is built on first display, and sdlTried keeps a
// failed build from being retried.
struct CursorRecord {
    CursorShape shape;
    SDL_Cursor* sdlCursor = nullptr;
    bool sdlTried = false;
};

// Handles are keys counting up from 1, so 0 means no cursor. systemHandles gives each system id
// one shared handle. The cursor is shown while showCount is 0 or more.
struct CursorState {
    std::mutex mutex;
    std::map<uintptr_t, CursorRecord> cursors;
    std::map<int, uintptr_t> systemHandles;
    uintptr_t nextHandle = 1;
    uintptr_t current = 0;
    int showCount = 0;
};

CursorState& State() {
    static CursorState state;
    return state;
}

struct SystemPair {
    int id;
    SDL_SystemCursor sdl;
};

// Several ids share the SDL arrow cursor.
constexpr SystemPair kSystemCursors[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},   {32514, SDL_SYSTEM_CURSOR_WAIT},
    {32515, SDL_SYSTEM_CURSOR_CROSSHAIR}, {32516, SDL_SYSTEM_CURSOR_ARROW},  {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
    {32643, SDL_SYSTEM_CURSOR_SIZENESW}, {32644, SDL_SYSTEM_CURSOR_SIZEWE},  {32645, SDL_SYSTEM_CURSOR_SIZENS},
    {32646, SDL_SYSTEM_CURSOR_SIZEALL},  {32648, SDL_SYSTEM_CURSOR_NO},      {32649, SDL_SYSTEM_CURSOR_HAND},
    {32650, SDL_SYSTEM_CURSOR_WAITARROW}, {32651, SDL_SYSTEM_CURSOR_ARROW},
};

// Linear search that returns null for an unlisted id. LoadCursorA rejects such ids, so stored
// system ids always find an entry.
const SystemPair* FindSystem(int id) {
    for (const SystemPair& pair : kSystemCursors) {
        if (pair.id == id) return &pair;
    }
    return nullptr;
}

// Source mask rows are padded to whole 16-bit words: width 17 gives (32 / 16) * 2 = 4 bytes, width
// 16 gives 2.
int RowBytes(int width) { return ((width + 15) / 16) * 2; }

// Most significant bit first within each byte: x = 9 reads byte 1, bit 6 (0x40).
bool MaskBit(const std::vector<uint8_t>& mask, int rowBytes, int x, int y) {
    return (mask[size_t(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1;
}

// SDL's data/mask pairs: 1/1 black, 0/1 white, 0/0 transparent, 1/0 inverted.
SDL_Cursor* MakeSdlCursor(const CursorShape& shape) {
    // systemId is set only by LoadCursorA, after FindSystem found the id.
    if (shape.systemId) return SDL_CreateSystemCursor(FindSystem(shape.systemId)->sdl);
    // SDL rows are padded only to whole bytes: width 17 takes 3 bytes here against 4 in the
    // source.
    const int sdlRow = (shape.width + 7) / 8;
    const int winRow = RowBytes(shape.width);
    std::vector<uint8_t> data(size_t(sdlRow * shape.height)), mask(data.size());
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const bool andBit = MaskBit(shape.andMask, winRow, x, y);
            const bool xorBit = MaskBit(shape.xorMask, winRow, x, y);
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            // AND/XOR to SDL data/mask: AND 0/XOR 0 becomes 1/1 (black), 0/1 becomes 0/1 (white),
            // 1/0 becomes 0/0 (transparent), and 1/1 becomes 1/0 (inverted).
            if (andBit == xorBit) data[size_t(y * sdlRow + x / 8)] |= bit;
            if (!andBit) mask[size_t(y * sdlRow + x / 8)] |= bit;
        }
    }
    return SDL_CreateCursor(data.data(), mask.data(), shape.width, shape.height, shape.hotX, shape.hotY);
}

// Shows what the table says, on the main thread only (elsewhere the next call does it).
void ApplyToSdl(CursorState& state) {
    // Called with the mutex held. Off the main thread, or before video starts, only the table
    // changes.
    if (!detail::IsMainThread() || !detail::VideoStarted()) return;
    auto found = state.cursors.find(state.current);
    // No current cursor hides it just as a negative count does.
    const bool visible = found != state.cursors.end() && state.showCount >= 0;
    if (visible) {
        CursorRecord& record = found->second;
        if (!record.sdlTried) {
            record.sdlTried = true;
            record.sdlCursor = MakeSdlCursor(record.shape);
        }
        if (record.sdlCursor) SDL_SetCursor(record.sdlCursor);
    }
    // Show state is set on every call, even when the SDL cursor could not be made.
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

// Copies the shape; a system cursor's copy carries only its systemId. Unknown handles give false.
bool GetCursorShape(win32::HCURSOR cursor, CursorShape& out) {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto found = State().cursors.find(win32::IndexFromHandle(cursor));
    if (found == State().cursors.end()) return false;
    out = found->second.shape;
    return true;
}

// current only ever names an existing entry: SetCursor checks the handle, and DestroyCursor
// refuses the current one.
bool IsCursorVisible() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().current != 0 && State().showCount >= 0;
}

}  // namespace platform

namespace win32 {

using platform::State;

// Only system cursors given as integer ids with no instance are accepted. The first load of an id
// makes its handle, and later loads return the same one.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance || !name || !IS_INTRESOURCE(name)) return nullptr;
    // For an integer resource the pointer value itself is the id.
    const int id = int(reinterpret_cast<uintptr_t>(name));
    if (!platform::FindSystem(id)) return nullptr;
    auto& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.systemHandles.find(id);
    if (found != state.systemHandles.end()) return HandleFromIndex<HCURSOR>(found->second);
    const uintptr_t handle = state.nextHandle++;
    state.cursors[handle].shape.systemId = id;
    state.systemHandles[id] = handle;
    return HandleFromIndex<HCURSOR>(handle);
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    // Sizes from 1 to 256, with the hot spot inside the shape.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andPlane || !xorPlane) return nullptr;
    if (xHotSpot < 0 || yHotSpot < 0 || xHotSpot >= width || yHotSpot >= height) return nullptr;
    platform::CursorShape shape;
    shape.width = width;
    shape.height = height;
    shape.hotX = xHotSpot;
    shape.hotY = yHotSpot;
    // RowBytes(width) * height bytes are copied from each plane: 32×32 takes 4 * 32 = 128 bytes
    // each, so callers' planes need word-padded rows of at least that length.
    const size_t bytes = size_t(platform::RowBytes(width) * height);
    shape.andMask.assign(static_cast<const uint8_t*>(andPlane), static_cast<const uint8_t*>(andPlane) + bytes);
    shape.xorMask.assign(static_cast<const uint8_t*>(xorPlane), static_cast<const uint8_t*>(xorPlane) + bytes);
    auto& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const uintptr_t handle = state.nextHandle++;
    state.cursors[handle].shape = std::move(shape);
    return HandleFromIndex<HCURSOR>(handle);
}

BOOL DestroyCursor(HCURSOR cursor) {
    auto& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.cursors.find(IndexFromHandle(cursor));
    if (found == state.cursors.end()) return FALSE;
    // System cursors are shared and stay.
    if (found->second.shape.systemId) return TRUE;
    // A cursor in use cannot be freed under the window system.
    if (state.current == found->first) return FALSE;
    // SDL_FreeCursor runs only on the main thread; the record is erased either way.
    if (found->second.sdlCursor && platform::detail::IsMainThread()) SDL_FreeCursor(found->second.sdlCursor);
    state.cursors.erase(found);
    return TRUE;
}

// An unknown or null handle leaves no current cursor, which hides it. The previous handle is still
// returned, and it is null when there was none.
HCURSOR SetCursor(HCURSOR cursor) {
    auto& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const uintptr_t previous = state.current;
    const uintptr_t wanted = IndexFromHandle(cursor);
    state.current = state.cursors.count(wanted) ? wanted : 0;
    platform::ApplyToSdl(state);
    return HandleFromIndex<HCURSOR>(previous);
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return HandleFromIndex<HCURSOR>(State().current);
}

// Moves the count by one and returns the new value: from 0, one ShowCursor(FALSE) gives -1 and
// hides the cursor.
int ShowCursor(BOOL show) {
    auto& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.showCount += show ? 1 : -1;
    platform::ApplyToSdl(state);
    return state.showCount;
}

}  // namespace win32
