// OrvoAppBase.h - the application object every subsystem reaches through gAppBase.
// The class grows by concern; each section below belongs to one area of the framework.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <list>
#include <thread>
#include <utility>
#include <vector>

#include "framework/app/AppCursors.h"
#include "framework/app/CornerOverlays.h"
#include "framework/app/CrashNotes.h"
#include "framework/app/DemoInput.h"
#include "framework/app/DemoSession.h"
#include "framework/app/DialogRegistry.h"
#include "framework/app/FrameClock.h"
#include "framework/app/ProductVersion.h"
#include "framework/app/SharedImageCache.h"
#include "framework/core/Buffer.h"
#include "framework/core/CritSect.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/IntFraction.h"
#include "framework/core/Rect.h"
#include "framework/display/DDImage.h"
#include "framework/display/DisplayHost.h"
#include "framework/graphics/SharedImage.h"
#include "framework/resources/PropertiesHost.h"
#include "framework/resources/ResourceHost.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/DialogListener.h"
#include "framework/widgets/WidgetHost.h"
#include "platform/Library.h"
#include "platform/MessageQueue.h"
#include "platform/Win32Types.h"

namespace Orvo {

class Color;
class DDImage;
class Dialog;
class DDInterface;
class Image;
class MemoryImage;
class MusicInterface;
class NativeDisplay;
class ResourceManager;
class SoundManager;
class Widget;
class WidgetManager;

// A widget waiting to be deleted, with the update depth at which it was queued.
struct WidgetSafeDeleteInfo {
    int mUpdateDepth;
    Widget* mWidget;
};

// The application object. The settings and services the lower layers need are declared
// by them (DisplayHost with the image registry, WidgetHost, ErrorReporter) and
// implemented here; the constructor registers the object with each. It listens to the
// buttons of its dialogs as their DialogListener and hands them on as its own button
// events.
class OrvoAppBase : public DisplayHost,
                    public WidgetHost,
                    public ErrorReporter,
                    public PropertiesHost,
                    public ResourceHost,
                    public ButtonListener,
                    public DialogListener,
                    public FrameClockState,
                    public DemoSessionState,
                    public AppCursorsState,
                    public DialogRegistryState {
public:
    OrvoAppBase();
    virtual ~OrvoAppBase();

    OrvoAppBase(const OrvoAppBase&) = delete;
    OrvoAppBase& operator=(const OrvoAppBase&) = delete;

    // --- Start-up, run and shutdown (OrvoAppBase.cpp)

    // The start-up sequence: settings, command line, working folder, windows, display,
    // sound. Fatal problems end the process through ExitApp.
    virtual void Initialize();
    // Starts the threads, runs the main loop until shutdown, then saves the settings.
    virtual void Run();
    // Orderly shutdown, once; from another thread it only asks the main loop for it.
    virtual void PerformShutdown();
    // The silent player when mNoMusic, else the library player.
    virtual MusicInterface* CreateMusicPlayer(win32::HWND window);
    // Starts (or restarts) the display on the main window; the display's result code.
    int InitDisplayInterface();

    // Hooks with empty bodies, in the order they are called.
    virtual void OnInitStart() {}
    virtual void OnBeforeWindowCreate() {}
    virtual void OnBeforeDisplayInit() {}
    virtual void OnAfterDisplayInit() {}
    virtual void OnInitDone() {}
    virtual void OnLoadingDone() {}
    virtual void OnMainLoopDone() {}
    virtual void OnShutdownStart() {}
    // Crash reporting: told of a crash, the application's own text for the report, extra
    // fields of an upload, and a file to attach instead of the demo ("" for none).
    // A crash hands its facts to the report helper from a signal handler, which runs no
    // application code: it marks the application crashed and silences the sound, and the
    // helper hides the main window, so OnCrashDetected serves callers that report a fault
    // themselves. The other three are asked on the main thread, at start-up and whenever
    // the application calls CrashInfoChanged, and the handler hands on their answers.
    virtual void OnCrashDetected();
    virtual std::string GetCrashInfoText();
    virtual void AddCrashReportFields(std::map<std::string, std::string>& /*fields*/) {}
    virtual std::string GetCrashAttachmentPath() { return ""; }
    // The application says that its crash text, fields or attachment changed; on the main
    // thread. The framework calls it at start-up and when it makes the main window.
    void CrashInfoChanged();
    // Only with mSingleCopyOnly: tells the first copy and ends this one.
    virtual void OnInstanceAlreadyRunning();
    // True keeps the working folder as it is.
    virtual bool InterceptChangeDirectory(const std::string& dir);

    // --- Identity, options, owned objects and run state (OrvoAppBase.cpp)

    // Identity and options; a game sets these in its own constructor. The display's size,
    // depth, page-flip, 3D, aspect and vertical-sync settings are DisplayHost's.
    std::string mFullCompanyName;
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::string mWindowTitle = "OrvoApp";
    std::string mRegistryKey;
    std::string mChangeDirTo;
    std::string mProductVersion;
    int mPreferredX = -1;  // -1: centred
    int mPreferredY = -1;
    bool mWindowedWanted = true;
    bool mWindowedNow = true;
    bool mSwitchDesktopMode = false;
    bool mForcedFullScreen = false;
    bool mColorDepthProblem = false;
    bool mNoMusic = false;
    bool mUseFModMusic = false;
    bool mSingleCopyOnly = false;
    bool mAutoStartLoadingThread = true;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    bool mIsTabletPC = false;
    bool mRefreshLockedUpdates = false;
    int mRefreshRate = 100;
    int mUpdateIntervalMs = 10;
    double mSpeedMultiplier = 1.0;

    // Windows and owned objects (the display is in the images section, the cursors in
    // theirs).
    win32::HWND mInvisibleWindow = nullptr;
    win32::HANDLE mSingleInstanceMutex = nullptr;
    uint32_t mNotifyMessage = 0;
    WidgetManager* mWidgetMgr = nullptr;
    ResourceManager* mResources = nullptr;
    SoundManager* mSoundMgr = nullptr;
    MusicInterface* mMusicPlayer = nullptr;
    CriticalSection mCritSect;

    bool mHighCharsAllowed = true;
    uint32_t mTimeLoaded = 0;
    uint32_t mRandSeed = 0;

    // Run state. Flags that other threads poll are atomic.
    uint32_t mPrimaryThreadId = 0;
    bool mInitialized = false;
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mIsShutDown{false};
    bool mExitNestedLoop = false;
    bool mCrashed = false;
    // The answers of the crash hooks, for the fault handler.
    CrashNotes mCrashNotes;
    bool mScreenSaverMode = false;
    bool mCommandLineParsed = false;
    bool mSettingsRead = false;
    bool m3DSwitchedThisSession = false;
    bool mInMainLoop = false;

    // Ends the process with the exit code (static destructors run).
    [[noreturn]] void ExitApp(int code);
    // Undoes a change of the desktop display mode; no change is ever made here.
    void RestoreDisplaySettings();
    bool IsScreenSaverMode() const { return mScreenSaverMode; }

    // --- Settings and registry (OrvoAppBaseRegistry.cpp), command line, message boxes,
    // cursors, clipboard, the widget-delete queue and the string table (each named below)

    // Input, demo and loop state these services read (the demo's flags and stream state
    // are DemoSessionState's).
    std::string mDemoFilePrefix = "orvoapp";
    std::string mDemoFileName = "orvoapp.dmo";
    bool mMouseIn = false;
    bool mForcePresent = false;
    int mUpdateDepth = 0;

    // Saved settings.
    bool mLastShutdownWasGraceful = true;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;

    // Registry access below HKEY_CURRENT_USER\SOFTWARE\<mRegistryKey>. A value name may
    // carry a subkey path before its last backslash. All fail while mRegistryKey is empty.
    bool WriteRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length);
    bool WriteRegistryString(const std::string& name, const std::string& value) override;
    bool WriteRegistryInt(const std::string& name, int value);
    bool WriteRegistryBool(const std::string& name, bool value);
    bool WriteRegistryBinary(const std::string& name, const void* data, int length);
    bool ReadRegistryValueFrom(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length,
                               win32::HKEY root);
    bool ReadRegistryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length);
    // The typed reads change their output only on success.
    bool ReadRegistryString(const std::string& name, std::string* value);
    bool ReadRegistryInt(const std::string& name, int* value);
    bool ReadRegistryBool(const std::string& name, bool* value);
    bool ReadRegistryBinary(const std::string& name, void* data, int* length);
    bool EraseRegistryKey(const std::string& keyName);
    void EraseRegistryValue(const std::string& name);
    bool GetRegistrySubKeys(const std::string& keyName, std::vector<std::string>* subKeys);
    virtual void SaveSettingsToRegistry();
    virtual void LoadSettingsFromRegistry();

    // Command line (OrvoAppBaseCommandLine.cpp).
    virtual void ReadCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void ApplyCommandLineParam(const std::string& name, const std::string& value);
    // Counts the numbered demo files prefix<N>.dmo; see the command-line options.
    int DeleteOldDemoFiles(const std::string& prefix, int keep, bool deleteOldest);

    // Message boxes and popups (OrvoAppBaseDialogs.cpp).
    virtual void EnterPopupMode();
    virtual void LeavePopupMode();
    virtual int ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, uint32_t flags);
    virtual int ShowMessageBoxA(const std::string& text, const std::string& caption, uint32_t flags);
    virtual void ShowErrorBoxW(const std::wstring& text);
    void ShowErrorBoxA(const std::string& text) override;
    // Appends one line to "ScrError.txt" (started afresh by each process); 0 on failure.
    virtual int AppendScreenSaverErrorLog(const std::string& text);

    // Cursors (OrvoAppBaseCursors.cpp; the choice and the own cursors in AppCursors.cpp).
    // Their members (mCursor, mCursorImages, mHandCursor, ...) are inherited from
    // AppCursorsState.
    void SelectCursor(AppCursor cursor) override;
    AppCursor GetCurrentCursor() const { return mCursor; }
    void UseCustomCursors(bool on);
    void AssignCursorImage(int kind, Image* image);
    virtual bool ApplyCursor();

    // Clipboard (OrvoAppBaseClipboard.cpp).
    void SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;

    // Widgets deleted at a safe point of the loop (OrvoAppBaseLoop.cpp).
    virtual void QueueWidgetDelete(Widget* widget);

    // The string table: user-visible texts by id, with built-in defaults
    // (OrvoAppBaseProperties.cpp).
    std::map<std::string, std::wstring> mStringProperties;
    std::string GetStringProperty(const std::string& id, const std::string& defaultText) const;
    void SetStringProperty(const std::string& id, const std::wstring& value) override;

    // --- Property tables, properties files and the resource manifest (the string lists
    // are PropertiesHost's mStringVectorProperties) (OrvoAppBaseProperties.cpp)
    std::map<std::string, bool> mBoolProperties;
    std::map<std::string, int> mIntProperties;
    std::map<std::string, double> mDoubleProperties;
    // The getters without a default assert on a missing id and give a neutral value.
    bool GetBoolProperty(const std::string& id);
    bool GetBoolProperty(const std::string& id, bool defaultValue);
    int GetIntProperty(const std::string& id);
    int GetIntProperty(const std::string& id, int defaultValue);
    double GetDoubleProperty(const std::string& id);
    double GetDoubleProperty(const std::string& id, double defaultValue);
    std::string GetStringProperty(const std::string& id);
    std::vector<std::string> GetStringVectorProperty(const std::string& id);
    void SetBoolProperty(const std::string& id, bool value) override;
    void SetIntProperty(const std::string& id, int value) override;
    void SetDoubleProperty(const std::string& id, double value) override;
    bool ReadPropertiesFile(const std::string& fileName, bool required, bool checkSignature);
    // No signature scheme is built in: every file fails the check.
    virtual bool CheckPropertiesSignature(const Buffer& data, const std::string& fileName);
    bool ReadDefaultProperties();
    void ParseResourceManifestFile();
    void ShowResourceError(bool exit);
    // ResourceHost.
    ImageRegistry* GetImageRegistry() override { return this; }
    void DiscardSharedImage(SharedImageHandle& handle) override;
    SoundManager* GetSoundManager() override { return mSoundMgr; }

    // --- Images, drawing and display services (OrvoAppBaseImages.cpp)

    // Every live memory image, from the end of its constructor to the start of its
    // destructor; the screen-mode code walks it.
    std::set<MemoryImage*> mLiveImages;

    // The image registry, the display host and the widget host, as the lower layers ask.
    void RegisterMemoryImage(MemoryImage* image) override;
    void UnregisterMemoryImage(MemoryImage* image) override;
    void DropImageTextures(MemoryImage* image) override;
    bool Is3DMode() override;
    NativeDisplay* GetNativeDisplay() override;
    bool IsScreenImage(const Image* image) override;
    bool IsMinimized() const override { return mMinimized; }
    std::string GetRegistryKey() const override { return mRegistryKey; }
    DemoResultTap* GetDemoResultTap() override { return &mDemoSession; }

    // --- Main loop and frame timing (OrvoAppBaseLoop.cpp, FrameClock.cpp; the overlays in
    // OrvoAppBaseOverlays.cpp and CornerOverlays.cpp)

    int mUpdateCount = 0;
    int mStepState = 0;                // 0 messages, 1 update wanted, 2 update ran, 3 pass done
    int mSingleStepState = 0;          // 0 running, 1 one step asked, 2 paused
    bool mUpdatesPaused = false;
    bool mDrawPending = true;
    bool mNothingPresented = false;
    bool mDrawing = false;
    uint32_t mLastPresentTime = 0;
    std::atomic<uint32_t> mNextDrawTime{0};  // read by the cursor thread
    int mSleepCount = 0;
    std::atomic<int> mDrawCount{0};          // read by the cursor thread
    int mTotalDrawTime = 0;
    int mLastBltTime = 0;
    bool mShowFps = false;
    int mFpsMode = 0;  // 0 frames per second, 1 mouse position
    int mDemoFastForwardTarget = 0;
    bool mDemoFastForwardToEnd = false;
    bool mDemoRedrawNow = false;
    bool mMutedForFastForward = false;

    virtual void RunMainLoop();
    virtual bool RunUntilUpdate();
    bool StepApp(bool* updated) override;
    virtual bool ProcessFrameTiming(bool allowSleep);
    virtual bool TryRunUpdate();
    virtual void RunOneUpdate();
    virtual void RunFractionalUpdate(float fraction);
    virtual bool RedrawIfNeeded();
    virtual void PresentScreen(Rect* area);
    // Draws the dirty widgets into the screen image, flagged as drawing meanwhile; true
    // when anything was drawn.
    bool DrawDirtyWidgets();
    // Draws what is dirty and shows the frame at once, outside the loop's pacing: a display
    // set up anew is blank until the loop draws again, and a box can hold the loop.
    void ShowFrameNow();
    void ResetFrameTiming(bool holdOff);
    void AccumulateElapsedTime();
    void FlushWidgetDeletes();
    void CheckScreenSaverIdle(uint32_t now);
    // The screen-saver check as the loop runs it: at most once a second, and a pause that
    // no longer applies lifted at once.
    void WatchScreenSaver(uint32_t now);
    // Ends the screen-saver pause; everything is drawn anew.
    void LiftScreenSaverPause();
    void DrawFpsOverlay();
    void DrawMouseOverlay(int x, int y);
    void DrawDemoTimeOverlay();

    // --- Demo recording and playback: the command stream, the demo file, the results
    // that take part in a demo and the playback controls (OrvoAppBaseDemo*.cpp, the file
    // functions in OrvoAppBaseFiles.cpp).
    // The stream protocol, the file and the results of a demo (DemoSession.h); its state
    // (mDemoBuffer, mDemoCmdNum, mDemoMarkerList, ...) is inherited from DemoSessionState.
    // Public: an HTTP transfer records and replays its results through it.
    DemoSession mDemoSession{*this, mUpdateCount, mPrimaryThreadId};
    // The input commands of the stream, written and read in one place (DemoInput.h): the
    // queued-message handler, the update step and the display start-up record through
    // it, and the dispatcher takes the replayed commands from it.
    DemoInput mDemoInput{mDemoSession, *this, mUpdateCount};
    double mSavedMusicVolume = 0.0;
    double mSavedSfxVolume = 0.0;

    void FeedDemoPlayback();
    bool LoadDemoFile(std::string* errorText);
    void SaveDemoFile();
    // The display start-up's record of the windowed flag and the refresh rate.
    void RecordVideoData();
    void WriteDemoCommandStart();
    bool ReadDemoCommandStart(bool required);

    // Values, checks, markers and handle waits that take part in a demo.
    void SyncDemoBuffer(Buffer& buffer);
    void SyncDemoString(std::string& value);
    void SyncDemoInt(int& value);
    void SyncDemoBool(bool& value);
    void AssertDemoStringEqual(const std::string& value);
    void AssertDemoIntEqual(int value);
    void MarkDemoPosition(const std::string& name);
    void TrackDemoHandle(win32::HANDLE handle);
    void WaitOnTrackedHandle(win32::HANDLE handle);
    bool WaitOnTrackedHandleTimed(win32::HANDLE handle);

    // Playback controls: the lines of the "Marker List" dialog (text and update count)
    // and the update a typed "Jump To Time" text asks for. Public: the two dialogs'
    // procedures, which the window system calls, read them from the application.
    std::vector<std::pair<std::string, int>> DemoMarkerListLines() const;
    int DemoJumpTarget(const std::string& typedTime) const;

    // Whole-file operations whose outcomes take part in a demo.
    bool WriteBytesToFile(const std::string& path, const uint8_t* data, int length);
    bool WriteBufferToFile(const std::string& path, Buffer& buffer);
    bool ReadFileToBuffer(const std::string& path, Buffer& buffer, bool bypassDemo);
    bool FileExists(const std::string& path);
    bool EraseFile(const std::string& path);

    // --- Main window and window procedure (OrvoAppBaseWindow.cpp)

    std::list<win32::MSG> mMessageQueue;
    bool mHasFocus = true;
    bool mMinimized = false;
    bool mSizeMinimized = false;
    bool mIsAppActive = true;
    bool mMuteOnLostFocus = true;
    bool mIsDisabled = false;
    bool mAllowMaximize = false;
    bool mAllowMonitorPowerOff = true;

    virtual void CreateMainWindow();
    static win32::LRESULT MainWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
    bool ScreenSaverMessageFilter(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam, win32::LRESULT* result);
    virtual void OnNotifyMessage(win32::WPARAM wParam, win32::LPARAM lParam);
    virtual void OnCloseRequested() {}
    virtual bool CanRestoreWindow() { return !mIsDisabled; }
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    void UpdateActiveState();
    // An EnumWindows callback for applications that embed a web browser: destroys the
    // browser views inside each browser host window; always continues.
    static win32::BOOL DestroyEmbeddedBrowserWindows(win32::HWND window, win32::LPARAM lParam);

    // --- Deferred messages, input routing and URL launching (OrvoAppBaseInput.cpp)

    uint32_t mLastInputTime = 0;
    uint32_t mLastTimerTime = 0;
    uint32_t mTimerRunStart = 0;
    bool mDebugKeysEnabled = false;
    bool mUrlPending = false;
    std::string mUrlPendingText;
    uint32_t mUrlLaunchTime = 0;
    bool mShutdownAfterUrl = false;

    bool DrainQueuedMessages(bool onlyOne);
    virtual bool IsReservedAltKey(int ch);
    virtual bool InterceptKeyDown(int key, bool ctrl, bool alt);
    virtual bool HandleDebugKey(int key);
    // Opens http, https and mailto URLs only; anything else counts as a failed launch.
    // The launch stays pending until the focus and timer messages decide its outcome.
    virtual bool LaunchUrl(const std::string& url, bool shutdownAfter);
    virtual void OnUrlOpened(const std::string& url);
    virtual void OnUrlOpenFailed(const std::string& url);

    // --- Loading thread and cursor thread (OrvoAppBaseThreads.cpp)

    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadDone{false};  // release by the thread, acquire by readers
    bool mLoadingDoneReported = false;
    bool mBoostedForLoading = false;
    std::atomic<int> mLoadingTaskCount{0};
    std::atomic<int> mLoadingTasksDone{0};
    std::atomic<bool> mCursorThreadRunning{false};

    void LaunchLoadingThread();
    static void LoadingThreadEntry(OrvoAppBase* app);
    virtual void LoadingThreadBody() {}
    void AwaitLoadingThread();
    virtual double GetLoadingProgress();
    void LaunchCursorThread();
    static void CursorThreadEntry(OrvoAppBase* app);
    void CursorThreadLoop();

    // --- Screen modes, the Direct3D switch and image state re-application
    // (OrvoAppBaseScreenModes.cpp)

    bool mDrawToVideoMemory = false;
    virtual void ChangeScreenMode(bool windowed, bool use3D, bool force);
    virtual void SetWindowedMode(bool windowed);
    virtual void ReinitScreenMode();
    virtual void SetDrawToVideoMemory(bool on);
    // Drawing with or without Direct3D; a 3D display that fails to start falls back.
    bool Is3DSupported();
    bool Is3DRecommended();
    void Set3DMode(bool use3D, bool reinit);
    virtual void ReapplyImageStates();
    virtual void DropImagesNativeData();
    virtual void DropImagesCaches();

    // --- Image helpers (OrvoAppBaseImageHelpers.cpp) and shared images (SharedImageCache.cpp,
    // the application's calls in OrvoAppBaseImages.cpp)

    // The records by upper-cased file name and variant; a new one's picture is loaded by
    // LoadImageFromFile, or made blank for a name that starts with '!'.
    SharedImageCache mSharedImages{mDisplayInterface, mImageSetLock, [this](const std::string& path) -> Image* {
        if (!path.empty() && path[0] == '!') return new DDImage(mDisplayInterface);
        return LoadImageFromFile(path, false);
    }};

    DDImage* LoadImageFromFile(const std::string& path, bool commitBits) override;
    DDImage* DuplicateImageArea(Image* source, const Rect& area);
    DDImage* DuplicateImage(Image* source) override;
    void TintImage(Image* image, const Color& color);
    DDImage* CreateTintedImage(Image* image, const Color& color);
    DDImage* BlendImages(Image* a, const Rect& ra, Image* b, const Rect& rb, double fraction);
    void ReverseImageColumns(MemoryImage* image);
    void ReverseImageRows(MemoryImage* image);
    void ShiftImageHue(MemoryImage* image, int shift);
    static uint32_t ConvertRgbToHsl(int r, int g, int b);
    static uint32_t ConvertHslToRgb(int h, int s, int l);
    static void ConvertRgbToHslArray(const uint32_t* source, uint32_t* destination, int count);
    static void ConvertHslToRgbArray(const uint32_t* source, uint32_t* destination, int count);
    void PrepareNativeAlphaData(MemoryImage* image);
    void PrepareRunLengthAlpha(MemoryImage* image);
    void PrepareRunLengthAdditive(MemoryImage* image);
    SharedImageHandle AcquireSharedImage(const std::string& path, const std::string& variant, bool* created) override;
    void ReleaseUnusedSharedImages();

    // --- Sound and music (OrvoAppBaseSound.cpp)

    virtual void PlaySoundEffectPanned(int soundId, int pan);
    virtual void PlaySoundEffect(int soundId);
    virtual double QueryMixerVolume();
    virtual double QueryMusicVolume() { return mMusicVolume; }
    virtual double QuerySfxVolume() { return mSfxVolume; }
    virtual bool IsSoundMuted() { return mMuteCount > 0; }
    virtual void ApplyMixerVolume(double volume);
    virtual void ApplyMusicVolume(double volume);
    virtual void ApplySfxVolume(double volume);
    virtual void MuteSound(bool automatic);
    virtual void UnmuteSound(bool automatic);

    // --- Dialog registry (OrvoAppBaseDialogRegistry.cpp; the bookkeeping in
    // DialogRegistry.cpp) and the product version (ProductVersion.cpp)

    // mDialogMap and mDialogList are inherited from DialogRegistryState.

    virtual Dialog* MakeDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode);
    virtual Dialog* OpenDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode);
    virtual Dialog* FindDialog(int id);
    virtual void AttachDialog(Dialog* dialog);
    virtual void AttachDialogWithId(int id, Dialog* dialog);
    virtual void CloseDialog(Dialog* dialog);
    bool CloseDialogById(int id) override;
    virtual bool CloseDialogEx(int id, bool removeWidget, bool deleteWidget);
    virtual int CountDialogs();
    virtual void OnModalDialogOpened() {}
    virtual void OnModalDialogClosed() {}
    // Through "version.dll"; empty when the file has no product version.
    virtual std::string ReadProductVersion(const std::string& path) { return ReadFileProductVersion(path); }
    DialogListener* GetDialogListener() override { return this; }
    bool IsAppActive() override { return mIsAppActive; }
    void SetForcedCursor(win32::HCURSOR cursor) override { mForcedCursor = cursor; }
    bool AreHighCharsAllowed() override { return mHighCharsAllowed; }
    void DialogButtonPressed(int dialogId, int buttonId) override;
    void DialogButtonClicked(int dialogId, int buttonId) override;

    // --- Debug keys, video statistics, screenshots and the image dump (OrvoAppBaseDebug.cpp,
    // OrvoAppBaseScreenshots.cpp; the FPS overlay's switches in OrvoAppBaseOverlays.cpp)

    virtual void ShowVideoStats();
    // "_screenshots\imageN.png" below the shared data folder, N one above the highest there.
    virtual void SaveScreenshot();
    // Every live image with a thumbnail, and "_dump\imagelist.html" listing them.
    virtual void DumpImages();

    // --- Widgets and input (OrvoAppBase.cpp; the window procedure sets the flags)

    // Control and Alt as the window procedure last saw them go down or up.
    bool mCtrlDown = false;
    bool mAltDown = false;
    // Forgets every held key: the widget manager's table and the two modifier flags.
    // Keys let go while the window could not see them (a box was up) stay released.
    void ClearKeyStates();

protected:
    // --- Helpers of the application's own workings that subclasses and their tests drive.

    // Start-up, run and shutdown (OrvoAppBase.cpp)
    // The demo file name with the shared data folder in front, unless it is absolute: a
    // drive, a root-relative Windows path or a path from this system's root.
    static std::string MakeDemoNameAbsolute(const std::string& name, const std::string& sharedFolder);

    // Main loop and frame timing (OrvoAppBaseLoop.cpp)
    // The corner overlays: their images, fonts and the FPS figure's count.
    CornerOverlays mOverlays;

    // Demo recording and playback (OrvoAppBaseDemo.cpp)
    void ReadDemoVideoData();
    // Writes the header of a long command with its code.
    void WriteLongDemoCommand(int code);

    // Main window and window procedure (OrvoAppBaseWindow.cpp)
    // The windowed frame's position for an outer size on a work area.
    win32::POINT WindowedPosition(const win32::RECT& work, int outerWidth, int outerHeight) const;
    // Answers a display start-up result; false when the caller must stop (a retry ran).
    bool HandleDisplayResult(int result);
    // Windowed start was refused for the desktop's colour depth.
    bool mWindowedDepthRefused = false;
    // The keys that steer a played-back demo (speed, jumps, pause).
    void HandlePlaybackKey(int ch);

    // Dialog registry (OrvoAppBaseDialogRegistry.cpp)
    // Deletes the dialogs still registered (the destructor's part).
    void DeleteDialogs();

    // Widgets deleted at a safe point of the loop (OrvoAppBaseLoop.cpp)
    std::vector<WidgetSafeDeleteInfo> mSafeDeleteList;

private:
    // --- Helpers and state of the application's own workings, reached by no subclass, by
    // the section they serve. Each group is defined in the file its public section above
    // names.

    // Start-up, run and shutdown
    // Start-up and shutdown steps.
    void CheckDirectXLibraries();
    void SetUpSharedDataFolder();
    // A recording whose file cannot be written is told with an error box.
    void CheckDemoFileWritable();
    void RegisterWindowClasses();
    void PrintRunStatistics(uint32_t start);
    void AskAboutHardwareAcceleration();
    // Where the display's picture lies in the game area (set by each display start-up).
    Rect mScreenRect;
    // Libraries loaded by name for the object's lifetime.
    win32::HMODULE mVersionModule = nullptr;
    win32::HMODULE mDDrawModule = nullptr;
    win32::HMODULE mDSoundModule = nullptr;
    // GetLastInputInfo of user32, null when missing.
    win32::FARPROC mGetLastInputInfoFunc = nullptr;

    // Settings and registry
    // The live write behind WriteRegistryValue, and the playback and recording sides of
    // the registry results.
    bool StoreRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length);
    bool ReplayRegistryRead(uint32_t* type, uint8_t* data, uint32_t* length);
    bool ReplayRegistrySubKeys(std::vector<std::string>* subKeys);
    bool TakeDemoResultBit(int code, const char* codeCheckText);
    void RecordDemoResultBit(int code, bool success);

    // Main loop and frame timing
    // The timing arithmetic and its members (mUpdateTimeAcc, ...) are the frame clock's
    // (FrameClock.h); the application inherits the members.
    FrameClock mFrameClock{*this};
    uint32_t mLastIdleCheckTime = 0;
    // Screen-saver watch: the system's settings as last read, and the last input seen.
    uint32_t mScreenSaverReadTime = 0;
    int mScreenSaverLimitMs = 60000;
    bool mScreenSaverEnabled = true;
    // Whether refresh-locked timing applies to this step.
    bool RefreshLockedNow() const;
    // The frame clock's settings for this step.
    FrameSettings CurrentFrameSettings() const;
    void CheckUpdateSpeed(uint32_t start);
    // The extra updates owed in refresh-locked mode, then the partial update.
    void RunCatchUpUpdates(float updatesPerPeriod, bool countSinceDraw);
    bool RunDemoFastForward(float updatesPerPeriod);
    // The timing pass while the screen saver is due.
    bool RestForScreenSaver(bool allowSleep);
    // The end of a pass that runs no update: one period's sleep.
    bool RestOnePeriod(bool allowSleep);
    // Brings back the sound a fast-forward muted, once it is over.
    void EndFastForwardMute();
    void ReportLoadingDone();
    void PutOverlaysOnScreen();
    // One attempt to bring a lost display back.
    void RecoverDisplay(uint32_t now);
    uint32_t mDisplayRecoveryTime = 0;

    // Demo recording and playback
    bool DemoSaysLoadingDone() const { return mDemoLoadingComplete; }
    // Playback side of a result operation: reads the due header and takes the command,
    // checking it is the long command of the code; false when the stream has none left.
    bool TakeDemoResultCommand(int code, const char* codeCheckText);
    // Whether bits more bits remain in the stream; when not, playback of the stream ends.
    bool DemoBitsRemain(int64_t bits);

    // Main window and window procedure
    // The part of the window procedure that needs the application object.
    win32::LRESULT HandleWindowMessage(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                       win32::LPARAM lParam);
    // Whether the window procedure queues a message for the loop, given what is queued.
    bool ShouldQueueMessage(win32::UINT message) const;
    void FinishMainWindow();
    win32::LRESULT HandleImmediateMessage(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                          win32::LPARAM lParam);
    // The end of the session (WM_ENDSESSION, told to every window): the application shuts
    // down as at a close of its window, and a recording keeps it as one.
    void EndSession();
    // Shuts down as at a close of the main window.
    void ShutDownAsClosed();
    // A close that came while a box was up, carried out when the box goes.
    win32::HWND mCloseAfterPopup = nullptr;

    // Cursors
    AppCursors mCursors{*this};

    // Dialog registry
    DialogRegistry mDialogs{*this};


    // Deferred messages and input routing: the live input and, beside it, the replayed.
    void RouteMessage(const win32::MSG& msg);
    void ApplyReplayedInput(const DemoInputCommand& command);
    void ApplyReplayedActivation(bool active);
    void ApplyReplayedMinimize(bool minimized);
    void ApplyReplayedVideoData(const DemoVideoData& video);
    void ApplyReplayedSignal(DemoCommand code);
    void RouteKeyDown(const win32::MSG& msg);
    void RouteMouse(const win32::MSG& msg);
    void RouteSize(const win32::MSG& msg);
    void RouteTimer(const win32::MSG& msg);

    // Loading thread and cursor thread
    // The loading thread was started and has not finished.
    bool LoadingThreadRunning() const;
    std::thread mLoadingThread;
    std::thread mCursorThread;

    // Screen modes and image state re-application
    // Calls visit on every live image under the locks that guard the set.
    template <typename Visit>
    void ForEachLiveImage(Visit visit);

    // Images, drawing and display services
    // Guards mLiveImages and the shared images. The display's own lock takes this role
    // once the display exists; images are also made before it and in headless runs.
    CriticalSection mImageSetLock;

    // Debug keys, video statistics, screenshots and the image dump
    // F3: the overlay on or off; with advanceMode it goes on and shows the next figure.
    void ToggleFpsOverlay(bool advanceMode);
    // The FPS overlay shows 0 until a full second has been measured from now.
    void RestartFpsCount();
};

// The system sound played when the debug keys are switched and when tweakable values
// were read again.
constexpr const char* SYSTEM_CONFIRMATION_SOUND = "c:\\windows\\media\\Windows XP Menu Command.wav";

// Updates and drawing pause while the system screen saver is due (windowed only).
extern bool gIdleForScreenSaver;
// The last presentation failed and the display has not come back.
extern bool gDisplayLost;

// The one application object; null until it is constructed (and in tests that run the
// framework's classes without an application).
extern OrvoAppBase* gAppBase;
// The process instance handle; Initialize fills it when the entry point did not.
extern win32::HINSTANCE gHInstance;

// The runtime library's localtime and time, as the image dump's heading reads them.
std::tm* LocalTimeOf(const std::time_t* value);
std::time_t CurrentTime(std::time_t* value);

// The playback dialogs on gAppBase: their results, -1 when no dialog could be made.
int ShowMarkerListDialog();
int ShowJumpToTimeDialog();
// The in-memory templates the two dialogs are made from.
std::vector<uint8_t> MarkerListDialogTemplate();
std::vector<uint8_t> JumpToTimeDialogTemplate();
// Silences the music and the sound effects of a played-back demo, or brings them back.
void ToggleDemoMute();

}  // namespace Orvo
