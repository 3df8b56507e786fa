// ScreenPresenter.h - puts the pictures of DirectDraw's primary surfaces into SDL windows.
// Any thread may hand a picture over: it is copied at once, and the thread that owns SDL
// shows it (at once when it is the caller, otherwise at its next event pump).
#pragma once

#include "platform/Backend.h"

#include <cstdint>
#include <vector>

#include "platform/Win32Types.h"

namespace platform {

// The pixels of a surface: rows of `pitch` bytes, pixels of 16, 24 or 32 bits whose
// channels the masks pick out.
struct FramePixels {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    uint32_t bitsPerPixel = 32;
    uint32_t redMask = 0xFF0000;
    uint32_t greenMask = 0x00FF00;
    uint32_t blueMask = 0x0000FF;
};

// Windowed: `frame` is the whole desktop; the client area of `window` shows the part of it
// that lies under the client area on the screen (black where the desktop ends).
// `changed` (frame coordinates, null for all) says what changed since the last call.
void ShowWindowed(win32::HWND window, const FramePixels& frame, const win32::RECT* changed);

// Full screen: the window covers the desktop and shows the whole frame, scaled to fit
// with its aspect kept and black bars beside it, as a monitor shows a display mode that
// is not its own; mouse positions are reported in the frame's pixels.
void ShowFullScreen(win32::HWND window, const FramePixels& frame, const win32::RECT* changed);

// The window goes back from full screen to its own placement.
void LeaveFullScreen(win32::HWND window);

// The thread that owns SDL: shows what other threads handed over since the last call.
void PresentPendingFrames();

// The last picture shown in the window as the window's output holds it (32-bit 0xRRGGBB,
// row by row); empty when nothing was shown. Main thread only.
std::vector<uint32_t> ReadPresentedPixels(win32::HWND window, int* width, int* height);

namespace detail {

// Before an SDL window is destroyed: frees the renderer and texture of its presentation.
void DropPresentation(void* sdlWindow);

// The renderer that shows the window's pictures, made anew as the machine's own renderer
// (hardware where there is one) able to draw into textures, so that a Direct3D device
// can draw its frames where they are shown. Null when none can be made. SDL thread only;
// the renderer lives until the window goes (WindowRendererAlive tells).
void* WindowRenderer(win32::HWND window);
bool WindowRendererAlive(win32::HWND window, void* renderer);

// Shows the part `from` of a texture of the window's renderer at `to`: in a window `to`
// is in screen coordinates (the desktop the primary surface stands for), in full screen
// in the coordinates of a frame of frameWidth x frameHeight scaled to the window. The
// window keeps showing it (and ReadPresentedPixels reads it) until the next picture.
bool ShowTexture(win32::HWND window, void* renderer, void* texture, const win32::RECT& from, const win32::RECT& to,
                 bool fullScreen, int frameWidth, int frameHeight);
// A texture that is about to be destroyed is no longer shown.
void ForgetTexture(void* texture);

// The window's next picture goes out at the display's vertical blank; false when its
// renderer cannot synchronise (then nothing waits).
bool SyncNextPicture(win32::HWND window);

}  // namespace detail

}  // namespace platform
