// DirectDrawClipper.h - a clipper tied to a window: blits into a surface that carries it
// are cut to the window's client area, addressed in screen coordinates.
#pragma once

#include "platform/Backend.h"

#include <atomic>

#include "platform/DirectDrawInterfaces.h"

namespace win32 {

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
