// DirectDrawSurface.cpp - surfaces over heap memory: lock, blits, flip, colour key, loss.
#include "platform/sdl/DirectDrawSurface.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "platform/DirectDraw.h"
#include "platform/Gdi.h"
#include "platform/sdl/ScreenPresenter.h"

namespace win32 {

namespace {

// Rows start on 16-byte boundaries, as display drivers lay them out, so the pitch is
// often more than width times the pixel size.
constexpr LONG ROW_ALIGNMENT = 16;

// Every constructed surface is registered here until its destructor runs. The primary lookups and
// DirectDrawLoseSurfaces scan the set under its mutex.
struct LiveSurfaces {
    std::mutex mutex;
    std::set<DirectDrawSurface*> surfaces;
};

// A function-local static, so the registry is built on first use.
LiveSurfaces& Live() {
    static LiveSurfaces live;
    return live;
}

// Reads are little-endian. memcpy avoids unaligned loads, because 2- and 4-byte pixels may sit at
// any row offset. Any size other than 2 or 3 reads 4 bytes.
uint32_t ReadPixel(const uint8_t* at, int bytes) {
    switch (bytes) {
    case 2: {
        uint16_t value;
        std::memcpy(&value, at, 2);
        return value;
    }
    case 3:
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
    default: {
        uint32_t value;
        std::memcpy(&value, at, 4);
        return value;
    }
    }
}

// The value is truncated to the pixel width, so excess high bits of a fill colour are dropped.
void WritePixel(uint8_t* at, int bytes, uint32_t value) {
    switch (bytes) {
    case 2: {
        const uint16_t narrow = uint16_t(value);
        std::memcpy(at, &narrow, 2);
        break;
    }
    case 3:
        at[0] = uint8_t(value);
        at[1] = uint8_t(value >> 8);
        at[2] = uint8_t(value >> 16);
        break;
    default:
        std::memcpy(at, &value, 4);
        break;
    }
}

// Gives 0xFFFF for 2 bytes and 0xFFFFFF for 3. The 4-byte case avoids shifting by 32, which is
// undefined.
uint32_t PixelMask(int bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

LONG RectWidth(const RECT& rect) { return rect.right - rect.left; }
LONG RectHeight(const RECT& rect) { return rect.bottom - rect.top; }

}  // namespace

// Allocation failure in the constructor leaves mPixels empty. The single reference is then
// released, which deletes the surface and unregisters it.
DirectDrawSurface* DirectDrawSurface::Create(const SurfaceRequest& request) {
    auto* surface = new (std::nothrow) DirectDrawSurface(request);
    if (surface == nullptr) return nullptr;
    if (!surface->mPixels) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// The pitch rounds each row up to 16 bytes. For example, 100 pixels at 3 bytes is 300 bytes, so
// the pitch is 304. A zero total still allocates 1 byte, so only a failed allocation leaves
// mPixels empty. The () zero-fills the pixels.
DirectDrawSurface::DirectDrawSurface(const SurfaceRequest& request) : mRequest(request) {
    mBytesPerPixel = int(request.format.dwRGBBitCount / 8);
    const int64_t rowBytes = int64_t(request.width) * mBytesPerPixel;
    mPitch = LONG((rowBytes + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT);
    const size_t total = size_t(mPitch) * request.height;
    mPixels.reset(new (std::nothrow) uint8_t[total == 0 ? 1 : total]());
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().surfaces.insert(this);
}

DirectDrawSurface::~DirectDrawSurface() {
    // A back buffer kept alive by other references must not keep pointing at this freed front.
    if (mBackBuffer) mBackBuffer->mFrontBuffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(Live().mutex);
        Live().surfaces.erase(this);
    }
    // A DC that was never released is deleted here with the surface.
    if (mDC != nullptr) DeleteDC(mDC);
}

// No surface here is palettized, so there is nothing a palette could be attached to.
HRESULT DirectDrawSurface::SetPalette(IDirectDrawPalette*) { return DDERR_UNSUPPORTED; }

// Both interface versions map to the same surface; the casts pick each base's own address.
HRESULT DirectDrawSurface::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (iid == IID_IDirectDrawSurface) {
        *object = static_cast<IDirectDrawSurface*>(this);
    } else if (iid == IID_IDirectDrawSurface7) {
        *object = static_cast<IDirectDrawSurface7*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return DD_OK;
}

ULONG DirectDrawSurface::AddRef() { return ++mRefCount; }

ULONG DirectDrawSurface::Release() {
    const ULONG count = --mRefCount;
    if (count == 0) delete this;
    return count;
}

// The front's pointer to the back owns a reference; the back's pointer to the front does not, and
// the front's destructor clears it.
void DirectDrawSurface::AttachBackBuffer(DirectDrawSurface* back) {
    if (back != nullptr) back->mFrontBuffer = this;
    mBackBuffer.Reset(back);
}

RECT DirectDrawSurface::WholeRect() const { return RECT{0, 0, LONG(mRequest.width), LONG(mRequest.height)}; }

// Rectangles are half-open and must be non-empty and lie within the surface. For example,
// {0,0,640,480} is valid on a 640x480 surface, while {0,0,641,480} is not.
bool DirectDrawSurface::ValidRect(const RECT& rect) const {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= LONG(mRequest.width) && rect.bottom <= LONG(mRequest.height);
}

// The caller's dwSize is left as it was. lpSurface is flagged only when a pixel pointer is given,
// which happens only when locking.
template <typename Desc>
void DirectDrawSurface::Describe(Desc* desc, uint8_t* surface) const {
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwHeight = mRequest.height;
    desc->dwWidth = mRequest.width;
    desc->lPitch = mPitch;
    desc->dwBackBufferCount = mBackBuffer ? 1 : 0;
    desc->lpSurface = surface;
    if (surface != nullptr) desc->dwFlags |= DDSD_LPSURFACE;
    desc->ddckCKSrcBlt = mSourceKey;
    if (mHasSourceKey) desc->dwFlags |= DDSD_CKSRCBLT;
    desc->ddpfPixelFormat = mRequest.format;
    desc->ddsCaps.dwCaps = mRequest.caps;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    Describe(desc, nullptr);
    return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    Describe(desc, nullptr);
    return DD_OK;
}

HRESULT DirectDrawSurface::IsLost() { return mLost ? DDERR_SURFACELOST : DD_OK; }

// Restore clears only the lost flag. The pixel memory was never dropped, so it comes back as it
// was.
HRESULT DirectDrawSurface::Restore() {
    mLost = false;
    return DD_OK;
}

// Checks run in this order: descriptor size, loss, an existing lock, the rectangle, then the
// injected fault. A renderer-held copy is written back and any deferred blit is settled before the
// pointer is handed out, so the caller reads current pixels. The pointer is offset to the
// rectangle: at (10,5) with a pitch of 2560 and 4 bytes per pixel, that is 5*2560+40 = 12840.
template <typename Desc>
HRESULT DirectDrawSurface::LockInto(RECT* rect, Desc* desc) {
    if (desc == nullptr || desc->dwSize != sizeof(Desc)) return DDERR_INVALIDPARAMS;
    if (mLost) return DDERR_SURFACELOST;
    if (mLocked) return DDERR_SURFACEBUSY;
    const RECT area = rect != nullptr ? *rect : WholeRect();
    if (!ValidRect(area)) return DDERR_INVALIDRECT;
    const HRESULT fault = DirectDrawFaultFor(DirectDrawFault::Lock);
    if (fault != DD_OK) return fault;
    if (mHolder != nullptr) mHolder->WriteBack(*this);
    SettlePending();
    mLocked = true;
    Describe(desc, mPixels.get() + size_t(area.top) * size_t(mPitch) + size_t(area.left) * mBytesPerPixel);
    return DD_OK;
}

HRESULT DirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE) {
    const HRESULT locked = LockInto(rect, desc);
    // Recorded only after a successful lock, so the following Unlock knows whether the memory may
    // have changed.
    if (locked == DD_OK) mReadOnlyLock = (flags & DDLOCK_READONLY) != 0;
    return locked;
}

HRESULT DirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE) {
    const HRESULT locked = LockInto(rect, desc);
    if (locked == DD_OK) mReadOnlyLock = (flags & DDLOCK_READONLY) != 0;
    return locked;
}

// Only a writable lock counts as a change: it advances the generation and presents the surface if
// it is a primary.
HRESULT DirectDrawSurface::Unlock(LPVOID) {
    if (!mLocked) return DDERR_NOTLOCKED;
    mLocked = false;
    if (!mReadOnlyLock) {
        ++mGeneration;
        Present(nullptr);
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::Unlock(RECT*) { return Unlock(LPVOID(nullptr)); }

// Only a source blit key is kept. A null key removes it, and DDBLT_KEYSRC then fails with
// DDERR_NOCOLORKEY.
HRESULT DirectDrawSurface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    if ((flags & DDCKEY_SRCBLT) == 0) return DDERR_UNSUPPORTED;
    if (mLost) return DDERR_SURFACELOST;
    mHasSourceKey = key != nullptr;
    mSourceKey = key != nullptr ? *key : DDCOLORKEY{};
    return DD_OK;
}

// The DC draws straight into locked memory, so the surface stays locked until ReleaseDC. Only one
// DC may exist at a time. If the DC cannot be made, the lock is undone.
HRESULT DirectDrawSurface::GetDC(HDC* dc) {
    if (dc == nullptr) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (mDC != nullptr) return DDERR_DCALREADYCREATED;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    const HRESULT locked = Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (locked != DD_OK) return locked;
    const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    mDC = platform::CreatePixelMemoryDC(desc.lpSurface, int(desc.dwWidth), int(desc.dwHeight), int(desc.lPitch),
                                        int(format.dwRGBBitCount), format.dwRBitMask, format.dwGBitMask,
                                        format.dwBBitMask);
    if (mDC == nullptr) {
        mLocked = false;
        return DDERR_CANTCREATEDC;
    }
    *dc = mDC;
    return DD_OK;
}

// The DC is deleted before the unlock, and only the DC this surface handed out is accepted.
HRESULT DirectDrawSurface::ReleaseDC(HDC dc) {
    if (dc == nullptr || dc != mDC) return DDERR_NODC;
    DeleteDC(mDC);
    mDC = nullptr;
    return Unlock(LPVOID(nullptr));
}

// The surface takes its own reference to the clipper. A null clipper detaches it.
HRESULT DirectDrawSurface::SetClipper(IDirectDrawClipper* clipper) {
    if (clipper != nullptr) clipper->AddRef();
    mClipper.Reset(clipper);
    return DD_OK;
}

void DirectDrawSurface::SetPresentWindow(HWND window, bool fullScreen) {
    mPresentWindow = window;
    mPresentFullScreen = fullScreen;
}

// Only a primary reaches the screen, and null for `changed` means the whole surface. In full
// screen the cooperative window is used and any clipper is ignored. In a window, a clipper's
// window takes the place of the cooperative one.
void DirectDrawSurface::Present(const RECT* changed) {
    if ((mRequest.caps & DDSCAPS_PRIMARYSURFACE) == 0) return;
    platform::FramePixels frame;
    frame.pixels = mPixels.get();
    frame.pitch = mPitch;
    frame.width = int(mRequest.width);
    frame.height = int(mRequest.height);
    frame.bitsPerPixel = mRequest.format.dwRGBBitCount;
    frame.redMask = mRequest.format.dwRBitMask;
    frame.greenMask = mRequest.format.dwGBitMask;
    frame.blueMask = mRequest.format.dwBBitMask;
    if (mPresentFullScreen) {
        if (mPresentWindow != nullptr) platform::ShowFullScreen(mPresentWindow, frame, changed);
        return;
    }
    HWND window = mPresentWindow;
    if (mClipper) {
        HWND clipperWindow = nullptr;
        if (mClipper->GetHWnd(&clipperWindow) == DD_OK && clipperWindow != nullptr) window = clipperWindow;
    }
    if (window != nullptr) platform::ShowWindowed(window, frame, changed);
}

// Returns true with nothing changed when there is no clipper window, and false when nothing is
// left to draw. Otherwise the destination is cut to the clipper's rectangle and the surface. The
// source is cut in proportion: a destination of {-50,0,150,100} over a source of {0,0,100,50} has
// its left edge cut to 0, so the source left becomes 0+50*100/200 = 25.
bool DirectDrawSurface::ClipToWindow(RECT& to, RECT* from, const RECT* sourceSize) const {
    RECT visible{};
    if (!ClipperClientRect(mClipper.Get(), &visible)) return true;
    const RECT whole = WholeRect();
    RECT cut{std::max({to.left, visible.left, whole.left}), std::max({to.top, visible.top, whole.top}),
             std::min({to.right, visible.right, whole.right}), std::min({to.bottom, visible.bottom, whole.bottom})};
    if (cut.left >= cut.right || cut.top >= cut.bottom) return false;
    if (from != nullptr && sourceSize != nullptr) {
        // The source keeps its share of the destination; with a stretch, proportionally.
        const int64_t toWidth = RectWidth(to), toHeight = RectHeight(to);
        const int64_t fromWidth = RectWidth(*sourceSize), fromHeight = RectHeight(*sourceSize);
        RECT source = *sourceSize;
        source.left = LONG(sourceSize->left + (cut.left - to.left) * fromWidth / toWidth);
        source.right = LONG(sourceSize->left + (cut.right - to.left) * fromWidth / toWidth);
        source.top = LONG(sourceSize->top + (cut.top - to.top) * fromHeight / toHeight);
        source.bottom = LONG(sourceSize->top + (cut.bottom - to.top) * fromHeight / toHeight);
        if (source.left >= source.right || source.top >= source.bottom) return false;
        *from = source;
    }
    to = cut;
    return true;
}

// Only a request for the back buffer is answered. The caller receives its own reference.
HRESULT DirectDrawSurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** attached) {
    if (caps == nullptr || attached == nullptr) return DDERR_INVALIDPARAMS;
    *attached = nullptr;
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) == 0 || !mBackBuffer) return DDERR_NOTFOUND;
    mBackBuffer->AddRef();
    *attached = mBackBuffer.Get();
    return DD_OK;
}

// Only the pixel buffers are swapped, so both surface objects, and every reference to them, stay
// valid. A frame pending on the back buffer is first shown straight from its holder if possible;
// in that case the swapped memory is not presented again.
HRESULT DirectDrawSurface::Flip(IDirectDrawSurface* target, DWORD) {
    if (!mBackBuffer) return DDERR_NOTFLIPPABLE;
    if (target != nullptr && target != static_cast<IDirectDrawSurface*>(mBackBuffer.Get())) return DDERR_INVALIDPARAMS;
    if (mLost || mBackBuffer->mLost) return DDERR_SURFACELOST;
    if (mLocked || mBackBuffer->mLocked) return DDERR_SURFACEBUSY;
    const bool shown = ShowPending();
    std::swap(mPixels, mBackBuffer->mPixels);
    if (!shown) Present(nullptr);
    return DD_OK;
}

// Only fill, source-key and wait flags are accepted. With a clipper, a non-empty destination may
// extend past the surface, because it is cut later. The generation advances even if a later check
// fails.
HRESULT DirectDrawSurface::Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                               DDBLTFX* fx) {
    constexpr DWORD KNOWN_FLAGS = DDBLT_COLORFILL | DDBLT_KEYSRC | DDBLT_WAIT;
    if ((flags & ~KNOWN_FLAGS) != 0) return DDERR_UNSUPPORTED;
    RECT to = destRect != nullptr ? *destRect : WholeRect();
    const bool clipped = mClipper && to.left < to.right && to.top < to.bottom;
    if (!clipped && !ValidRect(to)) return DDERR_INVALIDRECT;
    if (mLost) return DDERR_SURFACELOST;
    if (mLocked) return DDERR_SURFACEBUSY;
    ++mGeneration;

    if ((flags & DDBLT_COLORFILL) != 0) {
        // Any renderer-held copy is written back and deferred work settled before the fill, so the
        // fill is not overwritten by older content.
        if (fx == nullptr) return DDERR_INVALIDPARAMS;
        if (mHolder != nullptr) mHolder->WriteBack(*this);
        SettlePending();
        if (clipped && !ClipToWindow(to, nullptr, nullptr)) return DD_OK;
        if (!ValidRect(to)) return DDERR_INVALIDRECT;
        FillRect(to, fx->dwFillColor);
        Present(&to);
        return DD_OK;
    }
    // The cast takes it as given that every source surface is a DirectDrawSurface from this code.
    auto* from = static_cast<DirectDrawSurface*>(source);
    if (from == nullptr) return DDERR_INVALIDPARAMS;
    RECT fromRect = sourceRect != nullptr ? *sourceRect : from->WholeRect();
    if (!from->ValidRect(fromRect)) return DDERR_INVALIDRECT;
    if (from->mLost) return DDERR_SURFACELOST;
    if (from->mLocked) return DDERR_SURFACEBUSY;
    // Bit depths must match, because pixels are copied without format conversion.
    if (from->mRequest.format.dwRGBBitCount != mRequest.format.dwRGBBitCount) return DDERR_UNSUPPORTED;
    const bool useKey = (flags & DDBLT_KEYSRC) != 0;
    if (useKey && !from->mHasSourceKey) return DDERR_NOCOLORKEY;
    if (clipped) {
        // ClipToWindow reads the source rectangle and writes its result back, so the original is
        // copied first.
        const RECT wholeSource = fromRect;
        if (!ClipToWindow(to, &fromRect, &wholeSource)) return DD_OK;
        if (!ValidRect(to)) return DDERR_INVALIDRECT;
    }
    // Renderer-held frames are handled there without touching memory; only when it declines are
    // both sides brought up to date and copied.
    if (HolderBlt(*from, fromRect, to, useKey)) return DD_OK;
    if (mHolder != nullptr) mHolder->WriteBack(*this);
    if (from->mHolder != nullptr) from->mHolder->WriteBack(*from);
    SettlePending();
    from->SettlePending();
    CopyRect(*from, fromRect, to, useKey);
    Present(&to);
    return DD_OK;
}

// Uses the same window choice as Present.
HWND DirectDrawSurface::PresentWindow() const {
    if ((mRequest.caps & DDSCAPS_PRIMARYSURFACE) == 0) return nullptr;
    HWND window = mPresentWindow;
    if (!mPresentFullScreen && mClipper) {
        HWND clipperWindow = nullptr;
        if (mClipper->GetHWnd(&clipperWindow) == DD_OK && clipperWindow != nullptr) window = clipperWindow;
    }
    return window;
}

// There are three cases. A held source is shown directly when this surface reaches a window and no
// key is used. A held destination takes a plain source into its holder. A held source blitted to a
// flipping back buffer is recorded as pending, with a reference kept, after settling any older
// pending blit. Returns false when none applies, so the caller copies memory.
bool DirectDrawSurface::HolderBlt(DirectDrawSurface& source, const RECT& from, const RECT& to, bool useKey) {
    // A frame held by the renderer goes to the screen as it is: its memory is not read.
    HWND window = PresentWindow();
    if (source.mHolder != nullptr && window != nullptr && !useKey) {
        return source.mHolder->ShowIn(source, window, from, to, mPresentFullScreen, int(mRequest.width),
                                      int(mRequest.height));
    }
    if (mHolder != nullptr && source.mHolder == nullptr) return mHolder->BltInto(*this, source, from, to, useKey);
    // A frame for the back buffer of a flipping display waits for the flip, which shows
    // it from the holder.
    if (source.mHolder != nullptr && !useKey && mFrontBuffer != nullptr && mFrontBuffer->PresentWindow() != nullptr) {
        SettlePending();
        source.AddRef();
        mPending.source.Reset(&source);
        mPending.from = from;
        mPending.to = to;
        return true;
    }
    return false;
}

// The pending source is moved out first, so the pending slot is empty before the copy runs. The
// copy uses no key, matching how pending blits are recorded.
void DirectDrawSurface::SettlePending() {
    if (!mPending.source) return;
    platform::ComRef<DirectDrawSurface> source(std::move(mPending.source));
    if (source->mHolder != nullptr) source->mHolder->WriteBack(*source.Get());
    CopyRect(*source.Get(), mPending.from, mPending.to, false);
    ++mGeneration;
}

// Called on the front during Flip. The back buffer's pending frame goes directly to the window if
// the holder can show it; otherwise it is copied into the back buffer's memory and Flip presents
// it.
bool DirectDrawSurface::ShowPending() {
    DirectDrawSurface& back = *mBackBuffer.Get();
    if (!back.mPending.source) return false;
    DirectDrawSurface& source = *back.mPending.source.Get();
    const HWND window = PresentWindow();
    if (window != nullptr && source.mHolder != nullptr &&
        source.mHolder->ShowIn(source, window, back.mPending.from, back.mPending.to, mPresentFullScreen,
                               int(mRequest.width), int(mRequest.height))) {
        back.mPending.source.Reset();
        return true;
    }
    back.SettlePending();
    return false;
}

// The rectangle has already been validated by the caller; no bounds are checked here.
void DirectDrawSurface::FillRect(const RECT& to, DWORD color) {
    for (LONG y = to.top; y < to.bottom; ++y) {
        uint8_t* row = mPixels.get() + size_t(y) * size_t(mPitch);
        for (LONG x = to.left; x < to.right; ++x) WritePixel(row + size_t(x) * mBytesPerPixel, mBytesPerPixel, color);
    }
}

// Scaling picks the nearest lower source pixel: with a source 100 wide drawn into 200, column 3
// reads source column 3*100/200 = 1. Keyed pixels within the inclusive range from low to high are
// skipped, and the key is masked to the pixel width.
void DirectDrawSurface::CopyRect(const DirectDrawSurface& source, const RECT& from, const RECT& to, bool useKey) {
    const int bytes = mBytesPerPixel;
    const LONG fromWidth = RectWidth(from), fromHeight = RectHeight(from);
    const LONG toWidth = RectWidth(to), toHeight = RectHeight(to);

    // A blit within one surface reads a copy, so that overlapping rectangles come out right.
    std::vector<uint8_t> staged;
    const uint8_t* sourceBase = source.mPixels.get();
    LONG sourcePitch = source.mPitch;
    LONG sourceLeft = from.left, sourceTop = from.top;
    if (&source == this) {
        // The staged copy is packed with no row padding, and its rows start at 0.
        sourcePitch = fromWidth * bytes;
        staged.resize(size_t(sourcePitch) * size_t(fromHeight));
        for (LONG row = 0; row < fromHeight; ++row) {
            std::memcpy(staged.data() + size_t(row) * size_t(sourcePitch),
                        mPixels.get() + size_t(from.top + row) * size_t(mPitch) + size_t(from.left) * bytes,
                        size_t(sourcePitch));
        }
        sourceBase = staged.data();
        sourceLeft = 0;
        sourceTop = 0;
    }

    const uint32_t mask = PixelMask(bytes);
    const uint32_t keyLow = source.mSourceKey.dwColorSpaceLowValue & mask;
    const uint32_t keyHigh = source.mSourceKey.dwColorSpaceHighValue & mask;
    const bool sameSize = fromWidth == toWidth && fromHeight == toHeight;
    for (LONG row = 0; row < toHeight; ++row) {
        const LONG sourceRow = sameSize ? row : LONG(int64_t(row) * fromHeight / toHeight);
        const uint8_t* in = sourceBase + size_t(sourceTop + sourceRow) * size_t(sourcePitch);
        uint8_t* out = mPixels.get() + size_t(to.top + row) * size_t(mPitch) + size_t(to.left) * bytes;
        // The fast path copies whole rows when neither scaling nor a key is involved.
        if (sameSize && !useKey) {
            std::memcpy(out, in + size_t(sourceLeft) * bytes, size_t(toWidth) * bytes);
            continue;
        }
        for (LONG column = 0; column < toWidth; ++column) {
            const LONG sourceColumn = sameSize ? column : LONG(int64_t(column) * fromWidth / toWidth);
            const uint32_t value = ReadPixel(in + size_t(sourceLeft + sourceColumn) * bytes, bytes);
            if (useKey && value >= keyLow && value <= keyHigh) continue;
            WritePixel(out + size_t(column) * bytes, bytes, value);
        }
    }
}

// A linear scan of every live surface under the registry lock.
bool DirectDrawPrimaryExists(uint64_t ownerId) {
    std::lock_guard<std::mutex> lock(Live().mutex);
    for (const DirectDrawSurface* surface : Live().surfaces) {
        const SurfaceRequest& request = surface->Request();
        if (request.ownerId == ownerId && (request.caps & DDSCAPS_PRIMARYSURFACE) != 0) return true;
    }
    return false;
}

// Returns the window the owner's primary presents to, or null when there is no primary.
HWND DirectDrawPrimaryWindow(uint64_t ownerId) {
    std::lock_guard<std::mutex> lock(Live().mutex);
    for (const DirectDrawSurface* surface : Live().surfaces) {
        const SurfaceRequest& request = surface->Request();
        if (request.ownerId == ownerId && (request.caps & DDSCAPS_PRIMARYSURFACE) != 0) return surface->PresentWindow();
    }
    return nullptr;
}

// Every live surface is marked lost. Each stays lost until its own Restore is called.
void DirectDrawLoseSurfaces() {
    std::lock_guard<std::mutex> lock(Live().mutex);
    for (DirectDrawSurface* surface : Live().surfaces) surface->MarkLost();
}

}  // namespace win32
