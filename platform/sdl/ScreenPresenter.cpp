// ScreenPresenter.cpp - copies primary-surface pictures into 32-bit staging buffers and
// shows them through an SDL renderer, one streaming texture per window: SDL's software
// renderer, or the machine's own once a Direct3D device draws on the window, whose
// render-target textures are then shown straight.
#include "platform/sdl/ScreenPresenter.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Window.h"
#include "platform/sdl/WindowSystem.h"

namespace platform {
namespace {

struct Presentation {
    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<uint32_t> staging;  // 0xRRGGBB, width x height
    int width = 0;
    int height = 0;
    int left = 0;  // the frame position of the staging picture's top-left pixel
    int top = 0;
    bool wantFullScreen = false;
    bool isFullScreen = false;
    bool pending = false;
    bool machineRenderer = false;  // made for a Direct3D device rather than the software one
    bool vsyncOffered = false;     // the renderer can present at the vertical blank
    bool syncNext = false;         // the next picture waits for the vertical blank
    // A texture of the renderer shown instead of the staging picture (null: none).
    SDL_Texture* shown = nullptr;
    SDL_Rect shownFrom{};
    SDL_Rect shownTo{};
    bool shownFullScreen = false;
    int shownFrameWidth = 0;
    int shownFrameHeight = 0;
};

std::mutex gMutex;
std::map<win32::HWND, Presentation> gPresentations;

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;
};

Channel ChannelOf(uint32_t mask) {
    if (mask == 0) return {};
    Channel channel;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    channel.maximum = mask >> channel.shift;
    return channel;
}

uint32_t ToByte(uint32_t pixel, const Channel& channel) {
    if (channel.maximum == 0) return 0;
    const uint64_t value = (pixel & channel.mask) >> channel.shift;
    return uint32_t((value * 255 + channel.maximum / 2) / channel.maximum);
}

uint32_t ReadPixel(const uint8_t* at, uint32_t bytes) {
    uint32_t value = 0;
    std::memcpy(&value, at, bytes);  // little-endian, as the surfaces store pixels
    return value;
}

bool IsPlainXrgb(const FramePixels& frame) {
    return frame.bitsPerPixel == 32 && frame.redMask == 0xFF0000 && frame.greenMask == 0xFF00 &&
           frame.blueMask == 0xFF;
}

// Copies the part `area` (frame coordinates, already inside the frame) into the staging
// picture whose top-left lies at (left, top) of the frame and whose rows are `stride` long.
void CopyArea(const FramePixels& frame, const win32::RECT& area, int left, int top, int stride, uint32_t* out) {
    const uint32_t bytes = frame.bitsPerPixel / 8;
    if (bytes < 2 || bytes > 4 || frame.pixels == nullptr) return;
    const Channel red = ChannelOf(frame.redMask), green = ChannelOf(frame.greenMask), blue = ChannelOf(frame.blueMask);
    const bool plain = IsPlainXrgb(frame);
    const int count = area.right - area.left;
    for (int y = area.top; y < area.bottom; ++y) {
        const uint8_t* in = frame.pixels + size_t(y) * size_t(frame.pitch) + size_t(area.left) * bytes;
        uint32_t* row = out + size_t(y - top) * size_t(stride) + size_t(area.left - left);
        if (plain) {
            std::memcpy(row, in, size_t(count) * 4);
            for (int x = 0; x < count; ++x) row[x] &= 0xFFFFFFu;
            continue;
        }
        for (int x = 0; x < count; ++x, in += bytes) {
            const uint32_t pixel = ReadPixel(in, bytes);
            row[x] = ToByte(pixel, red) << 16 | ToByte(pixel, green) << 8 | ToByte(pixel, blue);
        }
    }
}

// The overlap of two rectangles; empty (right <= left) when they do not meet.
win32::RECT Overlap(const win32::RECT& a, const win32::RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const win32::RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

bool OnSdlThread() { return detail::VideoStarted() && detail::IsMainThread(); }

void ReleaseRenderer(Presentation& presentation) {
    if (presentation.texture != nullptr) SDL_DestroyTexture(presentation.texture);
    if (presentation.renderer != nullptr) SDL_DestroyRenderer(presentation.renderer);
    presentation.texture = nullptr;
    presentation.renderer = nullptr;
    presentation.textureWidth = presentation.textureHeight = 0;
    presentation.machineRenderer = false;
    presentation.vsyncOffered = false;
    presentation.shown = nullptr;
}

// A renderer for the window; `flags` 0 lets SDL pick the machine's own.
bool MakeRenderer(Presentation& presentation, SDL_Window* sdlWindow, Uint32 flags) {
    presentation.renderer = SDL_CreateRenderer(sdlWindow, -1, flags);
    if (presentation.renderer == nullptr) return false;
    presentation.vsyncOffered = SDL_RenderSetVSync(presentation.renderer, 0) == 0;
    return true;
}

// Follows the window's SDL window when it was made anew.
void FollowWindow(Presentation& presentation, SDL_Window* sdlWindow) {
    if (presentation.sdlWindow == sdlWindow) return;
    ReleaseRenderer(presentation);
    presentation.sdlWindow = sdlWindow;
    presentation.isFullScreen = false;
}

bool EnsureTexture(Presentation& presentation) {
    if (presentation.texture != nullptr && presentation.textureWidth == presentation.width &&
        presentation.textureHeight == presentation.height) {
        return true;
    }
    if (presentation.texture != nullptr) SDL_DestroyTexture(presentation.texture);
    presentation.texture = SDL_CreateTexture(presentation.renderer, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, presentation.width, presentation.height);
    presentation.textureWidth = presentation.texture != nullptr ? presentation.width : 0;
    presentation.textureHeight = presentation.texture != nullptr ? presentation.height : 0;
    return presentation.texture != nullptr;
}

// Draws the window's picture into its renderer's output: the shown texture, or else the
// staged picture. Called on the SDL thread with gMutex held and a renderer made.
void Draw(Presentation& presentation) {
    SDL_Renderer* renderer = presentation.renderer;
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (presentation.shown != nullptr) {
        const bool full = presentation.shownFullScreen;
        SDL_RenderSetLogicalSize(renderer, full ? presentation.shownFrameWidth : 0,
                                 full ? presentation.shownFrameHeight : 0);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(presentation.shown, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, presentation.shown, &presentation.shownFrom, &presentation.shownTo);
        return;
    }
    const bool full = presentation.isFullScreen && presentation.width > 0;
    SDL_RenderSetLogicalSize(renderer, full ? presentation.width : 0, full ? presentation.height : 0);
    SDL_RenderClear(renderer);
    if (presentation.width > 0 && presentation.height > 0 && EnsureTexture(presentation)) {
        SDL_UpdateTexture(presentation.texture, nullptr, presentation.staging.data(), presentation.width * 4);
        const SDL_Rect dest{0, 0, presentation.width, presentation.height};
        SDL_RenderCopy(renderer, presentation.texture, nullptr, full ? nullptr : &dest);
    }
}

// Shows one window's picture. Called on the SDL thread with gMutex held.
void Render(win32::HWND window, Presentation& presentation) {
    presentation.pending = false;
    auto* sdlWindow = static_cast<SDL_Window*>(SdlWindowOf(window));
    if (sdlWindow == nullptr) return;
    FollowWindow(presentation, sdlWindow);
    if (presentation.wantFullScreen != presentation.isFullScreen) {
        SDL_SetWindowFullscreen(sdlWindow, presentation.wantFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        presentation.isFullScreen = presentation.wantFullScreen;
    }
    if (presentation.renderer == nullptr && !MakeRenderer(presentation, sdlWindow, SDL_RENDERER_SOFTWARE)) return;
    Draw(presentation);
    const bool sync = presentation.syncNext && presentation.vsyncOffered;
    presentation.syncNext = false;
    if (sync) SDL_RenderSetVSync(presentation.renderer, 1);
    SDL_RenderPresent(presentation.renderer);
    if (sync) SDL_RenderSetVSync(presentation.renderer, 0);
}

// Brings the window's staging picture up to date with the frame: the changed part only
// when the picture still covers the same region, otherwise all of it.
void Stage(win32::HWND window, const FramePixels& frame, const win32::RECT& region, const win32::RECT* changed,
           bool fullScreen) {
    const int width = region.right - region.left, height = region.bottom - region.top;
    const win32::RECT frameRect{0, 0, frame.width, frame.height};
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Presentation& presentation = gPresentations[window];
        const bool sameRegion = presentation.width == width && presentation.height == height &&
                                presentation.left == region.left && presentation.top == region.top &&
                                presentation.wantFullScreen == fullScreen;
        win32::RECT area = Overlap(region, frameRect);
        if (sameRegion && changed != nullptr) {
            area = Overlap(area, *changed);
        } else {
            presentation.staging.assign(size_t(width) * size_t(height), 0u);
        }
        if (!IsEmpty(area)) CopyArea(frame, area, region.left, region.top, width, presentation.staging.data());
        presentation.width = width;
        presentation.height = height;
        presentation.left = region.left;
        presentation.top = region.top;
        presentation.wantFullScreen = fullScreen;
        presentation.shown = nullptr;
        presentation.pending = true;
    }
    if (OnSdlThread()) PresentPendingFrames();
}

}  // namespace

void ShowWindowed(win32::HWND window, const FramePixels& frame, const win32::RECT* changed) {
    win32::RECT client{};
    if (!win32::GetClientRect(window, &client)) return;
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window, &origin);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    Stage(window, frame, {origin.x, origin.y, origin.x + width, origin.y + height}, changed, false);
}

void ShowFullScreen(win32::HWND window, const FramePixels& frame, const win32::RECT* changed) {
    if (frame.width <= 0 || frame.height <= 0 || !win32::IsWindow(window)) return;
    Stage(window, frame, {0, 0, frame.width, frame.height}, changed, true);
}

void LeaveFullScreen(win32::HWND window) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto found = gPresentations.find(window);
        if (found == gPresentations.end() || !found->second.wantFullScreen) return;
        found->second.wantFullScreen = false;
        found->second.width = found->second.height = 0;
        found->second.staging.clear();
        found->second.pending = true;
    }
    if (OnSdlThread()) PresentPendingFrames();
}

void PresentPendingFrames() {
    if (!OnSdlThread()) return;
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto entry = gPresentations.begin(); entry != gPresentations.end();) {
        if (!win32::IsWindow(entry->first)) {
            ReleaseRenderer(entry->second);
            entry = gPresentations.erase(entry);
            continue;
        }
        if (entry->second.pending) Render(entry->first, entry->second);
        ++entry;
    }
}

std::vector<uint32_t> ReadPresentedPixels(win32::HWND window, int* width, int* height) {
    *width = *height = 0;
    if (!OnSdlThread()) return {};
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = gPresentations.find(window);
    if (found == gPresentations.end() || found->second.renderer == nullptr) return {};
    SDL_Renderer* renderer = found->second.renderer;
    // A machine renderer's output is undefined once presented: the picture is drawn
    // again (as the software renderer still holds it) and read before it goes out.
    if (found->second.machineRenderer) Draw(found->second);
    int outWidth = 0, outHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &outWidth, &outHeight) != 0 || outWidth <= 0 || outHeight <= 0) return {};
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    std::vector<uint32_t> pixels(size_t(outWidth) * size_t(outHeight));
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), outWidth * 4) != 0) return {};
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
    *width = outWidth;
    *height = outHeight;
    return pixels;
}

namespace detail {

void DropPresentation(void* sdlWindow) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& [window, presentation] : gPresentations) {
        if (presentation.sdlWindow != sdlWindow) continue;
        ReleaseRenderer(presentation);
        presentation.sdlWindow = nullptr;
        presentation.isFullScreen = false;
    }
}

void* WindowRenderer(win32::HWND window) {
    if (!OnSdlThread()) return nullptr;
    auto* sdlWindow = static_cast<SDL_Window*>(SdlWindowOf(window));
    if (sdlWindow == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    Presentation& presentation = gPresentations[window];
    FollowWindow(presentation, sdlWindow);
    if (presentation.renderer != nullptr && presentation.machineRenderer) return presentation.renderer;
    // The software renderer that showed 2D pictures gives way; the staged picture is
    // shown again whole on the new one.
    ReleaseRenderer(presentation);
    if (!MakeRenderer(presentation, sdlWindow, SDL_RENDERER_TARGETTEXTURE)) return nullptr;
    presentation.machineRenderer = true;
    presentation.width = presentation.height = 0;
    presentation.staging.clear();
    return presentation.renderer;
}

bool WindowRendererAlive(win32::HWND window, void* renderer) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = gPresentations.find(window);
    return renderer != nullptr && found != gPresentations.end() && found->second.renderer == renderer;
}

bool ShowTexture(win32::HWND window, void* renderer, void* texture, const win32::RECT& from, const win32::RECT& to,
                 bool fullScreen, int frameWidth, int frameHeight) {
    if (!OnSdlThread() || texture == nullptr) return false;
    win32::POINT origin{0, 0};
    if (!fullScreen && !win32::ClientToScreen(window, &origin)) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = gPresentations.find(window);
    if (found == gPresentations.end() || found->second.renderer != renderer) return false;
    Presentation& presentation = found->second;
    presentation.shown = static_cast<SDL_Texture*>(texture);
    presentation.shownFrom = SDL_Rect{from.left, from.top, from.right - from.left, from.bottom - from.top};
    presentation.shownTo = SDL_Rect{to.left - origin.x, to.top - origin.y, to.right - to.left, to.bottom - to.top};
    presentation.shownFullScreen = fullScreen;
    presentation.shownFrameWidth = frameWidth;
    presentation.shownFrameHeight = frameHeight;
    presentation.wantFullScreen = fullScreen;
    // The staged picture no longer matches the window: the next one is staged whole.
    presentation.width = presentation.height = 0;
    Render(window, presentation);
    return true;
}

void ForgetTexture(void* texture) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto& [window, presentation] : gPresentations) {
        if (presentation.shown == texture) presentation.shown = nullptr;
    }
}

bool SyncNextPicture(win32::HWND window) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = gPresentations.find(window);
    if (found == gPresentations.end() || !found->second.vsyncOffered) return false;
    found->second.syncNext = true;
    return true;
}

}  // namespace detail

}  // namespace platform
