// WindowCanvas.cpp - the pictures of top-level windows that hold controls: the class
// background, then each visible control painting itself into its part of the picture,
// put on the window's SDL window.
#include <SDL2/SDL.h>

#include <map>
#include <vector>

#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/sdl/ControlLook.h"
#include "platform/sdl/StandardControls.h"
#include "platform/sdl/WindowSystem.h"

namespace platform::detail {
namespace {

using win32::HWND;

// One top-level window's picture: width times height pixels, stored row by row as 0x00RRGGBB. It
// is kept after being shown, so CanvasOf can hand out the last frame.
struct Canvas {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

// Main thread only, as every SDL window call.
std::map<uintptr_t, Canvas>& Canvases() {
    // The map is allocated with new and never deleted, so it stays usable even during static
    // destruction.
    static auto* canvases = new std::map<uintptr_t, Canvas>();
    return *canvases;
}

// Copies of a window record's values, taken under the window-system lock, so painting can run
// after the lock is released.
struct PaintJob {
    HWND window = nullptr;
    SDL_Window* sdlWindow = nullptr;
    int width = 0;
    int height = 0;
    win32::COLORREF background = 0;
};

// COLORREF keeps red in the low byte, so red and blue are swapped: 0x00336699 (R 0x99, G 0x66, B
// 0x33) becomes 0x00996633.
uint32_t RgbOf(win32::COLORREF color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// The child and its own children paint into the canvas at (x, y), their client origin.
void PaintChildren(Canvas& canvas, HWND parent, int originX, int originY) {
    WindowSystem& system = WindowSystem::Get();
    for (HWND child : system.Children(parent)) {
        int x = 0, y = 0, width = 0, height = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(system.mutex);
            WindowRecord* record = system.Find(child);
            if (!record || !record->visible) continue;
            x = originX + record->x;
            y = originY + record->y;
            // Each control is clipped at the canvas's right and bottom edges: with a canvas 200
            // wide, x at 150 and a control 80 wide, only 50 columns are drawn.
            width = std::min(record->width, canvas.width - x);
            height = std::min(record->height, canvas.height - y);
        }
        // A control that sticks out to the left or top of its window is not drawn.
        if (x < 0 || y < 0 || width <= 0 || height <= 0) continue;
        // The DC starts at the control's top-left pixel but uses the full canvas row stride
        // (canvas.width * 4), so the control's rows land in place. Its masks match the RgbOf
        // layout.
        uint32_t* at = canvas.pixels.data() + size_t(y) * size_t(canvas.width) + size_t(x);
        win32::HDC dc = platform::CreatePixelMemoryDC(at, width, height, canvas.width * 4, 32, 0xFF0000, 0xFF00, 0xFF);
        if (!dc) continue;
        // The child's procedure gets the DC in wParam and paints into it.
        CallProc(child, win32::WM_PAINT, reinterpret_cast<win32::WPARAM>(dc), 0);
        win32::DeleteDC(dc);
        // Grandchildren paint after their parent, so they land on top of it. Among siblings, later
        // ones in Children's order overdraw earlier ones.
        PaintChildren(canvas, child, x, y);
    }
}

void Present(const Canvas& canvas, SDL_Window* sdlWindow) {
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    if (!surface) return;
    // Only the overlap of canvas and surface is copied, because the surface can differ in size
    // from the recorded window size.
    const int width = std::min(canvas.width, surface->w);
    const int height = std::min(canvas.height, surface->h);
    if (width <= 0 || height <= 0) return;
    // If the surface needs a lock and the lock fails, this frame is not shown.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, canvas.pixels.data(), canvas.width * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(sdlWindow);
}

std::vector<PaintJob> TakeDirtyWindows() {
    WindowSystem& system = WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    std::vector<PaintJob> jobs;
    for (auto& entry : system.windows) {
        WindowRecord& record = entry.second;
        // Windows skipped here, including hidden, minimized or childless ones, keep their dirty
        // flag, so they are painted once they qualify again.
        if (!record.canvasDirty || record.parent || !record.sdlWindow) continue;
        if (!record.visible || record.minimized || record.width <= 0 || record.height <= 0) continue;
        if (system.Children(record.handle).empty()) continue;
        // The flag is cleared under the lock, so a MarkCanvasDirty made while painting sets it
        // again for the next pass.
        record.canvasDirty = false;
        // The button-face colour is used unless the class background brush yields a colour.
        win32::COLORREF background = SystemColor(win32::COLOR_BTNFACE);
        if (record.classBackground) platform::BrushColor(record.classBackground, &background);
        jobs.push_back({record.handle, record.sdlWindow, record.width, record.height, background});
    }
    return jobs;
}

void ForgetGoneWindows() {
    auto& canvases = Canvases();
    for (auto it = canvases.begin(); it != canvases.end();) {
        // Canvases are keyed by handle index; an entry is erased once its window no longer exists.
        it = win32::IsWindow(win32::HandleFromIndex<HWND>(it->first)) ? std::next(it) : canvases.erase(it);
    }
}

}  // namespace

void PaintDirtyCanvases() {
    ForgetGoneWindows();
    for (const PaintJob& job : TakeDirtyWindows()) {
        Canvas& canvas = Canvases()[win32::IndexFromHandle(job.window)];
        canvas.width = job.width;
        canvas.height = job.height;
        // Each pass refills the whole picture with the background before the controls paint over
        // it.
        canvas.pixels.assign(size_t(job.width) * size_t(job.height), RgbOf(job.background));
        PaintChildren(canvas, job.window, 0, 0);
        Present(canvas, job.sdlWindow);
    }
}

// Returns false for a window that has never been painted. Null output pointers are skipped, and
// the pixels are copied out.
bool CanvasOf(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    auto found = Canvases().find(win32::IndexFromHandle(window));
    if (found == Canvases().end()) return false;
    if (pixels) *pixels = found->second.pixels;
    if (width) *width = found->second.width;
    if (height) *height = found->second.height;
    return true;
}

}  // namespace platform::detail
