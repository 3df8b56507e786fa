// DirectDrawClipper.h - a clipper tied to a window: blits into a surface that carries it
// are cut to the window's client area, addressed in screen coordinates.
#pragma once

#include <atomic>

#include "platform/DirectDrawTypes.h"

namespace win32 {

class IDirectDrawClipper {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetHWnd(HWND* window) = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;

protected:
    virtual ~IDirectDrawClipper() = default;
};
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

class DirectDrawClipper final : public IDirectDrawClipper {
public:
    DirectDrawClipper() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetHWnd(HWND* window) override;
    // Only windows that exist are accepted.
    HRESULT SetHWnd(DWORD flags, HWND window) override;

private:
    ~DirectDrawClipper() override = default;

    std::atomic<ULONG> mRefCount{1};
    std::atomic<HWND> mWindow{nullptr};
};

// The window's client area in screen coordinates; false when the clipper has no window
// or the window is gone.
bool ClipperClientRect(IDirectDrawClipper* clipper, RECT* rect);

}  // namespace win32
