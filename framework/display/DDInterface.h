// DDInterface.h - the framework's DirectDraw display: its objects and surfaces, the pixel
// layout of the primary surface with the saturate tables, the display lock and the set
// of surface images. Set-up, presentation and the cursor build on these members.
#pragma once

#include <atomic>
#include <memory>
#include <set>

#include "framework/app/CritSect.h"
#include "framework/display/NativeDisplay.h"
#include "platform/DirectDraw.h"

namespace Orvo {

class D3DInterface;
class DDImage;
class OrvoAppBase;

// True when the primary surface keeps red in its high bits and blue in its low bits; every
// surface creation recomputes it and the surface blitters read it.
extern std::atomic<bool> gDisplayRGBOrder;

class DDInterface : public NativeDisplay {
public:
    explicit DDInterface(OrvoAppBase* app);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    OrvoAppBase* mApp;
    D3DInterface* mD3DInterface = nullptr;  // no Direct3D renderer on this platform
    bool mIs3D = false;
    CriticalSection mCritSect;
    win32::IDirectDraw* mDD = nullptr;
    win32::IDirectDraw7* mDD7 = nullptr;
    win32::IDirectDrawSurface* mPrimarySurface = nullptr;
    win32::IDirectDrawSurface* mDrawSurface = nullptr;
    // Entry i is min(i, m) for a channel of maximum m, 2m + 1 entries: the sum of two
    // channel values looked up here saturates.
    std::unique_ptr<int[]> mRedSaturateTable;
    std::unique_ptr<int[]> mGreenSaturateTable;
    std::unique_ptr<int[]> mBlueSaturateTable;
    std::set<DDImage*> mDDImageSet;
    DDImage* mOldCursorAreaImage = nullptr;
    DDImage* mNewCursorAreaImage = nullptr;

    // Creates a surface through whichever DirectDraw interface exists and hands back its
    // first-version interface. Fails with DDERR_INVALIDPIXELFORMAT (and no surface) when
    // the primary surface is neither 16 nor 32 bits deep.
    win32::HRESULT CreateSurface(win32::DDSURFACEDESC2* desc, win32::IDirectDrawSurface** surface);
    // Takes the channel layout of the primary surface's pixel format and rebuilds the
    // saturate tables. A zero mask keeps that channel's previous shift and bit count.
    void SetPixelFormat(const win32::DDPIXELFORMAT& format);

    // Whether a surface format has this display's channel masks (and so its shifts, bit
    // counts and saturate tables), which the additive routines index by.
    bool HasLayout(const win32::DDPIXELFORMAT& format) const;

    void RegisterDDImage(DDImage* image);
    void UnregisterDDImage(DDImage* image);

    // Releases the surfaces and DirectDraw objects; safe to call twice.
    void ReleaseAll();
};

}  // namespace Orvo
