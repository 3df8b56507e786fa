// OrvoAppBase.cpp - construction, the start-up sequence, the run sequence, the orderly
// shutdown and the destruction of the application object.
#include "framework/app/OrvoAppBase.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "framework/core/Common.h"
#include "framework/core/Debug.h"
#include "framework/app/MTRand.h"
#include "framework/app/Globals.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"
#include "framework/resourcemanager/ResourceManager.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Cursor.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {

// Set by the constructor and cleared by the destructor only while it still points at this object.
OrvoAppBase* gAppBase = nullptr;
// Initialize fills it from GetModuleHandleA(nullptr) when it is still null at that point.
win32::HINSTANCE gHInstance = nullptr;

namespace {

// The folder part of a path: everything before the last separator.
std::string FolderOf(const std::string& path) {
    // Both separators count, so "C:\\Games\\run.exe" gives "C:\\Games"; a bare name gives an empty
    // string, and Initialize then leaves the working folder unchanged.
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Built-in texts that the constructor puts into the string table, so dialogs find these ids before
// any properties file is read.
const struct {
    const char* id;
    const wchar_t* text;
} kDefaultStrings[] = {
    {"DIALOG_BUTTON_OK", L"OK"},
    {"DIALOG_BUTTON_CANCEL", L"CANCEL"},
    {"UPDATE_CHECK_TITLE", L"Update Check"},
    {"UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ..."},
    {"UP_TO_DATE_TITLE", L"Up to Date"},
    {"UP_TO_DATE_BODY", L"There are no updates available for this product at this time."},
    {"NEW_VERSION_TITLE", L"New Version"},
    {"NEW_VERSION_BODY",
     L"There is an update available for this product.  Would you like to visit the web site to download it?"},
};

}  // namespace

// Registers this object as the current host of each lower layer before anything else runs, so the
// managers made further down can reach it.
OrvoAppBase::OrvoAppBase() {
    gAppBase = this;
    ImageRegistry::SetCurrent(this);
    DisplayHost::SetCurrent(this);
    WidgetHost::SetCurrent(this);
    ErrorReporter::SetCurrent(this);
    ResourceHost::SetCurrent(this);

    // The handles are kept for the object's lifetime and freed last in the destructor;
    // CheckDirectXLibraries later ends the process when the ddraw or dsound handle is null.
    mVersionModule = win32::LoadLibraryA("version.dll");
    mDDrawModule = win32::LoadLibraryA("ddraw.dll");
    mDSoundModule = win32::LoadLibraryA("dsound.dll");
    // Only the first object to load ddraw.dll fills the global; a later object leaves it as it is.
    if (gDDrawModule == nullptr) gDDrawModule = mDDrawModule;
    if (win32::HMODULE user32 = win32::GetModuleHandleA("user32.dll")) {
        mGetLastInputInfoFunc = win32::GetProcAddress(user32, "GetLastInputInfo");
    }
    ImageLib::LoadJ2kCodec();

    // The array is one byte longer than the size passed and starts zeroed, so the path stays
    // terminated even when the module name is cut short.
    char programPath[257] = {};
    win32::GetModuleFileNameA(nullptr, programPath, 256);
    mChangeDirTo = FolderOf(programPath);
    mProductVersion = ReadProductVersion(programPath);

    mTimeLoaded = win32::GetTickCount();
    mLastPresentTime = win32::timeGetTime();
    // Making the next draw time equal to the last present time makes the first draw due at once.
    mNextDrawTime = mLastPresentTime;

    for (const auto& entry : kDefaultStrings) SetStringProperty(entry.id, entry.text);

    mWidgetMgr = new WidgetManager(this);
    mResources = new ResourceManager(this);
    // Zero until Initialize records the main thread; while it is zero, PerformShutdown runs on
    // whatever thread calls it.
    mPrimaryThreadId = 0;

    mIsTabletPC = win32::GetSystemMetrics(win32::SM_TABLETPC) != 0;
    // Page flipping is turned off on tablet PCs whatever the game set before.
    if (mIsTabletPC) mUsePageFlip = false;
}

OrvoAppBase::~OrvoAppBase() {
    // The shutdown steps run here too when the game never called PerformShutdown; when it did, the
    // call returns at once.
    PerformShutdown();
    // Must come before the display is deleted: the questions read mDisplayInterface and are
    // skipped when it is null.
    AskAboutHardwareAcceleration();

    if (mInvisibleWindow != nullptr) {
        // The pointer that Initialize stored in the window is cleared before DestroyWindow, so the
        // messages sent during destruction do not carry a pointer to this half-destroyed object.
        win32::SetWindowLongPtrA(mInvisibleWindow, win32::GWLP_USERDATA, 0);
        win32::DestroyWindow(mInvisibleWindow);
        mInvisibleWindow = nullptr;
    }

    DeleteDialogs();
    // The widgets go first, then the resource records, then the overlay images, so every holder of
    // a shared image has let it go before DeleteSharedImages asserts zero reference counts.
    delete mWidgetMgr;
    mWidgetMgr = nullptr;
    // Its records hold shared images and sound ids: it goes before both.
    delete mResources;
    mResources = nullptr;
    mOverlays.DeleteImages();

    DeleteSharedImages();

    // The display goes after every image that may hold its surfaces, and the sound objects follow
    // it.
    delete mDisplayInterface;
    mDisplayInterface = nullptr;
    delete mMusicPlayer;
    mMusicPlayer = nullptr;
    delete mSoundMgr;
    mSoundMgr = nullptr;

    if (mMainWindow != nullptr) {
        win32::SetWindowLongPtrA(mMainWindow, win32::GWLP_USERDATA, 0);
        win32::DestroyWindow(mMainWindow);
        mMainWindow = nullptr;
    }

    // The loading thread is waited for and then joined; the cursor thread was already joined in
    // PerformShutdown when that ran on this thread.
    AwaitLoadingThread();
    if (mLoadingThread.joinable()) mLoadingThread.join();
    if (mCursorThread.joinable()) mCursorThread.join();
    if (gAppBase == this) gAppBase = nullptr;
    // Each registration is cleared only when it still names this object, so a newer object's
    // registration stays.
    if (ImageRegistry::Current() == this) ImageRegistry::SetCurrent(nullptr);
    if (DisplayHost::Current() == this) DisplayHost::SetCurrent(nullptr);
    if (WidgetHost::Current() == this) WidgetHost::SetCurrent(nullptr);
    if (ErrorReporter::Current() == this) ErrorReporter::SetCurrent(nullptr);
    if (ResourceHost::Current() == this) ResourceHost::SetCurrent(nullptr);

    SaveDemoFile();

    if (mSingleInstanceMutex != nullptr) win32::CloseHandle(mSingleInstanceMutex);
    if (mDDrawModule != nullptr) win32::FreeLibrary(mDDrawModule);
    if (mDSoundModule != nullptr) win32::FreeLibrary(mDSoundModule);
    if (mVersionModule != nullptr) win32::FreeLibrary(mVersionModule);
}

// The questions about keeping Direct3D that the end of a session may ask.
void OrvoAppBase::AskAboutHardwareAcceleration() {
    if (mDisplayInterface == nullptr) return;
    const std::string caption =
        mFullCompanyName + " " + GetStringProperty("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    const uint32_t flags = win32::MB_YESNO | win32::MB_ICONQUESTION;
    bool asked = false;
    // A switch made this session is stored silently when the registry already holds the setting or
    // 3D is recommended; otherwise the user is asked only while 3D is on. A "No" turns 3D off but
    // writes nothing.
    if (m3DSwitchedThisSession) {
        bool stored = false;
        if (ReadRegistryBool("Is3D", &stored) || Is3DRecommended()) {
            WriteRegistryBool("Is3D", mDisplayInterface->mIs3D);
        } else if (Is3DMode()) {
            asked = true;
            const std::string text = GetStringProperty(
                "HARDWARE_ACCEL_SWITCHED_ON",
                "Hardware Acceleration was switched on during this session.\r\n"
                "If this resulted in slower performance, it should be switched off.\r\n"
                "Would you like to keep Hardware Acceleration switched on?");
            const bool keep = win32::MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags) == win32::IDYES;
            mDisplayInterface->mIs3D = keep;
            if (keep) WriteRegistryBool("Is3D", true);
        }
    }
    // The second question comes only when the first was not asked, Direct3D reported a failure and
    // this is not a screen saver; only a "No" writes false.
    if (!asked && gD3DFailed && !mScreenSaverMode) {
        const std::string text = GetStringProperty(
            "HARDWARE_ACCEL_NOT_WORKING",
            "Hardware Acceleration may not have been working correctly during this session.\r\n"
            "If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n"
            "Would you like to keep Hardware Acceleration switched on?");
        if (win32::MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags) == win32::IDNO) {
            WriteRegistryBool("Is3D", false);
        }
    }
}

void OrvoAppBase::DeleteSharedImages() {
    // The display's lock is taken only when a display exists; without one the images are deleted
    // unlocked.
    std::optional<CriticalSectionGuard> guard;
    if (mDisplayInterface != nullptr) guard.emplace(&mDisplayInterface->mCritSect);
    for (auto& entry : mSharedImages) {
        // A nonzero count means some holder still refers to the image when it is deleted.
        ORVO_ASSERT(entry.second.mRefCount == 0, "aSharedImage->mRefCount == 0");
        delete entry.second.mImage;
        entry.second.mImage = nullptr;
    }
    mSharedImages.clear();
}

void OrvoAppBase::ExitApp(int code) {
    RestoreDisplaySettings();
    // Flushes every open C output stream before std::exit, which runs static destructors but not
    // those of objects on the stack.
    std::fflush(nullptr);
    std::exit(code);
}

void OrvoAppBase::ClearKeyStates() {
    if (mWidgetMgr) mWidgetMgr->mKeyDown.fill(false);
    mCtrlDown = false;
    mAltDown = false;
}

void OrvoAppBase::RestoreDisplaySettings() {
    // The desktop mode is never changed on this system (the change is always refused).
    mSwitchDesktopMode = false;
}

MusicInterface* OrvoAppBase::CreateMusicPlayer(win32::HWND window) {
    // mNoMusic takes precedence over mUseFModMusic; BASS is the default library.
    if (mNoMusic) return new MusicInterface();
    if (mUseFModMusic) return new FModMusicInterface(window);
    return new BassMusicInterface(window);
}

void OrvoAppBase::OnInstanceAlreadyRunning() {
    if (!mSingleCopyOnly) return;
    // The broadcast with the registered "Notify" message lets the running copy react; it is
    // skipped when registration returned 0.
    if (mNotifyMessage != 0) win32::PostMessageA(win32::HWND_BROADCAST, mNotifyMessage, 0, 0);
    // A refused second copy did not fail, so it ends with 0.
    ExitApp(0);
}

// The default returns false, so Initialize moves into the program's folder.
bool OrvoAppBase::InterceptChangeDirectory(const std::string&) { return false; }

void OrvoAppBase::Initialize() {
    // Recorded before the shut-down check, so a shutdown asked from another thread later is only
    // flagged.
    mPrimaryThreadId = win32::GetCurrentThreadId();
    if (mIsShutDown) return;

    CheckDirectXLibraries();
    OnInitStart();
    LoadSettingsFromRegistry();
    SetUpSharedDataFolder();
    if (!mCommandLineParsed) ReadCommandLine();
    // A screen saver is never limited to one copy, whatever the game set.
    if (mScreenSaverMode) mSingleCopyOnly = false;
    if (gHInstance == nullptr) gHInstance = win32::GetModuleHandleA(nullptr);
    if (!InterceptChangeDirectory(mChangeDirTo) && !mChangeDirTo.empty()) {
        win32::SetCurrentDirectoryA(mChangeDirTo.c_str());
    }
    if (gPakInterface != nullptr) gPakInterface->AddPakFile("main.pak");

    mNotifyMessage = win32::RegisterWindowMessageA(("Notify" + mProductName).c_str());
    // CreateMutexA returns a handle even when the named mutex exists; only GetLastError tells that
    // another copy holds the name.
    mSingleInstanceMutex = win32::CreateMutexA(nullptr, win32::TRUE, (mProductName + "Mutex").c_str());
    if (win32::GetLastError() == win32::DWORD(win32::ERROR_ALREADY_EXISTS)) OnInstanceAlreadyRunning();

    mRandSeed = win32::GetTickCount();
    // The seed is kept in mRandSeed; the C library's rand is seeded separately below.
    SeedRandom(mRandSeed);
    if (mRecordingDemo) CheckDemoFileWritable();
    if (mPlayingDemo) {
        std::string errorText;
        // A demo that cannot be loaded ends the process with code 1 after its error box.
        if (!LoadDemoFile(&errorText)) {
            mPlayingDemo = false;
            ShowErrorBoxA(errorText);
            ExitApp(1);
        }
    }
    std::srand(win32::GetTickCount());

    RegisterWindowClasses();
    mInvisibleWindow = win32::CreateWindowExA(0, "InvisWindow", mWindowTitle.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr,
                                              gHInstance, nullptr);
    if (mInvisibleWindow != nullptr) {
        win32::SetWindowLongPtrA(mInvisibleWindow, win32::GWLP_USERDATA, reinterpret_cast<win32::LONG_PTR>(this));
    }
    mCursors.CreateOwn();
    OnBeforeWindowCreate();
    // Both display rectangles start as the full game area; InitDisplayInterface replaces them once
    // the display reports its size.
    mWidgetMgr->SetDisplayRects(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

    // A window at least as wide or tall as the screen becomes full screen: an 800x600 game on an
    // 800x600 desktop is forced, while on 1024x768 it stays windowed.
    if (mWindowedWanted && !mSwitchDesktopMode &&
        (mWidth >= win32::GetSystemMetrics(win32::SM_CXSCREEN) ||
         mHeight >= win32::GetSystemMetrics(win32::SM_CYSCREEN))) {
        mWindowedWanted = false;
        mForcedFullScreen = true;
    }
    // Changing the desktop's own mode is refused on this system: the display takes the
    // full screen itself.
    if (mSwitchDesktopMode) {
        mSwitchDesktopMode = false;
        mWindowedWanted = false;
    }

    CreateMainWindow();
    if (mPlayingDemo) ReadDemoVideoData();

    // A sound manager made earlier by the game is kept; without music it gets no window.
    if (mSoundMgr == nullptr) mSoundMgr = new DSoundManager(mNoMusic ? nullptr : mMainWindow, mUseFModMusic);
    ApplySfxVolume(mSfxVolume);
    // The music player is given the invisible window, not the main one.
    mMusicPlayer = CreateMusicPlayer(mInvisibleWindow);
    ApplyMusicVolume(mMusicVolume);

    if (mScreenSaverMode) SelectCursor(CURSOR_HIDDEN);
    OnInitDone();
    mInitialized = true;
}

void OrvoAppBase::CheckDirectXLibraries() {
    // Both DirectX libraries are needed; a missing one shows the box and ends the process with
    // code 1.
    if (mDDrawModule != nullptr && mDSoundModule != nullptr) return;
    const std::string caption = GetStringProperty("YOU_NEED_DIRECTX", "You need DirectX");
    const std::string text = GetStringProperty(
        "APP_REQUIRES_DIRECTX",
        "This application requires DirectX to run.  You can get DirectX at http://www.microsoft.com/directx");
    win32::MessageBoxA(nullptr, text.c_str(), caption.c_str(), win32::MB_ICONERROR);
    ExitApp(1);
}

// The shared data folder: common application data, then company, then product.
void OrvoAppBase::SetUpSharedDataFolder() {
    // Before Vista the shared data folder keeps its default.
    if (!IsWindowsVistaOrLater()) return;
    using FolderPathFunc = win32::HRESULT (*)(win32::HWND, int, win32::HANDLE, win32::DWORD, char*);
    win32::HMODULE shell = win32::LoadLibraryA("shell32.dll");
    auto getFolderPath = reinterpret_cast<FolderPathFunc>(win32::GetProcAddress(shell, "SHGetFolderPathA"));
    if (getFolderPath == nullptr) {
        if (shell != nullptr) win32::FreeLibrary(shell);
        // When shell32 lacks SHGetFolderPathA, shfolder.dll is tried instead.
        shell = win32::LoadLibraryA("shfolder.dll");
        getFolderPath = reinterpret_cast<FolderPathFunc>(win32::GetProcAddress(shell, "SHGetFolderPathA"));
    }
    char folder[win32::MAX_PATH + 1] = {};
    if (getFolderPath != nullptr && win32::SUCCEEDED(getFolderPath(nullptr, win32::CSIDL_COMMON_APPDATA, nullptr, 0, folder))) {
        // The folder ends with a backslash, e.g. "<common data>\\<company>\\<product>\\", and a
        // relative demo file name is then placed below it.
        SetSharedDataFolder(StripTrailingSlash(folder) + "\\" + mCompanyName + "\\" + mProductName + "\\");
        mDemoFileName = MakeDemoNameAbsolute(mDemoFileName, GetSharedDataFolder());
    }
    if (shell != nullptr) win32::FreeLibrary(shell);
}

void OrvoAppBase::RegisterWindowClasses() {
    win32::WNDCLASSA mainClass{};
    // Only the main class takes CS_DBLCLKS, so only the main window receives the double-click
    // messages; a failed registration is just logged.
    mainClass.style = win32::CS_DBLCLKS;
    mainClass.lpfnWndProc = &OrvoAppBase::MainWindowProc;
    mainClass.hInstance = gHInstance;
    mainClass.lpszClassName = "MainWindow";
    if (win32::RegisterClassA(&mainClass) == 0) DebugPrintf("RegisterClassA(MainWindow) failed\n");

    win32::WNDCLASSA invisibleClass{};
    invisibleClass.lpfnWndProc = &OrvoAppBase::MainWindowProc;
    invisibleClass.hInstance = gHInstance;
    invisibleClass.lpszClassName = "InvisWindow";
    if (win32::RegisterClassA(&invisibleClass) == 0) DebugPrintf("RegisterClassA(InvisWindow) failed\n");
}

int OrvoAppBase::InitDisplayInterface() {
    OnBeforeDisplayInit();
    // Native image data is dropped before the display starts, because it belongs to the display
    // being replaced.
    DropImagesNativeData();
    const int result = mDisplayInterface->Init(mMainWindow, mWindowedNow);
    // The video data is recorded whatever Init returned, so a demo sees failed starts too.
    RecordVideoData();
    if (result == RESULT_OK) {
        // The picture is centred in the game area: an 800-wide area with a 640-wide display puts
        // it at x = 80.
        const Rect screen((mWidth - mDisplayInterface->mDisplayWidth) / 2,
                          (mHeight - mDisplayInterface->mDisplayHeight) / 2, mDisplayInterface->mDisplayWidth,
                          mDisplayInterface->mDisplayHeight);
        mScreenRect = screen;
        mWidgetMgr->SetDisplayRects(screen, mDisplayInterface->mPresentationRect);
        OnAfterDisplayInit();
    }
    return result;
}

void OrvoAppBase::Run() {
    if (mIsShutDown) return;
    LaunchCursorThread();
    if (mAutoStartLoadingThread) LaunchLoadingThread();
    win32::ShowWindow(mMainWindow, win32::SW_SHOW);
    win32::SetFocus(mMainWindow);
    // One-millisecond timer resolution for the loop's timing and sleeps, ended by the matching
    // timeEndPeriod after the loop.
    win32::timeBeginPeriod(1);

    const uint32_t start = win32::timeGetTime();
    mInMainLoop = true;
    mLastInputTime = start;
    mLastTimerTime = start;
    mTimerRunStart = start;

    RunMainLoop();

    // Widgets queued for deletion are deleted before the loading thread is awaited and the
    // settings saved.
    FlushWidgetDeletes();
    mInMainLoop = false;
    AwaitLoadingThread();
    PrintRunStatistics(start);

    win32::timeEndPeriod(1);
    OnMainLoopDone();
    SaveSettingsToRegistry();
}

void OrvoAppBase::PrintRunStatistics(uint32_t start) {
    char line[128];
    std::snprintf(line, sizeof(line), "Seconds       = %g\r\n", (win32::timeGetTime() - start) / 1000.0);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof(line), "Sleep Count   = %d\r\n", mSleepCount);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof(line), "Update Count  = %d\r\n", mUpdateCount);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof(line), "Draw Count    = %d\r\n", mDrawCount.load());
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof(line), "Draw Time     = %d\r\n", mTotalDrawTime);
    win32::OutputDebugStringA(line);
    std::snprintf(line, sizeof(line), "Screen Blt    = %d\r\n", mLastBltTime);
    win32::OutputDebugStringA(line);
    const int busy = mTotalDrawTime + mLastBltTime;
    if (busy > 0) {
        // Draws per millisecond of draw and blit time, times 1000: 600 draws over 10000 ms gives
        // 60; the busy > 0 test avoids a division by zero.
        std::snprintf(line, sizeof(line), "Avg FPS       = %d\r\n", mDrawCount.load() * 1000 / busy);
        win32::OutputDebugStringA(line);
    }
}

void OrvoAppBase::PerformShutdown() {
    // From any thread but the main one, the call only sets the flag and returns.
    if (mPrimaryThreadId != 0 && win32::GetCurrentThreadId() != mPrimaryThreadId) {
        mShutdownRequested = true;
        return;
    }
    if (mIsShutDown) return;

    // Both flags are set before the hook runs, so a nested call returns at the shut-down check.
    mExitNestedLoop = true;
    mIsShutDown = true;
    OnShutdownStart();
    if (mPlayingDemo) {
        // The volumes the playback mute kept (0.0 when it never muted).
        ApplyMusicVolume(mSavedMusicVolume);
        ApplySfxVolume(mSavedSfxVolume);
    }

    while (mCursorThreadRunning.load()) win32::Sleep(10);
    if (mCursorThread.joinable()) mCursorThread.join();

    if (mMusicPlayer != nullptr) mMusicPlayer->StopAllMusic();
    // A full-screen display's mode is given back to the desktop before the window is hidden.
    if (!mWindowedNow && mDisplayInterface != nullptr && mDisplayInterface->mDD != nullptr) {
        mDisplayInterface->mDD->RestoreDisplayMode();
    }
    if (mMainWindow != nullptr) win32::ShowWindow(mMainWindow, win32::SW_HIDE);
    RestoreDisplaySettings();
    // Settings are saved only when they were read, so a start that never read them does not
    // overwrite the stored values with defaults.
    if (mSettingsRead) SaveSettingsToRegistry();
    ImageLib::FreeJ2kCodec();
}

}  // namespace Orvo
