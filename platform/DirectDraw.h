// DirectDraw.h - the DirectDraw object: surface creation in the display's pixel format,
// cooperative level and display mode. The display's format is the desktop's (32-bit XRGB
// unless the environment says otherwise) or that of the mode set in full screen. Direct3D
// 7 is offered when SDL can make a renderer that draws into textures.
//
// ORVO_DDRAW_FORMAT picks the desktop layout so that every pixel path can be exercised:
// "xrgb8888" (the default), "xbgr8888", "rgb565", "bgr565", "rgb555" or "rgb888".
#pragma once

#include <cstdint>

#include "platform/DirectDrawInterfaces.h"
#include "platform/DirectDrawTypes.h"

namespace win32 {

class IDirectDraw {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) = 0;
    // Nothing to do here: windows and boxes are never hidden behind a flipping display.
    virtual HRESULT FlipToGDISurface() = 0;
    // The refresh rate of SDL's display mode; 0 when SDL does not know it.
    virtual HRESULT GetMonitorFrequency(DWORD* frequency) = 0;
    // The beam position cannot be read here: always DDERR_UNSUPPORTED.
    virtual HRESULT GetScanLine(DWORD* scanLine) = 0;
    // Returns at once; SDL gives no vertical blank to wait for.
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

protected:
    virtual ~IDirectDraw() = default;
};
using LPDIRECTDRAW = IDirectDraw*;

class IDirectDraw7 {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette, void* outer) = 0;
    // Video memory of the kind asked for: total and free bytes.
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) = 0;

protected:
    virtual ~IDirectDraw7() = default;
};
using LPDIRECTDRAW7 = IDirectDraw7*;

// The exports of the "ddraw.dll" pseudo-module. The driver GUID must be null (the one
// display); DirectDrawCreateEx answers only IID_IDirectDraw7.
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, void* outer);
HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, void* outer);
using LPDIRECTDRAWCREATE = HRESULT (*)(GUID*, IDirectDraw**, void*);
using LPDIRECTDRAWCREATEEX = HRESULT (*)(GUID*, void**, REFIID, void*);

// The desktop the windowed primary surface covers.
struct DirectDrawDesktop {
    DWORD width = 1024;
    DWORD height = 768;
    DDPIXELFORMAT format{};
};

// An RGB pixel format of 16 (5-6-5 or 5-5-5), 24 or 32 bits, red high or (bgr) blue high.
DDPIXELFORMAT DirectDrawRgbFormat(DWORD bitCount, bool bgr = false, bool fiveFiveFive = false);
// The desktop as the environment describes it, or as a test set it.
DirectDrawDesktop DirectDrawGetDesktop();
// For tests and the presentation layer: later DirectDraw objects see this desktop.
void DirectDrawSetDesktop(const DirectDrawDesktop& desktop);
// Forgets a desktop set by DirectDrawSetDesktop; the environment decides again.
void DirectDrawResetDesktop();

// Test hook: later GetMonitorFrequency calls answer `result` and `frequency`.
void DirectDrawSetMonitorFrequency(HRESULT result, DWORD frequency);
// Forgets the frequency set by the hook; SDL's display mode decides again.
void DirectDrawResetMonitorFrequency();

// Test hook: makes every later call of one operation fail with `result` (DD_OK clears).
enum class DirectDrawFault { Create, CreateSurface, Lock, Direct3D };
void DirectDrawSetFault(DirectDrawFault operation, HRESULT result);
// The injected result for an operation, DD_OK when none; used by the layer itself.
HRESULT DirectDrawFaultFor(DirectDrawFault operation);

}  // namespace win32
