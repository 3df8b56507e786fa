// DirectDraw.cpp - the DirectDraw object, the desktop's pixel format and the "ddraw.dll"
// pseudo-module that hands out DirectDrawCreate and DirectDrawCreateEx.
#include "platform/DirectDraw.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <SDL2/SDL.h>

#include "platform/Direct3D.h"
#include "platform/sdl/Direct3DDevice.h"
#include "platform/Library.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/sdl/DirectDrawClipper.h"
#include "platform/sdl/DirectDrawSurface.h"
#include "platform/sdl/ScreenPresenter.h"
#include "platform/sdl/WindowSystem.h"

namespace win32 {

// Interface identifiers that QueryInterface and DirectDrawCreateEx compare against field by field;
// a caller's IID must match one exactly to be served.
const IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDrawSurface7 = {0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirect3D7 = {0xF5049E77, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
const IID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

namespace {

// Surfaces are capped so that a wild size fails cleanly instead of exhausting memory.
constexpr DWORD MAX_SURFACE_SIDE = 16384;

// Injected results, one per operation: DD_OK means the operation runs normally, and any other
// value is returned in its place. They are set through DirectDrawSetFault and read through
// DirectDrawFaultFor.
std::atomic<HRESULT> gCreateFault{DD_OK};
std::atomic<HRESULT> gCreateSurfaceFault{DD_OK};
std::atomic<HRESULT> gLockFault{DD_OK};
std::atomic<HRESULT> gDirect3DFault{DD_OK};
// Gives each DirectDraw object a distinct owner id. Its surfaces carry the id, so the one-primary
// rule and the primary-window lookup apply per object rather than per process.
std::atomic<uint64_t> gNextOwnerId{1};

// An injected monitor frequency. `set` is stored last by DirectDrawSetMonitorFrequency, so a
// reader that sees it true also sees the result and frequency stored before it.
struct MonitorFrequencyOverride {
    std::atomic<bool> set{false};
    std::atomic<HRESULT> result{DD_OK};
    std::atomic<DWORD> frequency{0};
};
MonitorFrequencyOverride gMonitorFrequency;

// Prefers the injected value. Otherwise it asks SDL about display 0's desktop mode. A refresh rate
// SDL does not know (0 or negative) is reported as 0 with DD_OK rather than as a failure.
HRESULT MonitorFrequency(DWORD* frequency) {
    if (gMonitorFrequency.set.load()) {
        *frequency = gMonitorFrequency.frequency.load();
        return gMonitorFrequency.result.load();
    }
    // SDL is asked on its own thread only.
    if (!platform::detail::VideoStarted() || !platform::detail::IsMainThread()) return DDERR_UNSUPPORTED;
    // A zeroed mode keeps refresh_rate at 0 if SDL fills nothing in.
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return DDERR_UNSUPPORTED;
    *frequency = mode.refresh_rate > 0 ? DWORD(mode.refresh_rate) : 0;
    return DD_OK;
}

// Replaces the measured desktop for every DirectDraw object created while set. The mutex guards
// the optional against concurrent set, reset and read.
struct DesktopOverride {
    std::mutex mutex;
    std::optional<DirectDrawDesktop> desktop;
};

// A function-local static, so the mutex exists before any global constructor or caller can reach
// it.
DesktopOverride& Override() {
    static DesktopOverride instance;
    return instance;
}

// Maps ORVO_DDRAW_FORMAT to a desktop pixel format. An unset or unknown value gives 32-bit RGB, so
// "xbgr8888" differs from the default only by having red and blue swapped.
DDPIXELFORMAT FormatFromEnvironment() {
    const char* name = std::getenv("ORVO_DDRAW_FORMAT");
    const std::string wanted = name != nullptr ? name : "";
    if (wanted == "xbgr8888") return DirectDrawRgbFormat(32, true);
    if (wanted == "rgb565") return DirectDrawRgbFormat(16);
    if (wanted == "bgr565") return DirectDrawRgbFormat(16, true);
    if (wanted == "rgb555") return DirectDrawRgbFormat(16, false, true);
    if (wanted == "rgb888") return DirectDrawRgbFormat(24);
    return DirectDrawRgbFormat(32);
}

// True when blue occupies the higher bits. For example, xbgr8888 has R=0xFF and B=0xFF0000, so
// this gives true.
bool IsBgr(const DDPIXELFORMAT& format) { return format.dwBBitMask > format.dwRBitMask; }
// Only a 16-bit format whose green mask is 0x3E0 counts as 5-5-5; 5-6-5 has green at 0x7E0.
bool IsFiveFiveFive(const DDPIXELFORMAT& format) { return format.dwRGBBitCount == 16 && format.dwGBitMask == 0x3E0; }

// Surfaces can only be RGB with 2, 3 or 4 bytes per pixel, which is what the surface code's pixel
// readers and writers handle.
bool UsableFormat(const DDPIXELFORMAT& format) {
    const DWORD bits = format.dwRGBBitCount;
    return (format.dwFlags & DDPF_RGB) != 0 && (bits == 16 || bits == 24 || bits == 32);
}

// The object behind both interface versions. Display mode state is its own.
class DirectDrawObject final : public IDirectDraw, public IDirectDraw7 {
public:
    // The desktop is captured once here. A later DirectDrawSetDesktop or screen change does not
    // reach an existing object.
    DirectDrawObject() : mOwnerId(gNextOwnerId++), mDesktop(DirectDrawGetDesktop()) {}

    // The static_casts matter: with two interface bases, each base pointer is a different address.
    // Asking for Direct3D does not return this object. It returns a new, separately counted
    // Direct3D object, so this object is not AddRef'd on that path.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return DDERR_INVALIDPARAMS;
        *object = nullptr;
        if (iid == IID_IDirectDraw) {
            *object = static_cast<IDirectDraw*>(this);
        } else if (iid == IID_IDirectDraw7) {
            *object = static_cast<IDirectDraw7*>(this);
        } else if (iid == IID_IDirect3D7) {
            // Direct3D draws through SDL's renderer; without one there is none to offer.
            const HRESULT fault = DirectDrawFaultFor(DirectDrawFault::Direct3D);
            // An injected Direct3D fault is returned before any renderer is touched.
            if (fault != DD_OK) return fault;
            IDirect3D7* direct3D = CreateDirect3D();
            if (direct3D == nullptr) return E_NOINTERFACE;
            *object = direct3D;
            return DD_OK;
        } else {
            return E_NOINTERFACE;
        }
        // Reached only for the two DirectDraw interfaces; the caller owns the added reference.
        AddRef();
        return DD_OK;
    }

    // Objects start with one reference, owned by whoever created them.
    ULONG AddRef() override { return ++mRefCount; }

    // The object deletes itself when the count reaches zero; the returned count must not be used
    // to touch it afterwards.
    ULONG Release() override {
        const ULONG count = --mRefCount;
        if (count == 0) delete this;
        return count;
    }

    // dwSize must equal this descriptor's size exactly, which keeps the old and new descriptor
    // layouts from being confused. *surface is written even on failure, as null.
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void*) override {
        if (desc == nullptr || surface == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
        DirectDrawSurface* made = nullptr;
        const HRESULT result = Make(desc->dwFlags, desc->dwWidth, desc->dwHeight, desc->ddsCaps.dwCaps,
                                    desc->dwBackBufferCount, desc->ddpfPixelFormat, &made);
        *surface = made;
        return result;
    }

    // Same path as the older descriptor: only the shared fields are read, so the two versions make
    // identical surfaces.
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void*) override {
        if (desc == nullptr || surface == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
            return DDERR_INVALIDPARAMS;
        }
        DirectDrawSurface* made = nullptr;
        const HRESULT result = Make(desc->dwFlags, desc->dwWidth, desc->dwHeight, desc->ddsCaps.dwCaps,
                                    desc->dwBackBufferCount, desc->ddpfPixelFormat, &made);
        *surface = made;
        return result;
    }

    // Full screen is left only on a change from full-screen to windowed, and it is left on the
    // previously stored window, before mWindow is replaced. The flags are stored without
    // validation and govern SetDisplayMode and MakePrimary.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        const bool wasFullScreen = (mLevel & DDSCL_FULLSCREEN) != 0;
        if (wasFullScreen && (flags & DDSCL_FULLSCREEN) == 0 && mWindow != nullptr) platform::LeaveFullScreen(mWindow);
        mLevel = flags;
        mWindow = window;
        return DD_OK;
    }

    // Aggregation is refused. The new clipper carries one reference that passes to the caller.
    HRESULT CreateClipper(DWORD, IDirectDrawClipper** clipper, void* outer) override {
        if (clipper == nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
        *clipper = new DirectDrawClipper();
        return DD_OK;
    }

    // Nothing is ever flipped away from a GDI view here, so this succeeds without effect.
    HRESULT FlipToGDISurface() override { return DD_OK; }

    // The null check comes first, so MonitorFrequency can always write through the pointer.
    HRESULT GetMonitorFrequency(DWORD* frequency) override {
        if (frequency == nullptr) return DDERR_INVALIDPARAMS;
        return MonitorFrequency(frequency);
    }

    // The null check runs first, so a bad pointer gives DDERR_INVALIDPARAMS rather than
    // DDERR_UNSUPPORTED.
    HRESULT GetScanLine(DWORD* scanLine) override {
        if (scanLine == nullptr) return DDERR_INVALIDPARAMS;
        return DDERR_UNSUPPORTED;
    }

    // No beam can be watched here; where the window's renderer presents in step with the
    // display, the next picture goes out at the blank instead of this call waiting for it.
    HRESULT WaitForVerticalBlank(DWORD, HANDLE) override {
        // Without a cooperative window there is nothing to sync, and the call still succeeds.
        if (mWindow != nullptr) platform::detail::SyncNextPicture(mWindow);
        return DD_OK;
    }

    // Exclusive mode is required. The size is limited to the same 1..16384 range as surfaces. The
    // mode's format keeps the desktop's own format when the depth matches; otherwise it keeps the
    // desktop's channel order and 5-5-5 layout at the new depth. For example, on an xbgr8888
    // desktop, asking for 16 bits gives DirectDrawRgbFormat(16, true, false): R=0x1F, G=0x7E0,
    // B=0xF800.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override {
        if ((mLevel & DDSCL_EXCLUSIVE) == 0) return DDERR_NOEXCLUSIVEMODE;
        if (width == 0 || height == 0 || width > MAX_SURFACE_SIDE || height > MAX_SURFACE_SIDE) {
            return DDERR_INVALIDMODE;
        }
        if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return DDERR_INVALIDMODE;
        const DDPIXELFORMAT& desktop = mDesktop.format;
        // The exclusive window covers the display, as the system places it.
        if (mWindow != nullptr) MoveWindow(mWindow, 0, 0, int(width), int(height), FALSE);
        // Only surfaces created after this call see the new mode. Existing surfaces keep their
        // size and format.
        mMode = DirectDrawDesktop{width, height, bitsPerPixel == desktop.dwRGBBitCount
                                                     ? desktop
                                                     : DirectDrawRgbFormat(bitsPerPixel, IsBgr(desktop),
                                                                           IsFiveFiveFive(desktop))};
        return DD_OK;
    }

    // The refresh-rate and flag arguments are ignored.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD) override {
        return SetDisplayMode(width, height, bitsPerPixel);
    }

    // Returns Display() to the desktop captured at construction. The window is not moved back.
    HRESULT RestoreDisplayMode() override {
        mMode.reset();
        return DD_OK;
    }

    // Palette textures are not offered, so no palette is ever needed.
    HRESULT CreatePalette(DWORD, PALETTEENTRY*, IDirectDrawPalette** palette, void*) override {
        // *palette is cleared so the caller never sees a stale pointer.
        if (palette != nullptr) *palette = nullptr;
        return DDERR_UNSUPPORTED;
    }

    // The renderer's own memory as its driver reports it; SDL's software renderer, or no
    // renderer at all, has none.
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override {
        // The clamp keeps more than 4 GiB from wrapping. For example, 6 GiB is reported as
        // 0xFFFFFFFF. Total and free are the same figure, and a null output pointer is skipped.
        if (caps == nullptr) return DDERR_INVALIDPARAMS;
        const RendererIdentity* identity = GetRendererIdentity();
        const uint64_t bytes = identity != nullptr ? identity->videoMemory : 0;
        const DWORD reported = DWORD(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
        if (total != nullptr) *total = reported;
        if (free != nullptr) *free = reported;
        return DD_OK;
    }

    // The structure is zeroed first, so fields this call does not set read as zero. snprintf
    // truncates long names to the field and always terminates them.
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD) override {
        if (identifier == nullptr) return DDERR_INVALIDPARAMS;
        *identifier = DDDEVICEIDENTIFIER2{};
        const RendererIdentity* identity = GetRendererIdentity();
        const char* description =
            identity != nullptr && identity->available ? identity->description.c_str() : "No renderer";
        std::snprintf(identifier->szDescription, sizeof(identifier->szDescription), "%s", description);
        // The driver file and identifier are copied even when the renderer is not available, so
        // they can be filled while the description says "No renderer".
        if (identity != nullptr) {
            std::snprintf(identifier->szDriver, sizeof(identifier->szDriver), "%s", identity->driverFile.c_str());
        }
        if (identity != nullptr) identifier->guidDeviceIdentifier = identity->identifier;
        return DD_OK;
    }

private:
    ~DirectDrawObject() override = default;

    // The mode set by SetDisplayMode wins; otherwise the desktop captured at construction is used.
    const DirectDrawDesktop& Display() const { return mMode ? *mMode : mDesktop; }

    // Checks run in this order: injected fault, then primary routing, then size flags, zero size
    // and the size cap. An oversize request reports out of memory, not a bad parameter. The format
    // comes from the descriptor only when DDSD_PIXELFORMAT is set; otherwise the current display
    // format is used.
    HRESULT Make(DWORD flags, DWORD width, DWORD height, DWORD caps, DWORD backBuffers, const DDPIXELFORMAT& format,
                 DirectDrawSurface** out) {
        const HRESULT fault = DirectDrawFaultFor(DirectDrawFault::CreateSurface);
        if (fault != DD_OK) return fault;
        if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) return MakePrimary(flags, caps, backBuffers, out);

        if ((flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        if (width == 0 || height == 0) return DDERR_INVALIDPARAMS;
        if (width > MAX_SURFACE_SIDE || height > MAX_SURFACE_SIDE) return DDERR_OUTOFMEMORY;
        // Every surface here is memory the process can lock, so one asked for in video
        // memory is given as a real display would give it and reports that memory; the
        // others report system memory.
        SurfaceRequest request;
        request.width = width;
        request.height = height;
        request.caps = (caps & DDSCAPS_VIDEOMEMORY) != 0 ? caps : caps | DDSCAPS_SYSTEMMEMORY;
        request.format = (flags & DDSD_PIXELFORMAT) != 0 ? format : Display().format;
        if (!UsableFormat(request.format)) return DDERR_INVALIDPIXELFORMAT;
        request.ownerId = mOwnerId;
        *out = DirectDrawSurface::Create(request);
        return *out != nullptr ? DD_OK : DDERR_OUTOFMEMORY;
    }

    // A primary takes its size and format from Display(), so a descriptor that states them is
    // rejected. Flipping needs DDSCAPS_COMPLEX, a back-buffer count and exactly one back buffer.
    // At most one primary may exist per object at a time.
    HRESULT MakePrimary(DWORD flags, DWORD caps, DWORD backBuffers, DirectDrawSurface** out) {
        if ((flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0) return DDERR_INVALIDPARAMS;
        const bool flipping = (caps & DDSCAPS_FLIP) != 0;
        if (flipping && ((caps & DDSCAPS_COMPLEX) == 0 || (flags & DDSD_BACKBUFFERCOUNT) == 0 || backBuffers != 1)) {
            return DDERR_INVALIDCAPS;
        }
        // Checked through the live-surface registry by owner id, so a primary held by another
        // DirectDraw object does not block this one.
        if (DirectDrawPrimaryExists(mOwnerId)) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        SurfaceRequest request;
        request.width = Display().width;
        request.height = Display().height;
        request.format = Display().format;
        request.ownerId = mOwnerId;
        request.caps = caps | (flipping ? DDSCAPS_FRONTBUFFER : 0);
        DirectDrawSurface* front = DirectDrawSurface::Create(request);
        if (front == nullptr) return DDERR_OUTOFMEMORY;
        if (flipping) {
            SurfaceRequest backSpec = request;
            // The back buffer drops DDSCAPS_PRIMARYSURFACE, so it neither counts as this object's
            // primary nor presents itself when written.
            backSpec.caps = (caps & ~DDSCAPS_PRIMARYSURFACE) | DDSCAPS_BACKBUFFER;
            DirectDrawSurface* back = DirectDrawSurface::Create(backSpec);
            if (back == nullptr) {
                // If the back buffer cannot be made, the front is released so that no half-built
                // chain is left behind.
                platform::ReleaseInto(front);
                return DDERR_OUTOFMEMORY;
            }
            // The back buffer's creation reference passes to the front here. The caller reaches it
            // through GetAttachedSurface.
            front->AttachBackBuffer(back);
        }
        // The primary is what the cooperative window shows: the desktop under its client
        // area, or in full screen the whole display mode.
        front->SetPresentWindow(mWindow, (mLevel & DDSCL_FULLSCREEN) != 0);
        *out = front;
        return DD_OK;
    }

    // Atomic so references can be taken and dropped on different threads. The display-mode and
    // cooperative-level fields below are not atomic.
    std::atomic<ULONG> mRefCount{1};
    uint64_t mOwnerId;
    DirectDrawDesktop mDesktop;
    std::optional<DirectDrawDesktop> mMode;
    DWORD mLevel = 0;
    HWND mWindow = nullptr;
};

}  // namespace

// Masks go from the high channel to the low channel, and bgr swaps red and blue. 16 bits gives
// 5-6-5 (R=0xF800, G=0x07E0, B=0x001F), or 5-5-5 (R=0x7C00, G=0x03E0) with fiveFiveFive. Any other
// depth uses 8-bit masks, so 32 bits leaves the top byte unused.
DDPIXELFORMAT DirectDrawRgbFormat(DWORD bitCount, bool bgr, bool fiveFiveFive) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = bitCount;
    DWORD high = 0xFF0000, middle = 0xFF00, low = 0xFF;
    if (bitCount == 16) {
        high = fiveFiveFive ? 0x7C00 : 0xF800;
        middle = fiveFiveFive ? 0x03E0 : 0x07E0;
        low = 0x001F;
    }
    format.dwRBitMask = bgr ? low : high;
    format.dwGBitMask = middle;
    format.dwBBitMask = bgr ? high : low;
    return format;
}

// An injected desktop wins. Otherwise the screen size is used only when both sides are in
// 1..16384; out-of-range metrics leave DirectDrawDesktop's own default size.
DirectDrawDesktop DirectDrawGetDesktop() {
    std::lock_guard<std::mutex> lock(Override().mutex);
    if (Override().desktop) return *Override().desktop;
    DirectDrawDesktop desktop;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (width > 0 && height > 0 && DWORD(width) <= MAX_SURFACE_SIDE && DWORD(height) <= MAX_SURFACE_SIDE) {
        desktop.width = DWORD(width);
        desktop.height = DWORD(height);
    }
    desktop.format = FormatFromEnvironment();
    return desktop;
}

// Only DirectDraw objects created after this call pick up the injected desktop.
void DirectDrawSetDesktop(const DirectDrawDesktop& desktop) {
    std::lock_guard<std::mutex> lock(Override().mutex);
    Override().desktop = desktop;
}

void DirectDrawResetDesktop() {
    std::lock_guard<std::mutex> lock(Override().mutex);
    Override().desktop.reset();
}

// Each operation has its own atomic, so injecting one fault leaves the others untouched. Storing
// DD_OK clears it.
void DirectDrawSetFault(DirectDrawFault operation, HRESULT result) {
    switch (operation) {
    case DirectDrawFault::Create: gCreateFault.store(result); break;
    case DirectDrawFault::CreateSurface: gCreateSurfaceFault.store(result); break;
    case DirectDrawFault::Lock: gLockFault.store(result); break;
    case DirectDrawFault::Direct3D: gDirect3DFault.store(result); break;
    }
}

// `set` is stored last, after the values it guards.
void DirectDrawSetMonitorFrequency(HRESULT result, DWORD frequency) {
    gMonitorFrequency.result.store(result);
    gMonitorFrequency.frequency.store(frequency);
    gMonitorFrequency.set.store(true);
}

// Only the flag is cleared. The stale values are ignored until the next set.
void DirectDrawResetMonitorFrequency() { gMonitorFrequency.set.store(false); }

// An enum value not handled here reads as DD_OK, meaning no injected fault.
HRESULT DirectDrawFaultFor(DirectDrawFault operation) {
    switch (operation) {
    case DirectDrawFault::Create: return gCreateFault.load();
    case DirectDrawFault::CreateSurface: return gCreateSurfaceFault.load();
    case DirectDrawFault::Lock: return gLockFault.load();
    case DirectDrawFault::Direct3D: return gDirect3DFault.load();
    }
    return DD_OK;
}

// *directDraw is cleared before any other check, so every failure leaves the caller with null.
// Only the default driver (a null GUID) is accepted, and aggregation is refused.
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, void* outer) {
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (driver != nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
    const HRESULT fault = gCreateFault.load();
    if (fault != DD_OK) return fault;
    *directDraw = new DirectDrawObject();
    return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, void* outer) {
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    // Only IDirectDraw7 can be requested this way.
    if (driver != nullptr || outer != nullptr || !(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    const HRESULT fault = gCreateFault.load();
    if (fault != DD_OK) return fault;
    *directDraw = static_cast<IDirectDraw7*>(new DirectDrawObject());
    return DD_OK;
}

namespace {

// Libraries are loaded by name; this makes "ddraw.dll" one of them.
const ModuleRegistration gDirectDrawModule("ddraw.dll",
                                           {{"DirectDrawCreate", ToFarProc(&DirectDrawCreate)},
                                            {"DirectDrawCreateEx", ToFarProc(&DirectDrawCreateEx)}});

}  // namespace

}  // namespace win32
