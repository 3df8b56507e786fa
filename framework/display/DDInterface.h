// DDInterface.h - the framework's DirectDraw display: set-up in a window or full screen,
// the pixel layout of the primary surface with the saturate tables, the display lock, the
// set of surface images, frame presentation and the software cursor.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "framework/core/CritSect.h"
#include "framework/core/IntFraction.h"
#include "framework/core/Point.h"
#include "framework/core/Rect.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/TextureReader.h"
#include "platform/DirectDraw.h"

namespace Orvo {

class D3DInterface;
class D3DTester;
class DDImage;
class Image;
class MemoryImage;
class DisplayHost;

// True when the primary surface keeps red in its high bits and blue in its low bits; every
// surface creation recomputes it and the surface blitters read it.
extern std::atomic<bool> gDisplayRGBOrder;

// What Init answers.
enum DDInterfaceResult {
    RESULT_OK = 0,
    RESULT_FAIL = 1,                 // creating a clipper failed
    RESULT_DD_CREATE_FAIL = 2,       // creating the DirectDraw object failed
    RESULT_SURFACE_FAIL = 3,         // creating a surface failed, or no back buffer
    RESULT_EXCLUSIVE_FAIL = 4,       // full-screen exclusive access refused
    RESULT_DISPCHANGE_FAIL = 5,      // setting the display mode failed
    RESULT_INVALID_COLORDEPTH = 6,   // the primary surface is neither 16 nor 32 bits
    RESULT_3D_FAIL = 7,              // setting up the Direct3D device failed
};

// The DirectDraw entry points of ddraw.dll, null when an export is missing.
extern win32::LPDIRECTDRAWCREATE gDirectDrawCreateFunc;
extern win32::LPDIRECTDRAWCREATEEX gDirectDrawCreateExFunc;

class DDInterface : public NativeDisplay, public TextureReader {
public:
    explicit DDInterface(DisplayHost* app);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    DisplayHost* mApp;
    std::unique_ptr<D3DInterface> mD3DInterface;
    std::unique_ptr<D3DTester> mD3DTester;  // made by the first self-test
    bool mIs3D = false;
    // Guards DirectDraw work, the surfaces, the image set and the cursor. Re-entrant.
    CriticalSection mCritSect;
    // A presentation is under way; the cursor thread reads it without the lock.
    std::atomic<bool> mInRedraw{false};
    win32::IDirectDraw* mDD = nullptr;
    win32::IDirectDraw7* mDD7 = nullptr;  // null when only DirectDrawCreate exists
    win32::IDirectDrawSurface* mPrimarySurface = nullptr;
    // Full screen: the back buffer; windowed: the video-memory draw surface, if any.
    win32::IDirectDrawSurface* mSecondarySurface = nullptr;
    win32::IDirectDrawSurface* mDrawSurface = nullptr;
    int mDrawWidth = 0;
    int mDrawHeight = 0;
    IntFraction mAspect;
    int mDesktopWidth = 0;
    int mDesktopHeight = 0;
    IntFraction mDesktopAspect;
    bool mLetterboxed = false;
    int mDisplayWidth = 0;   // client size (windowed) or display mode (full screen)
    int mDisplayHeight = 0;
    IntFraction mDisplayAspect;
    Rect mPresentationRect;  // where the draw surface lands, in display coordinates
    int mFullScreenDepth = 0;
    uint32_t mRefreshRate = 60;                // 60 to 100 after Init
    std::atomic<int> mMillisecondsPerFrame{16};  // read by the cursor thread
    int mScanLineFailCount = 0;
    // Entry i is min(i, m) for a channel of maximum m, 2m + 1 entries: the sum of two
    // channel values looked up here saturates.
    std::unique_ptr<int[]> mRedSaturateTable;
    std::unique_ptr<int[]> mGreenSaturateTable;
    std::unique_ptr<int[]> mBlueSaturateTable;
    bool mInitialized = false;
    win32::HWND mHWnd = nullptr;
    bool mIsWindowed = false;
    DDImage* mScreenImage = nullptr;  // owned; frames are drawn into it
    std::set<DDImage*> mDDImageSet;
    bool mDrawInVideoMemory = false;
    int mInitCount = 0;
    int mCursorAreaWidth = 64;
    int mCursorAreaHeight = 64;
    // The wanted cursor position, written by the cursor thread without the lock, and
    // where the cursor was last drawn, which it reads; window client coordinates.
    std::atomic<int> mCursorX{0};
    std::atomic<int> mCursorY{0};
    std::atomic<int> mCursorDrawnX{0};
    std::atomic<int> mCursorDrawnY{0};
    Image* mCursorImage = nullptr;  // not owned
    bool mHasOldCursorArea = false;
    win32::IDirectDrawSurface* mOldCursorArea = nullptr;
    win32::IDirectDrawSurface* mNewCursorArea = nullptr;
    std::unique_ptr<DDImage> mOldCursorAreaImage;  // over the save areas
    std::unique_ptr<DDImage> mNewCursorAreaImage;
    std::string mErrorString;

    // Names of the Init results 0 to 6; "RESULT_UNKNOWN" for any other value.
    static std::string GetResultName(int result);
    // False for a success; a failure leaves "context: name" in mErrorString.
    bool CheckDXResult(win32::HRESULT hr, const char* context);

    // Sets the display up for the window, windowed or full screen; a DDInterfaceResult.
    int Init(win32::HWND window, bool windowed);
    DDImage* GetScreenImage() { return mScreenImage; }

    // Creates a surface through whichever DirectDraw interface exists and hands back its
    // first-version interface. Fails with DDERR_INVALIDPIXELFORMAT (and no surface) when
    // the primary surface is neither 16 nor 32 bits deep.
    win32::HRESULT CreateSurface(win32::DDSURFACEDESC2* desc, win32::IDirectDrawSurface** surface);
    // Fills the whole surface with zero bytes.
    void ClearSurface(win32::IDirectDrawSurface* surface);
    // The self-test of Init; true when it ran.
    bool Run3DTest(win32::HWND window);
    // Chooses the surface frames are drawn into and makes a new screen image over it.
    void SetDrawInVideoMemory(bool on);
    // Window client coordinates to draw-surface coordinates, once Init succeeded.
    void MapWindowToDraw(int* x, int* y);
    // 0xRRGGBB as a pixel of the primary surface.
    uint32_t ColorToPixel(uint32_t rgb);
    // Takes the channel layout of the primary surface's pixel format and rebuilds the
    // saturate tables. A zero mask keeps that channel's previous shift and bit count.
    void SetPixelFormat(const win32::DDPIXELFORMAT& format);

    // Whether a surface format has this display's channel masks (and so its shifts, bit
    // counts and saturate tables), which the additive routines index by.
    bool HasLayout(const win32::DDPIXELFORMAT& format) const;

    void RegisterDDImage(DDImage* image);
    void UnregisterDDImage(DDImage* image);
    void DropImageTextures(MemoryImage* image);
    // The image's pixels from its Direct3D textures (false without them).
    bool ReadBackTextures(MemoryImage* image) override;

    // Copies a GDI bitmap onto the whole surface, stretched when the copied part (width x
    // height from (xSrc, ySrc); 0 means the bitmap's own) differs from the surface's size.
    bool CopyBitmapToSurface(win32::IDirectDrawSurface* surface, win32::HBITMAP bitmap, int xSrc, int ySrc, int width,
                             int height);

    // Tears the set-up down; safe to call twice.
    void ReleaseAll();

    // Presents the frame (null: the whole of it); false when nothing could be presented.
    bool Redraw(Rect* rect);
    // True when the cursor image changed; null hides the software cursor.
    bool SetCursorImage(Image* image);
    // From any thread: the cursor moves to (x, y) on the screen at once, unless a
    // presentation is under way, which draws it.
    void SetCursorPos(int x, int y);
    void DrawCursor(win32::IDirectDrawSurface* surface, bool screenCoords);
    void RestoreCursorArea(win32::IDirectDrawSurface* surface, bool screenCoords);
    void MoveCursor(win32::IDirectDrawSurface* surface, bool screenCoords, int x, int y);

    // Steps of Init, in its order.
    void SetGeometryDefaults(win32::HWND window, bool windowed);
    void ApplyWindowedLetterbox();
    void ApplyFullScreenLetterbox();

private:
    static void FindDirectDrawEntryPoints();
    int SetupWindowed(win32::HWND window);
    int SetupFullScreen(win32::HWND window);
    void ResizeWindowToDisplay();
    int AttachClipper(win32::HWND window, const char* context);
    void ReadRefreshRate();
    int CreateCursorAreas();

    bool PresentWindowed(const win32::RECT& dest, const win32::RECT& source);
    // The windowed copy in two halves, each while the beam is in the other one.
    win32::HRESULT TimedCopy(const win32::RECT& dest, const win32::RECT& source);
    bool WaitForBeamAbove(int split, int* scanLine);
    void WaitForBeamBelow(int lastScanLine, int bottom);

    Rect CursorArea(int x, int y) const;
    Point ClientOrigin() const;
    Rect PrimaryRect() const;
    // The cursor area of (x, y) cut to `bounds`, and the same pixels inside the area.
    void CursorRects(int x, int y, const Rect& bounds, bool screenCoords, Rect* target, Rect* inside) const;
    win32::HRESULT SaveCursorBackground(win32::IDirectDrawSurface* surface, Rect target, Rect inside,
                                        win32::IDirectDrawSurface* saveArea, const Rect& screen);
    void DrawCursorImage(DDImage* into, int x, int y);
};

}  // namespace Orvo
