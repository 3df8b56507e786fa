// DirectDrawClipper.cpp - the window clipper and the client rectangle it stands for.
#include "platform/sdl/DirectDrawClipper.h"

#include "platform/Window.h"

namespace win32 {

// The only identifier this clipper answers to in QueryInterface.
const IID IID_IDirectDrawClipper = {0x6C14DB85, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// A successful query adds a reference that the caller must release.
HRESULT DirectDrawClipper::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (!(iid == IID_IDirectDrawClipper)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDirectDrawClipper*>(this);
    return DD_OK;
}

ULONG DirectDrawClipper::AddRef() { return ++mRefCount; }

// The clipper deletes itself at zero.
ULONG DirectDrawClipper::Release() {
    const ULONG count = --mRefCount;
    if (count == 0) delete this;
    return count;
}

HRESULT DirectDrawClipper::GetHWnd(HWND* window) {
    if (window == nullptr) return DDERR_INVALIDPARAMS;
    *window = mWindow.load();
    return DD_OK;
}

// A null window detaches the clipper. The flags are ignored.
HRESULT DirectDrawClipper::SetHWnd(DWORD, HWND window) {
    if (window != nullptr && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    mWindow.store(window);
    return DD_OK;
}

// Converts the client origin to screen space and keeps the client size. For example, a 640x480
// client at screen (100,50) gives {100,50,740,530}.
bool ClipperClientRect(IDirectDrawClipper* clipper, RECT* rect) {
    HWND window = nullptr;
    if (clipper == nullptr || clipper->GetHWnd(&window) != DD_OK || window == nullptr) return false;
    RECT client{};
    if (!GetClientRect(window, &client)) return false;
    POINT origin{0, 0};
    if (!ClientToScreen(window, &origin)) return false;
    *rect = {origin.x, origin.y, origin.x + (client.right - client.left), origin.y + (client.bottom - client.top)};
    return true;
}

}  // namespace win32
