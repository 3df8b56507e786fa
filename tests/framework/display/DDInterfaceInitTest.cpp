// Display set-up: results and their texts, the windowed and full-screen geometry with the
// letterbox rules, the refresh rate, the self-test and the Direct3D refusal, and the
// presentation of a frame.
#include <chrono>
#include <future>

#include "framework/display/D3DTester.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/Library.h"
#include "platform/sdl/DirectDrawSurface.h"
#include "platform/sdl/ScreenPresenter.h"
#include "tests/framework/display/DisplayWindowFixture.h"
#include "tests/support/ScopedFault.h"

namespace {

using namespace displaytest;
using Orvo::DDInterface;
using Orvo::Rect;

using DDInterfaceInitTest = DisplayWindowTest;

// GetResultName takes the result value as an index into this order, so entry i is the name of code
// i; 7 and -1 fall on either side of the table and both give RESULT_UNKNOWN.
TEST_F(DDInterfaceInitTest, ResultNamesAndErrorTexts) {
    const char* names[] = {"RESULT_OK",          "RESULT_FAIL",           "RESULT_DD_CREATE_FAIL",
                           "RESULT_SURFACE_FAIL", "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                           "RESULT_INVALID_COLORDEPTH"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(DDInterface::GetResultName(i), names[i]);
    EXPECT_EQ(DDInterface::GetResultName(7), "RESULT_UNKNOWN");
    EXPECT_EQ(DDInterface::GetResultName(-1), "RESULT_UNKNOWN");

    display->mErrorString = "before";
    // CheckDXResult returns true only for a failure; DD_OK and a positive value such as 1 are
    // successes and leave mErrorString as it was.
    EXPECT_FALSE(display->CheckDXResult(DD_OK, "Ctx"));
    EXPECT_FALSE(display->CheckDXResult(1, "Ctx"));
    EXPECT_EQ(display->mErrorString, "before");
    // A failure writes the context, a colon and the error's name, replacing the earlier text.
    EXPECT_TRUE(display->CheckDXResult(DDERR_SURFACELOST, "Ctx"));
    EXPECT_EQ(display->mErrorString, "Ctx: DDERR_SURFACELOST");
}

// Before Init there is nothing to present: Redraw fails whether or not a rectangle is passed,
// mInRedraw is left false, and mapping leaves the coordinates as given.
TEST_F(DDInterfaceInitTest, NothingWorksBeforeInit) {
    Rect all(0, 0, 800, 600);
    EXPECT_FALSE(display->Redraw(nullptr));
    EXPECT_FALSE(display->Redraw(&all));
    EXPECT_FALSE(display->mInRedraw);
    int x = 80, y = 10;
    display->MapWindowToDraw(&x, &y);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 10);
    // The defaults are 60 Hz and 1000 / 60 = 16.67 ms truncated to 16.
    EXPECT_EQ(display->mRefreshRate, 60u);
    EXPECT_EQ(display->mMillisecondsPerFrame, 16);
}

TEST_F(DDInterfaceInitTest, WindowedInitBuildsTheDisplayAndPresentsFrames) {
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK) << display->mErrorString;
    EXPECT_TRUE(display->mInitialized);
    EXPECT_EQ(display->mInitCount, 1);
    ASSERT_NE(display->GetScreenImage(), nullptr);
    // In windowed 2D the screen image wraps the system-memory draw surface itself.
    EXPECT_EQ(display->GetScreenImage()->mSurface, display->mDrawSurface);
    EXPECT_EQ(display->GetScreenImage()->GetWidth(), 800);
    EXPECT_NE(display->mOldCursorArea, nullptr);
    EXPECT_NE(display->mNewCursorArea, nullptr);
    EXPECT_EQ(display->mBitsPerPixel, 32u);
    EXPECT_EQ(display->mPresentationRect, Rect(0, 0, 800, 600));
    EXPECT_EQ(app.mPresentationRect, Rect(0, 0, 800, 600));
    // At 32 bits a colour is its own pixel value; the 16-bit case further down uses masks instead.
    EXPECT_EQ(display->ColorToPixel(0x123456), 0x123456u);

    DrawPattern();
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_FALSE(display->mInRedraw);
    for (const auto& [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}}) {
        EXPECT_EQ(Shown(x, y), Pattern(x, y)) << x << "," << y;
    }
    // Only the given part goes out when a rectangle is passed.
    FillSurface(display->mDrawSurface, 0xABCDEF);
    // The rectangle is x, y, width, height: columns 10 to 14 go out, so column 15 still shows the
    // earlier pattern.
    Rect part(10, 20, 5, 5);
    ASSERT_TRUE(display->Redraw(&part));
    EXPECT_EQ(Shown(10, 20), 0xABCDEFu);
    EXPECT_EQ(Shown(15, 20), Pattern(15, 20));

    // A lost primary makes the copy fail with the presentation's context.
    win32::DirectDrawLoseSurfaces();
    // The lost primary makes the copy fail, and the error text carries the presentation step's
    // context.
    EXPECT_FALSE(display->Redraw(nullptr));
    EXPECT_EQ(display->mErrorString, "Redraw Windowed: DDERR_SURFACELOST");
    // The loss is reported but does not tear the display down.
    EXPECT_TRUE(display->mInitialized);
}

TEST_F(DDInterfaceInitTest, SecondInitRebuildsAndKeepsTheTester) {
    // With mRun3DTest set, Init runs the Direct3D self-test and keeps its tester.
    app.mRun3DTest = true;
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
    Orvo::D3DTester* tester = display->mD3DTester.get();
    ASSERT_NE(tester, nullptr);
    EXPECT_FALSE(tester->IsSupported());
    // Every surface here lives in system memory: no video memory, so no Direct3D.
    EXPECT_EQ(tester->mFailureReason, "Not enough video memory.");
    // The tester's refusal turns 3D off for this display.
    EXPECT_FALSE(display->mIs3D);
    win32::IDirectDrawSurface* firstPrimary = display->mPrimarySurface;
    // The extra reference keeps the old primary alive, so its address cannot be handed out again
    // and the pointer comparison below is meaningful; Release balances it.
    firstPrimary->AddRef();
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
    // The second Init rebuilds the surfaces but keeps the same tester object.
    EXPECT_EQ(display->mD3DTester.get(), tester);
    EXPECT_EQ(display->mInitCount, 2);
    EXPECT_NE(display->mPrimarySurface, firstPrimary);
    firstPrimary->Release();
}

// Rates below 60 and failed queries become 60, rates above 100 become 100, and either change marks
// vsync unusable; the frame time is 1000 / rate truncated, so 75 Hz gives 13 ms and 100 Hz gives
// 10 ms.
TEST_F(DDInterfaceInitTest, RefreshRateIsClampedAndMarkedUnusable) {
    struct Case {
        HRESULT result;
        DWORD hz;
        uint32_t rate;
        bool unusable;
        int milliseconds;
    } cases[] = {
        {DDERR_UNSUPPORTED, 75, 60, true, 16}, {DD_OK, 0, 60, true, 16},    {DD_OK, 59, 60, true, 16},
        {DD_OK, 60, 60, false, 16},            {DD_OK, 75, 75, false, 13},  {DD_OK, 100, 100, false, 10},
        {DD_OK, 101, 100, true, 10},           {DD_OK, 120, 100, true, 10},
    };
    for (const Case& c : cases) {
        // Resetting the flag each time makes every case show only its own outcome.
        app.mVSyncUnusable = false;
        DirectDrawSetMonitorFrequency(c.result, c.hz);
        ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
        EXPECT_EQ(display->mRefreshRate, c.rate) << c.hz;
        EXPECT_EQ(app.mVSyncUnusable, c.unusable) << c.hz;
        EXPECT_EQ(display->mMillisecondsPerFrame, c.milliseconds) << c.hz;
    }
}

// Each failing step returns its own result, names itself in the text, leaves the display
// uninitialised, and Redraw then fails.
TEST_F(DDInterfaceInitTest, FailuresNameTheirStep) {
    struct Case {
        const char* name;
        DDPIXELFORMAT desktop;
        win32::DirectDrawFault fault;
        HRESULT faultResult;
        int result;
        const char* text;
    } cases[] = {
        {"24-bit desktop", DirectDrawRgbFormat(24), DirectDrawFault::Create, DD_OK, Orvo::RESULT_INVALID_COLORDEPTH,
         ""},
        {"no DirectDraw", DirectDrawRgbFormat(32), DirectDrawFault::Create, DDERR_INVALIDPARAMS,
         Orvo::RESULT_DD_CREATE_FAIL, "DirectDrawCreateEx: DDERR_INVALIDPARAMS"},
        {"no surfaces", DirectDrawRgbFormat(32), DirectDrawFault::CreateSurface, DDERR_OUTOFMEMORY,
         Orvo::RESULT_SURFACE_FAIL, "CreateSurface Windowed Primary: E_OUTOFMEMORY"},
    };
    for (const Case& c : cases) {
        // A 24-bit desktop is refused by its depth before DirectDraw is made, so its DD_OK fault
        // never matters and no text is written.
        DirectDrawSetDesktop(DirectDrawDesktop{1024, 768, c.desktop});
        ScopedDirectDrawFault fault(c.fault, c.faultResult);
        // Clearing first is what lets the empty text of the 24-bit case prove that Init wrote
        // nothing.
        display->mErrorString.clear();
        // DDERR_OUTOFMEMORY is defined as E_OUTOFMEMORY in DirectDraw's header, which is why the
        // expected text names the latter.
        EXPECT_EQ(display->Init(window, true), c.result) << c.name;
        EXPECT_EQ(display->mErrorString, c.text) << c.name;
        EXPECT_FALSE(display->mInitialized) << c.name;
        EXPECT_FALSE(display->Redraw(nullptr)) << c.name;
    }
}

TEST_F(DDInterfaceInitTest, EntryPointsOfTheLibrary) {
    const auto createEx = Orvo::gDirectDrawCreateExFunc;
    const auto create = Orvo::gDirectDrawCreateFunc;
    ASSERT_NE(createEx, nullptr);
    ASSERT_NE(create, nullptr);
    // They are the exports of the module the application loaded.
    ASSERT_NE(Orvo::gDDrawModule, nullptr);
    // The stored pointer must be the exact export of the loaded module.
    EXPECT_EQ(reinterpret_cast<FARPROC>(createEx), GetProcAddress(Orvo::gDDrawModule, "DirectDrawCreateEx"));
    // Only the first-version entry point: no DirectDraw 7 object, surfaces made through
    // the first interface.
    Orvo::gDirectDrawCreateExFunc = nullptr;
    // With only DirectDrawCreate, Init still succeeds without a DirectDraw 7 object, and frames
    // are still shown.
    EXPECT_EQ(display->Init(window, true), Orvo::RESULT_OK);
    EXPECT_EQ(display->mDD7, nullptr);
    DrawPattern();
    EXPECT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(Shown(5, 5), Pattern(5, 5));
    // Neither: the creation step fails.
    Orvo::gDirectDrawCreateFunc = nullptr;
    // With neither entry point the creation step reports DDERR_NOTINITIALIZED under the
    // DirectDrawCreate context.
    EXPECT_EQ(display->Init(window, true), Orvo::RESULT_DD_CREATE_FAIL);
    EXPECT_EQ(display->mErrorString, "DirectDrawCreate: DDERR_NOTINITIALIZED");
    // Every check above is an EXPECT, so the globals are always restored for later tests.
    Orvo::gDirectDrawCreateExFunc = createEx;
    Orvo::gDirectDrawCreateFunc = create;
}

TEST_F(DDInterfaceInitTest, WindowedLetterboxWidensTheClientArea) {
    struct Case {
        int aspectNum, aspectDen;
        bool resizeDrawBuffer;
        int clientWidth;
        Rect presentation;
        int drawWidth;
        int mappedX;  // where client x = 80 lands in the draw surface
    } cases[] = {
        {16, 10, false, 960, Rect(80, 0, 800, 600), 800, 0},
        {16, 10, true, 960, Rect(0, 0, 960, 600), 960, 80},
        {4, 3, false, 800, Rect(0, 0, 800, 600), 800, 80},  // not wider: nothing changes
    };
    for (const Case& c : cases) {
        // The previous case may have widened the window, so each case starts again from an 800 x
        // 600 client.
        MoveWindow(window, WINDOW_X, WINDOW_Y, 800, 600, FALSE);
        app.mAspectCorrection = true;
        // At 16:10 and 600 rows the client becomes 600 * 16 / 10 = 960 wide; without resizing, the
        // 800-wide frame is centred at (960 - 800) / 2 = 80, so client x 80 is draw x 0; with
        // resizing, the draw buffer is 960 wide and x maps one to one.
        app.mAspectRatio = Orvo::IntFraction(c.aspectNum, c.aspectDen);
        app.mAspectResizeDrawBuffer = c.resizeDrawBuffer;
        ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right - client.left, c.clientWidth) << c.aspectNum;
        EXPECT_EQ(client.bottom - client.top, 600);
        EXPECT_EQ(display->mPresentationRect, c.presentation) << c.aspectNum;
        EXPECT_EQ(display->mDrawWidth, c.drawWidth);
        EXPECT_EQ(display->mLetterboxed, c.clientWidth != 800);
        // The presentation rectangle before the rule is what the application was told.
        EXPECT_EQ(app.mPresentationRect, Rect(0, 0, 800, 600));
        int x = 80, y = 10;
        display->MapWindowToDraw(&x, &y);
        EXPECT_EQ(x, c.mappedX);
        EXPECT_EQ(y, 10);
    }
    // The centred frame reaches the window with black bars beside it.
    app.mAspectRatio = Orvo::IntFraction(16, 10);
    app.mAspectResizeDrawBuffer = false;
    MoveWindow(window, WINDOW_X, WINDOW_Y, 800, 600, FALSE);
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
    DrawPattern();
    ASSERT_TRUE(display->Redraw(nullptr));
    // The frame's origin lands 80 pixels in, and its last column 799 lands at 80 + 799 = 879.
    EXPECT_EQ(Shown(80, 0), Pattern(0, 0));
    EXPECT_EQ(Shown(879, 599), Pattern(799, 599));
}

// On a 1280 x 720 desktop at 16:9, 800 x 600 scales by 720 / 600 = 1.2 to 960 x 720, centred at
// (1280 - 960) / 2 = 160; resizing gives a draw width of 600 * 16 / 9 = 1066.67, truncated to
// 1066. Without 3D the mode stays 800 x 600 and nothing is letterboxed.
TEST_F(DDInterfaceInitTest, FullScreenLetterboxOnlyWith3D) {
    struct Case {
        bool is3D, resizeDrawBuffer;
        Rect presentation;
        int drawWidth, displayWidth;
    } cases[] = {
        {true, false, Rect(160, 0, 960, 720), 800, 1280},
        {true, true, Rect(0, 0, 1280, 720), 1066, 1280},
        {false, false, Rect(0, 0, 800, 600), 800, 800},
    };
    for (const Case& c : cases) {
        app.mAspectResizeDrawBuffer = c.resizeDrawBuffer;
        display->mIs3D = c.is3D;
        // Geometry is reset each case before the desktop fields are set, because
        // ApplyFullScreenLetterbox is called directly here without Init.
        display->SetGeometryDefaults(window, false);
        display->mDesktopWidth = 1280;
        display->mDesktopHeight = 720;
        display->mDesktopAspect = Orvo::IntFraction(16, 9);
        display->ApplyFullScreenLetterbox();
        EXPECT_EQ(display->mPresentationRect, c.presentation);
        EXPECT_EQ(display->mDrawWidth, c.drawWidth);
        EXPECT_EQ(display->mDisplayWidth, c.displayWidth);
        EXPECT_EQ(display->mLetterboxed, c.is3D);
    }
}

TEST_F(DDInterfaceInitTest, FullScreenFlipsTheFrameToTheDisplay) {
    app.mFullScreenDepth = 32;
    ASSERT_EQ(display->Init(window, false), Orvo::RESULT_OK) << display->mErrorString;
    // A full-screen display has a back buffer, so frames are flipped.
    ASSERT_NE(display->mSecondarySurface, nullptr);
    EXPECT_EQ(display->mPresentationRect, Rect(0, 0, 800, 600));
    DrawPattern();
    ASSERT_TRUE(display->Redraw(nullptr));
    // After the flip the primary holds the frame that was drawn.
    EXPECT_EQ(Pixel(display->mPrimarySurface, 0, 0), Pattern(0, 0));
    EXPECT_EQ(Pixel(display->mPrimarySurface, 799, 599), Pattern(799, 599));

    // The window shows the mode scaled to the desktop: 800 x 600 on 1024 x 768.
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = platform::ReadPresentedPixels(window, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    for (const auto& [x, y] : {std::pair{10, 10}, {400, 300}, {790, 590}}) {
        // 1024 / 800 and 768 / 600 are both 1.28; sampling at the scaled pixel centre avoids the
        // edges where neighbours blend, so x = 10 reads column int(10.5 * 1.28) = 13.
        const int sx = int((x + 0.5) * 1.28), sy = int((y + 0.5) * 1.28);
        EXPECT_EQ(shown[size_t(sy) * size_t(width) + size_t(sx)], Pattern(x, y)) << x << "," << y;
    }

    // A Windows box open: the frame is copied, not flipped.
    FillSurface(display->mDrawSurface, 0x00FF00);
    // With a popup open the frame is copied onto the primary instead of flipped.
    app.mPopupOpen = true;
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(Pixel(display->mPrimarySurface, 5, 5), 0x00FF00u);

    // A 16-bit mode gives a 5-6-5 display.
    app.mPopupOpen = false;
    app.mFullScreenDepth = 16;
    ASSERT_EQ(display->Init(window, false), Orvo::RESULT_OK);
    EXPECT_EQ(display->mBitsPerPixel, 16u);
    // 0x07E0 is six green bits at bits 5 to 10 of a 5-6-5 pixel.
    EXPECT_EQ(display->mGreenMask, 0x07E0u);
}

TEST_F(DDInterfaceInitTest, AskingFor3DSetsUpTheRendererDevice) {
    for (bool windowed : {true, false}) {
        display->mIs3D = true;
        ASSERT_EQ(display->Init(window, windowed), Orvo::RESULT_OK) << windowed << " " << display->mErrorString;
        // The device is made in both modes, and the screen image becomes its render target.
        ASSERT_NE(display->mD3DInterface->mD3DDevice, nullptr) << windowed;
        EXPECT_TRUE(display->GetScreenImage()->IsD3DTarget()) << windowed;
        // Back to 2D: the device goes with the old set-up.
        display->mIs3D = false;
        EXPECT_EQ(display->Init(window, windowed), Orvo::RESULT_OK) << windowed;
        // The interface object stays, but the 2D Init leaves it without a device.
        EXPECT_EQ(display->mD3DInterface->mD3DDevice, nullptr) << windowed;
    }
}

TEST_F(DDInterfaceInitTest, AFailedDeviceGivesThe3DFailure) {
    display->mIs3D = true;
    // The fault is cleared straight after Init, so the 2D retry below is not affected by it.
    win32::DirectDrawSetFault(win32::DirectDrawFault::Direct3D, win32::DDERR_GENERIC);
    EXPECT_EQ(display->Init(window, true), Orvo::RESULT_3D_FAIL);
    win32::DirectDrawSetFault(win32::DirectDrawFault::Direct3D, win32::DD_OK);
    // The 3D failure prefixes its text and names the QueryInterface step that failed.
    EXPECT_EQ(display->mErrorString, "3D init error: QueryInterface IID_IDirect3D7: DSERR_GENERIC");
    EXPECT_FALSE(display->mInitialized);
    // The application's fallback: 2D and again.
    display->mIs3D = false;
    EXPECT_EQ(display->Init(window, true), Orvo::RESULT_OK);
}

// A window keeps a video-memory surface beside its draw surface; drawing in video memory
// moves the screen image onto it and presents from it. Only a refused surface turns the
// mode off.
TEST_F(DDInterfaceInitTest, WindowedVideoMemoryDrawingUsesTheSecondarySurface) {
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
    ASSERT_NE(display->mSecondarySurface, nullptr) << "made whatever the mode";
    EXPECT_FALSE(display->mDrawInVideoMemory);
    EXPECT_EQ(display->GetScreenImage()->mSurface, display->mDrawSurface);

    // Switching on moves the screen image onto the secondary surface, which may not be locked.
    display->SetDrawInVideoMemory(true);
    EXPECT_TRUE(display->mDrawInVideoMemory);
    Orvo::DDImage* screen = display->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mSurface, display->mSecondarySurface);
    EXPECT_TRUE(screen->mLockForbidden);
    EXPECT_TRUE(screen->mSurfaceInVideoMemory);
    EXPECT_EQ(screen->GetWidth(), 800);
    DrawPattern();
    // The fill is written after the pattern, so the window showing the fill proves the frame is
    // taken from the secondary surface.
    FillSurface(display->mSecondarySurface, 0x3C5A78);
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(Shown(0, 0), 0x3C5A78u) << "the frame comes from the video-memory surface";
    EXPECT_EQ(Shown(799, 599), 0x3C5A78u);

    display->SetDrawInVideoMemory(false);
    EXPECT_EQ(display->GetScreenImage()->mSurface, display->mDrawSurface);
    EXPECT_FALSE(display->GetScreenImage()->mLockForbidden);

    // Dropping the secondary forces SetDrawInVideoMemory to create a new one, which is where the
    // fault bites.
    display->mSecondarySurface->Release();
    display->mSecondarySurface = nullptr;
    {
        ScopedDirectDrawFault fault(DirectDrawFault::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
        display->SetDrawInVideoMemory(true);
    }
    // The refused surface leaves the mode off and the screen image on the lockable draw surface.
    EXPECT_FALSE(display->mDrawInVideoMemory);
    EXPECT_EQ(display->mSecondarySurface, nullptr);
    EXPECT_EQ(display->GetScreenImage()->mSurface, display->mDrawSurface);
    EXPECT_FALSE(display->GetScreenImage()->mLockForbidden);
}

TEST_F(DDInterfaceInitTest, TimedCopyGivesUpAfterThreeFailedScanLines) {
    // Waiting for vsync without sleeping times the copy by scan line; each failed timing raises
    // the count until it stops at 3.
    app.mWaitForVSync = true;
    app.mSleepForVSync = false;
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
    DrawPattern();
    for (int frame = 1; frame <= 5; ++frame) {
        ASSERT_TRUE(display->Redraw(nullptr));
        EXPECT_EQ(display->mScanLineFailCount, std::min(frame, 3));
        // Every frame is shown whether or not the timing worked.
        EXPECT_EQ(Shown(799, 599), Pattern(799, 599));
    }
    // Init keeps the count: timing stays off for this display.
    ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
    // Init leaves the count at 3, so timing stays off.
    EXPECT_EQ(display->mScanLineFailCount, 3);
}

// Images made and destroyed on the loading thread wait while the display's lock is held,
// so the live-image set and a dying image's textures change only in step with the display.
TEST_F(DDInterfaceInitTest, ImagesComeAndGoUnderTheDisplayLock) {
    // The image is made before the lock is taken, so it is already in the live set.
    auto* made = new Orvo::MemoryImage(&app);
    std::future<void> dying;
    {
        Orvo::CriticalSectionGuard held(&display->mCritSect);
        dying = std::async(std::launch::async, [made] { delete made; });
        // Holding the lock blocks the deleting thread: the 300 ms wait times out and the image is
        // still listed.
        EXPECT_EQ(dying.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        EXPECT_EQ(app.mLiveImages.count(made), 1u);
    }
    // Releasing the lock lets the delete finish and take the image out of the set.
    dying.wait();
    EXPECT_EQ(app.mLiveImages.count(made), 0u);

    std::future<Orvo::MemoryImage*> born;
    {
        Orvo::CriticalSectionGuard held(&display->mCritSect);
        born = std::async(std::launch::async, [this] { return new Orvo::MemoryImage(&app); });
        EXPECT_EQ(born.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        // The constructor is blocked as well, so the set stays empty until the lock is released.
        EXPECT_EQ(app.mLiveImages.size(), 0u);
    }
    Orvo::MemoryImage* image = born.get();
    EXPECT_EQ(app.mLiveImages.count(image), 1u);
    // Deleting the new image leaves the live set as it was found.
    delete image;
}

}  // namespace
