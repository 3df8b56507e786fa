// OrvoAppBase.h - the application object every subsystem reaches through gAppBase.
// The class grows by concern; each section below belongs to one area of the framework.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/CritSect.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/IntFraction.h"
#include "framework/core/Rect.h"
#include "framework/display/DisplayHost.h"
#include "framework/widgets/WidgetHost.h"
#include "platform/Win32Types.h"

namespace Orvo {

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
// implemented here; the constructor registers the object with each.
class OrvoAppBase : public DisplayHost, public WidgetHost, public ErrorReporter {
public:
    OrvoAppBase();
    virtual ~OrvoAppBase();

    OrvoAppBase(const OrvoAppBase&) = delete;
    OrvoAppBase& operator=(const OrvoAppBase&) = delete;

    // --- Identity, options, owned objects and run state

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

    // Windows, cursors and owned objects (the display is in the images section).
    win32::HWND mInvisibleWindow = nullptr;
    win32::HCURSOR mHandCursor = nullptr;
    win32::HCURSOR mGrabCursor = nullptr;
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

    // --- Settings, registry, command line, message boxes, cursors, clipboard

    // Input, demo and loop state these services read.
    bool mRecordingDemo = false;
    bool mPlayingDemo = false;
    std::string mDemoFilePrefix = "orvoapp";
    std::string mDemoFileName = "orvoapp.dmo";
    bool mCloseRequested = false;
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

    // Command line.
    virtual void ReadCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void ApplyCommandLineParam(const std::string& name, const std::string& value);
    // Counts the numbered demo files prefix<N>.dmo; see the command-line options.
    int DeleteOldDemoFiles(const std::string& prefix, int keep, bool deleteOldest);

    // Message boxes and popups.
    virtual void EnterPopupMode();
    virtual void LeavePopupMode();
    virtual int ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, uint32_t flags);
    virtual int ShowMessageBoxA(const std::string& text, const std::string& caption, uint32_t flags);
    virtual void ShowErrorBoxW(const std::wstring& text);
    void ShowErrorBoxA(const std::string& text) override;
    // Appends one line to "ScrError.txt" (started afresh by each process); 0 on failure.
    virtual int AppendScreenSaverErrorLog(const std::string& text);

    // Cursors.
    AppCursor mCursor = CURSOR_ARROW;
    std::array<Image*, NUM_CURSORS> mCursorImages{};  // not owned
    bool mCustomCursors = false;
    win32::HCURSOR mForcedCursor = nullptr;
    bool mWindowsCursorShown = true;
    void SelectCursor(AppCursor cursor) override;
    AppCursor GetCurrentCursor() const { return mCursor; }
    void UseCustomCursors(bool on);
    void AssignCursorImage(int kind, Image* image);
    virtual bool ApplyCursor();
    // The Windows cursor shown for a kind when no software image applies (null: none).
    win32::HCURSOR WindowsCursorFor(AppCursor cursor) const;
    // Makes the application's own pointing-hand and grabbing-hand cursors.
    void CreateOwnCursors();

    // Clipboard.
    void SetClipboardText(const std::string& text);
    std::string GetClipboardText();

    // Widgets deleted at a safe point of the loop.
    std::vector<WidgetSafeDeleteInfo> mSafeDeleteList;
    virtual void QueueWidgetDelete(Widget* widget);

    // The string table: user-visible texts by id, with built-in defaults.
    std::map<std::string, std::wstring> mStringProperties;
    std::string GetStringProperty(const std::string& id, const std::string& defaultText) const;
    void SetStringProperty(const std::string& id, const std::wstring& value);

    // --- Images, drawing and display services

    // Every live memory image, from the end of its constructor to the start of its
    // destructor; the screen-mode code walks it.
    std::set<MemoryImage*> mLiveImages;
    // Guards mLiveImages and the shared images. The display's own lock takes this role
    // once the display exists; images are also made before it and in headless runs.
    CriticalSection mImageSetLock;

    // The image registry, the display host and the widget host, as the lower layers ask.
    void RegisterMemoryImage(MemoryImage* image) override;
    void UnregisterMemoryImage(MemoryImage* image) override;
    void DropImageTextures(MemoryImage* image) override;
    bool Is3DMode() override;
    NativeDisplay* GetNativeDisplay() override;
    bool IsScreenImage(const Image* image) override;

    // --- Sound and music

    // --- Widgets and input

    // Control and Alt as the window procedure last saw them go down or up.
    bool mCtrlDown = false;
    bool mAltDown = false;
    // Forgets every held key: the widget manager's table and the two modifier flags.
    // Keys let go while the window could not see them (a box was up) stay released.
    void ClearKeyStates();
};

// The one application object; null until it is constructed (and in tests that run the
// framework's classes without an application).
extern OrvoAppBase* gAppBase;

}  // namespace Orvo
