// DirectDrawSurface.h - DirectDraw surfaces: reference-counted pixel memory with a lock,
// blits (colour fill, source colour key, nearest-pixel stretch), a flip chain of one back
// buffer and the lost state. Every surface lives in ordinary heap memory.
#pragma once

#include "platform/Backend.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ComRef.h"
#include "platform/DirectDrawInterfaces.h"
#include "platform/sdl/DirectDrawClipper.h"

namespace win32 {

// What a new surface is made of; the DirectDraw object fills it from a description.
struct SurfaceRequest {
    DWORD width = 0;
    DWORD height = 0;
    DWORD caps = 0;
    DDPIXELFORMAT format{};
    uint64_t ownerId = 0;  // the DirectDraw object that made it
};

class DirectDrawSurface;

// What holds a surface's newest pixels away from its memory: a Direct3D device keeps its
// render target's pictures on the renderer. The surface asks it before its memory is
// read or written, and lets it carry out copies into the surface and onto the screen.
class SurfaceHolder {
public:
    // Brings the newest pixels into the surface's memory (nothing when it has them).
    virtual void WriteBack(DirectDrawSurface& surface) = 0;
    // Copies `from` of `source` to `to` of the surface where its pixels are held, the
    // source's colour key skipped when asked; false leaves the copy to the memory.
    virtual bool BltInto(DirectDrawSurface& surface, DirectDrawSurface& source, const RECT& from, const RECT& to,
                         bool useKey) = 0;
    // Shows `from` of the surface in the window at `to` (screen coordinates; in full
    // screen those of a frame of frameWidth x frameHeight); false when it cannot.
    virtual bool ShowIn(DirectDrawSurface& surface, HWND window, const RECT& from, const RECT& to, bool fullScreen,
                        int frameWidth, int frameHeight) = 0;

protected:
    ~SurfaceHolder() = default;
};

// The one surface object behind both interface versions.
class DirectDrawSurface final : public IDirectDrawSurface, public IDirectDrawSurface7 {
public:
    // Null when the pixel memory cannot be had.
    static DirectDrawSurface* Create(const SurfaceRequest& request);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** attached) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT Restore() override;
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT Unlock(LPVOID surfaceData) override;
    HRESULT Unlock(RECT* rect) override;

    // Makes `back` the back buffer of this front buffer; this surface keeps one reference.
    void AttachBackBuffer(DirectDrawSurface* back);
    void MarkLost() { mLost = true; }
    // A primary surface shows its pictures in this window (the clipper's window, when it
    // has one, in a window); full screen scales the whole surface to the desktop.
    void SetPresentWindow(HWND window, bool fullScreen);
    // The window a primary surface shows its pictures in (null for any other surface).
    HWND PresentWindow() const;
    const SurfaceRequest& Request() const { return mRequest; }
    LONG Pitch() const { return mPitch; }
    // The first byte of the pixel memory; for readers that hold the surface's lock or own it.
    uint8_t* Pixels() { return mPixels.get(); }
    // Raised by every change of the pixels through a lock, a blit or a context, so that a
    // copy kept on the Direct3D renderer knows when it is stale.
    uint64_t Generation() const { return mGeneration.load(); }
    // The source colour key, when one is set.
    bool SourceKey(DDCOLORKEY* key) const {
        if (mHasSourceKey) *key = mSourceKey;
        return mHasSourceKey;
    }
    // The holder of the surface's newest pixels; null (the memory holds them) by default.
    void SetHolder(SurfaceHolder* holder) { mHolder = holder; }
    SurfaceHolder* Holder() const { return mHolder; }

private:
    explicit DirectDrawSurface(const SurfaceRequest& request);
    ~DirectDrawSurface() override;

    template <typename Desc>
    void Describe(Desc* desc, uint8_t* surface) const;
    template <typename Desc>
    HRESULT LockInto(RECT* rect, Desc* desc);
    // Copies source pixels from a rectangle into one of this surface, stretching by the
    // nearest pixel and skipping the source's colour key when asked.
    void CopyRect(const DirectDrawSurface& source, const RECT& from, const RECT& to, bool useKey);
    void FillRect(const RECT& to, DWORD color);
    bool ValidRect(const RECT& rect) const;
    // Cuts the destination (and the source with it) to the clipper's window; false when
    // nothing is left to draw.
    bool ClipToWindow(RECT& to, RECT* from, const RECT* sourceSize) const;
    // Hands the changed part (null: all) of a primary surface to the window showing it.
    void Present(const RECT* changed);
    // A copy from a surface whose pixels a holder keeps, carried out by the holder: onto
    // the screen for a primary, into this surface when it has the same holder's pixels.
    bool HolderBlt(DirectDrawSurface& source, const RECT& from, const RECT& to, bool useKey);
    RECT WholeRect() const;

    SurfaceRequest mRequest;
    LONG mPitch = 0;
    int mBytesPerPixel = 0;
    std::unique_ptr<uint8_t[]> mPixels;
    std::atomic<ULONG> mRefCount{1};
    std::atomic<uint64_t> mGeneration{0};
    bool mLocked = false;
    bool mReadOnlyLock = false;  // a reader's lock changes nothing to show
    bool mLost = false;
    bool mHasSourceKey = false;
    DDCOLORKEY mSourceKey{};
    platform::ComRef<DirectDrawSurface> mBackBuffer;  // front buffers only
    platform::ComRef<IDirectDrawClipper> mClipper;
    HWND mPresentWindow = nullptr;
    bool mPresentFullScreen = false;
    HDC mDC = nullptr;  // handed out by GetDC, until ReleaseDC
    SurfaceHolder* mHolder = nullptr;
    // A back buffer's copy from a surface whose holder keeps the frame, put off until the
    // flip shows the frame from the holder, or until the back buffer's memory is used.
    struct PendingCopy {
        platform::ComRef<DirectDrawSurface> source;
        RECT from{};
        RECT to{};
    };
    PendingCopy mPending;
    DirectDrawSurface* mFrontBuffer = nullptr;  // a back buffer's front, which holds it
    // Carries a put-off copy out in memory.
    void SettlePending();
    // The flip of a frame whose copy was put off: shown by its holder; false when it
    // cannot be (the copy is then carried out in memory).
    bool ShowPending();
};

// Whether a primary surface made by the given DirectDraw object is still alive.
bool DirectDrawPrimaryExists(uint64_t ownerId);
// The window that primary shows its pictures in; null without one.
HWND DirectDrawPrimaryWindow(uint64_t ownerId);

// Test hook: every surface alive now is lost, as after a display mode change.
void DirectDrawLoseSurfaces();

}  // namespace win32
