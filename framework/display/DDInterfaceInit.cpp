// DDInterfaceInit.cpp - setting the display up: DirectDraw objects, the windowed and
// full-screen geometry with its letterbox rules, surfaces and clipper, refresh rate, cursor
// save areas, pixel layout and screen image; the small services around them.
#include <cstring>

#include "framework/core/Common.h"
#include "framework/core/Debug.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/DisplayHost.h"
#include "framework/display/DxErrorName.h"
#include "platform/ComRef.h"
#include "platform/Gdi.h"
#include "platform/Library.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"

namespace Orvo {

using namespace win32;

// Filled once by FindDirectDrawEntryPoints. Init prefers the Ex function when both exist.
LPDIRECTDRAWCREATE gDirectDrawCreateFunc = nullptr;
LPDIRECTDRAWCREATEEX gDirectDrawCreateExFunc = nullptr;

namespace {

// The 2D draw surface lives in system memory for drawing on the CPU. The 3D one lives in video
// memory as a device target.
constexpr DWORD DRAW_SURFACE_CAPS_2D = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
constexpr DWORD DRAW_SURFACE_CAPS_3D = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;

DDSURFACEDESC2 SizedDesc(int width, int height, DWORD caps) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddsCaps.dwCaps = caps;
    return desc;
}

// The traces print sizes with "%4lu": the arguments are widened to match.
unsigned long Wide(int value) { return static_cast<unsigned long>(static_cast<unsigned int>(value)); }

}  // namespace

// GetProcAddress gives null for a missing export, and Init then falls back or reports the failure.
void DDInterface::FindDirectDrawEntryPoints() {
    HMODULE module = gDDrawModule;
    gDirectDrawCreateFunc = reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(module, "DirectDrawCreate"));
    gDirectDrawCreateExFunc = reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(module, "DirectDrawCreateEx"));
}

std::string DDInterface::GetResultName(int result) {
    static const char* const NAMES[] = {"RESULT_OK",          "RESULT_FAIL",           "RESULT_DD_CREATE_FAIL",
                                        "RESULT_SURFACE_FAIL", "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                                        "RESULT_INVALID_COLORDEPTH"};
    // Values outside the table, including RESULT_3D_FAIL, give RESULT_UNKNOWN.
    if (result < 0 || result >= int(std::size(NAMES))) return "RESULT_UNKNOWN";
    return NAMES[result];
}

bool DDInterface::CheckDXResult(HRESULT hr, const char* context) {
    // Any non-negative HRESULT counts as success. The inverted answer lets callers write "if
    // (CheckDXResult(...)) return".
    if (hr >= 0) return false;
    mErrorString = FormatString("%s: %s", context, DxErrorName(hr).c_str());
    return true;
}

int DDInterface::Init(HWND window, bool windowed) {
    CriticalSectionGuard guard(&mCritSect);
    mInitialized = false;
    // Tears down any earlier set-up, so Init may run again on the same object.
    ReleaseAll();

    HRESULT created = DD_OK;
    if (gDirectDrawCreateExFunc != nullptr) {
        void* directDraw7 = nullptr;
        if (CheckDXResult(gDirectDrawCreateExFunc(nullptr, &directDraw7, IID_IDirectDraw7, nullptr),
                          "DirectDrawCreateEx")) {
            return RESULT_DD_CREATE_FAIL;
        }
        mDD7 = static_cast<IDirectDraw7*>(directDraw7);
        // Both interfaces are kept and both are released in ReleaseAll. With only
        // DirectDrawCreate, mDD7 stays null and CreateSurface uses the first-version path.
        if (CheckDXResult(mDD7->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&mDD)),
                          "QueryrInterface IID_IDirectDraw")) {
            return RESULT_DD_CREATE_FAIL;
        }
    } else if (gDirectDrawCreateFunc != nullptr) {
        created = gDirectDrawCreateFunc(nullptr, &mDD, nullptr);
    } else {
        // Without ddraw.dll there is no display to make; the creation step reports it.
        created = DDERR_NOTINITIALIZED;
    }

    // The self-test gets mDD7, which is null on the DirectDrawCreate path.
    if (Run3DTest(window) && mD3DTester->HasNewResults()) mApp->On3DTestResultChanged();

    SetGeometryDefaults(window, windowed);
    DebugPrintf("Application requests %4lu x %4lu [%2d:%2d]\n", Wide(mDrawWidth), Wide(mDrawHeight),
                mAspect.mNumerator, mAspect.mDenominator);
    // A failed creation is reported only after the geometry defaults are set, so the sizes are
    // filled even on this return.
    if (CheckDXResult(created, "DirectDrawCreate")) return RESULT_DD_CREATE_FAIL;

    const int surfaces = windowed ? SetupWindowed(window) : SetupFullScreen(window);
    if (surfaces != RESULT_OK) return surfaces;
    DebugPrintf("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", Wide(mDrawWidth), Wide(mDrawHeight),
                mAspect.mNumerator, mAspect.mDenominator);

    ReadRefreshRate();
    const int cursorAreas = CreateCursorAreas();
    if (cursorAreas != RESULT_OK) return cursorAreas;

    DDSURFACEDESC primaryDesc{};
    primaryDesc.dwSize = sizeof(primaryDesc);
    primaryDesc.dwFlags = DDSD_PIXELFORMAT | DDSD_HEIGHT | DDSD_WIDTH;
    mPrimarySurface->GetSurfaceDesc(&primaryDesc);
    const DWORD bitCount = primaryDesc.ddpfPixelFormat.dwRGBBitCount;
    // Depth is checked again here even though CreateSurface rejects the same depths.
    // SetPixelFormat then builds the saturate tables for 16 or 32 bits only.
    if (bitCount != 16 && bitCount != 32) return RESULT_INVALID_COLORDEPTH;
    SetPixelFormat(primaryDesc.ddpfPixelFormat);

    // Rebuilds the screen image over the surfaces just made.
    SetDrawInVideoMemory(mDrawInVideoMemory);

    if (mIs3D && !mD3DInterface->Init(this)) {
        mErrorString = "3D init error: " + gD3DErrorString;
        return RESULT_3D_FAIL;
    }
    // mInitialized is set last. Any earlier return leaves partly made objects that the next
    // ReleaseAll frees, and MapWindowToDraw stays inert.
    ++mInitCount;
    mInitialized = true;
    return RESULT_OK;
}

// The starting geometry before letterboxing: the display matches the draw size and the
// presentation covers the whole draw surface. The host gets a copy of that rect.
void DDInterface::SetGeometryDefaults(HWND window, bool windowed) {
    mHWnd = window;
    mDrawWidth = mApp->mWidth;
    mDrawHeight = mApp->mHeight;
    mAspect.Set(mDrawWidth, mDrawHeight);
    mDesktopWidth = GetSystemMetrics(SM_CXSCREEN);
    mDesktopHeight = GetSystemMetrics(SM_CYSCREEN);
    mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
    mDisplayWidth = mDrawWidth;
    mDisplayHeight = mDrawHeight;
    mDisplayAspect = mAspect;
    mLetterboxed = false;
    mPresentationRect = Rect(0, 0, mDrawWidth, mDrawHeight);
    mApp->mPresentationRect = mPresentationRect;
    mFullScreenDepth = mApp->mFullScreenDepth;
    mIsWindowed = windowed;
    mHasOldCursorArea = false;
}

void DDInterface::ApplyWindowedLetterbox() {
    const IntFraction& wanted = mApp->mAspectRatio;
    // Acts only when correction is on and the draw aspect is narrower than the wanted one.
    if (!mApp->mAspectCorrection || !(mAspect < wanted)) return;
    mLetterboxed = true;
    // With a draw size of 640 x 480 and a wanted 16:9, the display width is 480 times 16:9, about
    // 853.
    mDisplayWidth = mDrawHeight * wanted;
    mDisplayHeight = mDrawHeight;
    mDisplayAspect = wanted;
    ResizeWindowToDisplay();
    if (mApp->mAspectResizeDrawBuffer) {
        mDrawWidth = mDisplayWidth;
        mDrawHeight = mDisplayHeight;
        mAspect = mDisplayAspect;
        mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
    } else {
        // The draw surface stays its size and is centred: (853 - 640) / 2 = 106.
        mPresentationRect = Rect((mDisplayWidth - mDrawWidth) / 2, 0, mDrawWidth, mDrawHeight);
    }
}

void DDInterface::ResizeWindowToDisplay() {
    WINDOWINFO info{};
    info.cbSize = sizeof(info);
    GetWindowInfo(mHWnd, &info);
    RECT client{};
    GetClientRect(mHWnd, &client);
    POINT corner{client.left, client.top};
    ClientToScreen(mHWnd, &corner);
    RECT area{};
    // The client area grows evenly on both sides of where it was. AdjustWindowRectEx then turns it
    // into the outer window rect.
    area.left = corner.x - (mDisplayWidth - mDrawWidth) / 2;
    area.top = corner.y - (mDisplayHeight - mDrawHeight) / 2;
    area.right = area.left + mDisplayWidth;
    area.bottom = area.top + mDisplayHeight;
    AdjustWindowRectEx(&area, info.dwStyle, FALSE, info.dwExStyle);
    // Clamped at zero so a window near the screen's edge is not pushed off it. FALSE skips the
    // repaint.
    MoveWindow(mHWnd, std::max(int(area.left), 0), std::max(int(area.top), 0), area.right - area.left,
               area.bottom - area.top, FALSE);
}

void DDInterface::ApplyFullScreenLetterbox() {
    // Only a 3D display letterboxes in full screen, and only when the draw aspect is narrower than
    // the desktop's. The mode then becomes the desktop size.
    if (!mIs3D || !(mAspect < mDesktopAspect)) return;
    mLetterboxed = true;
    mDisplayWidth = mDesktopWidth;
    mDisplayHeight = mDesktopHeight;
    mDisplayAspect = mDesktopAspect;
    if (mApp->mAspectResizeDrawBuffer) {
        mAspect = mDisplayAspect;
        mDrawWidth = mDrawHeight * mAspect;
        mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
    } else {
        // The draw aspect is kept at the desktop height. 640 x 480 on 1920 x 1080 gives width 640
        // * 1080 / 480 = 1440 at x = 240. The product is 64-bit, and a zero height gives width 0.
        const int width = mDrawHeight != 0 ? int(int64_t(mDrawWidth) * mDisplayHeight / mDrawHeight) : 0;
        mPresentationRect = Rect((mDisplayWidth - width) / 2, 0, width, mDisplayHeight);
    }
}

int DDInterface::SetupWindowed(HWND window) {
    DebugPrintf("Hack aspect is                   [%2d:%2d]\n", mApp->mAspectRatio.mNumerator,
                mApp->mAspectRatio.mDenominator);
    ApplyWindowedLetterbox();
    DebugPrintf("Window is            %4lu x %4lu [%2d:%2d]\n", Wide(mDisplayWidth), Wide(mDisplayHeight),
                mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    // The result is not checked; windowed mode shares the desktop.
    mDD->SetCooperativeLevel(window, DDSCL_NORMAL);

    DDSURFACEDESC2 primary{};
    primary.dwSize = sizeof(primary);
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (mIs3D ? DDSCAPS_3DDEVICE : 0);
    const HRESULT made = CreateSurface(&primary, &mPrimarySurface);
    // A rejected pixel layout is mapped to its own result before the generic surface failure.
    if (made == DDERR_INVALIDPIXELFORMAT) return RESULT_INVALID_COLORDEPTH;
    if (CheckDXResult(made, "CreateSurface Windowed Primary")) return RESULT_SURFACE_FAIL;

    DDSURFACEDESC2 draw = SizedDesc(mDrawWidth, mDrawHeight, mIs3D ? DRAW_SURFACE_CAPS_3D : DRAW_SURFACE_CAPS_2D);
    if (CheckDXResult(CreateSurface(&draw, &mDrawSurface), "CreateSurface Windowed DrawSurface")) {
        return RESULT_SURFACE_FAIL;
    }
    return AttachClipper(window, "CreateClipper Windowed");
}

int DDInterface::SetupFullScreen(HWND window) {
    DebugPrintf("Desktop is           %4lu x %4lu [%2d:%2d]\n", Wide(mDesktopWidth), Wide(mDesktopHeight),
                mDesktopAspect.mNumerator, mDesktopAspect.mDenominator);
    ApplyFullScreenLetterbox();
    DebugPrintf("Display is           %4lu x %4lu [%2d:%2d]\n", Wide(mDisplayWidth), Wide(mDisplayHeight),
                mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    // Exclusive access is taken before the mode change, which DirectDraw needs for SetDisplayMode.
    if (CheckDXResult(mDD->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
                      "SetCooperativeLevel FullScreen")) {
        return RESULT_EXCLUSIVE_FAIL;
    }
    if (CheckDXResult(mDD->SetDisplayMode(DWORD(mDisplayWidth), DWORD(mDisplayHeight), DWORD(mFullScreenDepth)),
                      "SetDisplayMode FullScreen")) {
        return RESULT_DISPCHANGE_FAIL;
    }

    DDSURFACEDESC2 primary{};
    primary.dwSize = sizeof(primary);
    primary.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primary.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (mIs3D ? DDSCAPS_3DDEVICE : 0);
    // One back buffer in the flip chain; GetAttachedSurface below fetches it into
    // mSecondarySurface.
    primary.dwBackBufferCount = 1;
    if (CheckDXResult(CreateSurface(&primary, &mPrimarySurface), "CreateSurface FullScreen Primary")) {
        return RESULT_SURFACE_FAIL;
    }
    DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
    if (CheckDXResult(mPrimarySurface->GetAttachedSurface(&backCaps, &mSecondarySurface), "GetAttachedSurface")) {
        return RESULT_SURFACE_FAIL;
    }
    // Zero bytes are black in RGB layouts, so the bars outside the presentation rect start black
    // in both buffers.
    if (mLetterboxed) {
        ClearSurface(mPrimarySurface);
        ClearSurface(mSecondarySurface);
    }
    DDSURFACEDESC2 draw = SizedDesc(mDrawWidth, mDrawHeight, mIs3D ? DRAW_SURFACE_CAPS_3D : DRAW_SURFACE_CAPS_2D);
    if (CheckDXResult(CreateSurface(&draw, &mDrawSurface), "CreateSurface FullScreen DrawSurface")) {
        return RESULT_SURFACE_FAIL;
    }
    const int clipper = AttachClipper(window, "CreateClipper FullScreen");
    if (clipper != RESULT_OK) return clipper;
    // Without page flipping, the GDI surface is made the visible one.
    if (!mApp->mUsePageFlip) mDD->FlipToGDISurface();
    return RESULT_OK;
}

int DDInterface::AttachClipper(HWND window, const char* context) {
    platform::ComRef<IDirectDrawClipper> clipper;
    if (CheckDXResult(mDD->CreateClipper(0, clipper.Put(), nullptr), context)) return RESULT_FAIL;
    // SetClipper takes its own reference, so the ComRef releasing its reference on return keeps
    // the clipper alive. A failed SetHWnd leaves the primary unclipped, yet the result is still
    // RESULT_OK.
    if (clipper->SetHWnd(0, window) == DD_OK) mPrimarySurface->SetClipper(clipper.Get());
    return RESULT_OK;
}

void DDInterface::ReadRefreshRate() {
    DWORD frequency = 0;
    const HRESULT read = mDD->GetMonitorFrequency(&frequency);
    // A failed read or a rate outside 60 to 100 is clamped and marks vsync unusable for the host.
    if (read < 0 || frequency < 60) {
        mRefreshRate = 60;
        mApp->mVSyncUnusable = true;
    } else if (frequency > 100) {
        mRefreshRate = 100;
        mApp->mVSyncUnusable = true;
    } else {
        mRefreshRate = frequency;
    }
    // 60 Hz gives 16 ms and 100 Hz gives 10 ms.
    mMillisecondsPerFrame = int(1000 / mRefreshRate);
}

int DDInterface::CreateCursorAreas() {
    DDSURFACEDESC2 area = SizedDesc(mCursorAreaWidth, mCursorAreaHeight, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    if (CheckDXResult(CreateSurface(&area, &mOldCursorArea), "CreateSurface OldCursorArea")) {
        return RESULT_SURFACE_FAIL;
    }
    area = SizedDesc(mCursorAreaWidth, mCursorAreaHeight, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    if (CheckDXResult(CreateSurface(&area, &mNewCursorArea), "CreateSurface NewCursorArea")) {
        return RESULT_SURFACE_FAIL;
    }
    // The DDImage wrappers let Graphics draw the cursor into the save areas; the alpha flags are
    // off as for the screen image.
    mOldCursorAreaImage = std::make_unique<DDImage>(this);
    mOldCursorAreaImage->SetSurface(mOldCursorArea);
    mOldCursorAreaImage->SetAlphaFlags(false, false);
    mNewCursorAreaImage = std::make_unique<DDImage>(this);
    mNewCursorAreaImage->SetSurface(mNewCursorArea);
    mNewCursorAreaImage->SetAlphaFlags(false, false);
    return RESULT_OK;
}

bool DDInterface::Run3DTest(HWND window) {
    // Runs once per object, since the tester is kept, and only when the host asks for a test or
    // for 3D when recommended.
    if (mD3DTester != nullptr || (!mApp->mRun3DTest && !mApp->mEnable3DWhenRecommended)) return false;
    mD3DTester = std::make_unique<D3DTester>();
    mD3DTester->SetVidMemoryThresholds(mApp->mMinVideoMemoryMB, mApp->mRecommendedVideoMemoryMB);
    mD3DTester->RunTest(window, mDD7);
    // Later steps win: a recommendation turns 3D on, while lacking support or new results without
    // a recommendation turn it off.
    if (mApp->mEnable3DWhenRecommended && mD3DTester->IsRecommended()) mIs3D = true;
    if (!mD3DTester->IsSupported()) mIs3D = false;
    if (mD3DTester->HasNewResults() && !mD3DTester->IsRecommended()) mIs3D = false;
    return true;
}

void DDInterface::SetDrawInVideoMemory(bool on) {
    CriticalSectionGuard guard(&mCritSect);
    mDrawInVideoMemory = on;
    // Windowed mode has no back buffer, so a video-memory surface of draw size is tried. If it
    // fails, drawing stays in the draw surface. In full screen the back buffer itself is the
    // video-memory target.
    if (mSecondarySurface == nullptr) {
        DDSURFACEDESC2 desc = SizedDesc(mDrawWidth, mDrawHeight, DDSCAPS_VIDEOMEMORY);
        if (CreateSurface(&desc, &mSecondarySurface) != DD_OK) mDrawInVideoMemory = false;
    }
    delete mScreenImage;
    mScreenImage = new DDImage(this);
    // A new screen image on each call. Locking is forbidden when it sits over video memory.
    mScreenImage->SetSurface(mDrawInVideoMemory ? mSecondarySurface : mDrawSurface);
    mScreenImage->mLockForbidden = mDrawInVideoMemory;
    mScreenImage->mSurfaceInVideoMemory = mDrawInVideoMemory;
    mScreenImage->SetAlphaFlags(false, false);
}

void DDInterface::ClearSurface(IDirectDrawSurface* surface) {
    if (surface == nullptr) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) return;
    // Only the pixel bytes of each row are cleared, while rows advance by the pitch, which may be
    // wider. If the lock fails, nothing is written.
    const size_t rowBytes = size_t(desc.ddpfPixelFormat.dwRGBBitCount / 8) * desc.dwWidth;
    auto* row = static_cast<uint8_t*>(desc.lpSurface);
    for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch) std::memset(row, 0, rowBytes);
    surface->Unlock(nullptr);
}

uint32_t DDInterface::ColorToPixel(uint32_t rgb) {
    if (mPrimarySurface == nullptr) return 0;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_PIXELFORMAT | DDSD_HEIGHT | DDSD_WIDTH;
    mPrimarySurface->GetSurfaceDesc(&desc);
    const uint64_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    const uint64_t redMask = desc.ddpfPixelFormat.dwRBitMask, greenMask = desc.ddpfPixelFormat.dwGBitMask,
                   blueMask = desc.ddpfPixelFormat.dwBBitMask;
    // Each 8-bit channel is scaled onto its mask, then cut to it. For a 0xF800 red mask, red 128
    // gives 128 * 0xF800 / 255 = 0x7C7C, and 0x7C7C & 0xF800 = 0x7800. The 64-bit math keeps the
    // product from overflowing.
    return uint32_t((red * redMask / 255 & redMask) | (green * greenMask / 255 & greenMask) |
                    (blue * blueMask / 255 & blueMask));
}

// Inverts the presentation rect. With (240, 0, 1440, 1080) and a 640-wide draw surface, x = 960
// maps to 720 * 640 / 1440 = 320. Before Init succeeds, or with an empty rect, the inputs are left
// as they are.
void DDInterface::MapWindowToDraw(int* x, int* y) {
    if (!mInitialized || mPresentationRect.mWidth == 0 || mPresentationRect.mHeight == 0) return;
    *x = int(int64_t(*x - mPresentationRect.mX) * mDrawWidth / mPresentationRect.mWidth);
    *y = int(int64_t(*y - mPresentationRect.mY) * mDrawHeight / mPresentationRect.mHeight);
}

bool DDInterface::CopyBitmapToSurface(IDirectDrawSurface* surface, HBITMAP bitmap, int xSrc, int ySrc, int width,
                                      int height) {
    CriticalSectionGuard guard(&mCritSect);
    if (bitmap == nullptr || surface == nullptr) return false;
    // Restores the surface's memory first in case it was lost. GetObjectA then reads the bitmap's
    // size for the zero defaults.
    surface->Restore();
    BITMAP size{};
    GetObjectA(bitmap, sizeof(size), &size);
    if (width == 0) width = size.bmWidth;
    if (height == 0) height = size.bmHeight;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    if (surface->GetSurfaceDesc(&desc) != DD_OK) return false;
    HDC memory = CreateCompatibleDC(nullptr);
    if (memory == nullptr) return false;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    HDC surfaceDC = nullptr;
    if (surface->GetDC(&surfaceDC) == DD_OK) {
        const int surfaceWidth = int(desc.dwWidth), surfaceHeight = int(desc.dwHeight);
        // A straight copy when the sizes match; otherwise the copied part is stretched over the
        // whole surface.
        if (width == surfaceWidth && height == surfaceHeight) {
            BitBlt(surfaceDC, 0, 0, width, height, memory, xSrc, ySrc, SRCCOPY);
        } else {
            StretchBlt(surfaceDC, 0, 0, surfaceWidth, surfaceHeight, memory, xSrc, ySrc, width, height, SRCCOPY);
        }
        surface->ReleaseDC(surfaceDC);
    }
    // The earlier object is selected back before the memory DC is deleted, so the bitmap is not
    // left in a deleted DC.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return true;
}

void DDInterface::DropImageTextures(MemoryImage* image) {
    if (mD3DInterface != nullptr) mD3DInterface->DropImageTextures(image);
}

// Runs under the display lock; false when there is no Direct3D side.
bool DDInterface::ReadBackTextures(MemoryImage* image) {
    CriticalSectionGuard guard(&mCritSect);
    return mD3DInterface != nullptr && mD3DInterface->ReadBackTextures(image);
}

}  // namespace Orvo
