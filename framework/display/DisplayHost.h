// DisplayHost.h - what the display needs of the application: the settings it reads when
// it starts, the values it reports back, the images it draws, and where it keeps a
// Direct3D runtime error. The application implements it and registers itself when it is made.
#pragma once

#include <string>

#include "framework/core/IntFraction.h"
#include "framework/core/Rect.h"
#include "framework/core/Registered.h"
#include "framework/graphics/ImageRegistry.h"
#include "platform/Win32Types.h"

namespace Orvo {

class DDInterface;
class DemoResultTap;
class Image;

// ddraw.dll, loaded by the first application object; null when the library is missing.
// The display takes its DirectDraw entry points from it.
extern win32::HMODULE gDDrawModule;

// The registered host (Current) is the one that surface images and system fonts made
// without one use.
class DisplayHost : public ImageRegistry, public Registered<DisplayHost> {
public:
    using Registered<DisplayHost>::Current;
    using Registered<DisplayHost>::SetCurrent;

    // Settings the display reads; a game sets them in its own constructor.
    int mWidth = 640;
    int mHeight = 480;
    int mFullScreenDepth = 16;
    bool mUsePageFlip = true;
    bool mEnable3DWhenRecommended = false;
    bool mRun3DTest = false;
    int mMinVideoMemoryMB = 6;
    int mRecommendedVideoMemoryMB = 14;
    bool mAspectCorrection = false;
    bool mAspectResizeDrawBuffer = false;
    IntFraction mAspectRatio{4, 3};
    bool mWaitForVSync = false;
    bool mSleepForVSync = true;
    // A message box or popup is up; the display then presents without page flips.
    bool mPopupOpen = false;
    // The window the display draws into and the system fonts measure against.
    win32::HWND mMainWindow = nullptr;
    DDInterface* mDisplayInterface = nullptr;

    // Values the display reports back.
    // Refresh-locked timing is off for the rest of the run: the display found the
    // monitor's refresh rate unreadable or outside 60 to 100 Hz. Never cleared.
    bool mVSyncUnusable = false;
    // The display's presentation rectangle as its set-up chose it before any letterbox.
    Rect mPresentationRect;
    // Called by the display after a hardware self-test that produced new results.
    virtual void On3DTestResultChanged() {}

    // The window is minimised: Direct3D opens no scene meanwhile.
    virtual bool IsMinimized() const { return false; }
    // The hardware self-test's record lives under the application's registry key.
    virtual std::string GetRegistryKey() const { return std::string(); }
    // The self-test's results take part in a demo through this tap: during a playback the
    // test is not run and its results come from the demo. Null: no demo takes part.
    virtual DemoResultTap* GetDemoResultTap() { return nullptr; }

    // The display reads textures back for images; null before it exists.
    TextureReader* GetTextureReader() override;

    // Whether the image is the screen the widgets draw on.
    virtual bool IsScreenImage(const Image* image) = 0;
    // Stores a text value in the application's settings store.
    virtual bool WriteRegistryString(const std::string& name, const std::string& value) = 0;

protected:
    ~DisplayHost() = default;
};

}  // namespace Orvo
