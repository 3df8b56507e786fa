// D3DInterface.h - the Direct3D side of the display. This platform offers no Direct3D
// device: set-up stops where DirectDraw refuses the Direct3D interface, leaves its error
// text, and the display stays in 2D.
#pragma once

#include <set>
#include <string>

#include "platform/DirectDraw.h"

namespace Orvo {

class DDInterface;
class MemoryImage;

// The text of the last failed Direct3D call since the scene was last closed; the
// presentation switches the display to 2D while it is not empty.
extern std::string gD3DErrorString;
// The last scene could not set its render target.
extern bool gD3DFailed;

class D3DInterface {
public:
    D3DInterface();
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Set-up on the display's objects; false with gD3DErrorString set.
    bool Init(DDInterface* ddInterface);
    bool InitDevice();
    // Ends an open scene and clears the error text.
    void CloseScene();
    void ReleaseAll();
    void DropImageTextures(MemoryImage* image);
    // True for a failure: the context, ": " and the result's name go to gD3DErrorString
    // and to the application's registry value "Test3D\RuntimeError".
    static bool CheckDXResult(win32::HRESULT result, const char* context);

    win32::HWND mHWnd = nullptr;
    win32::IDirectDraw7* mDD7 = nullptr;  // borrowed from the display
    win32::IDirectDrawSurface7* mDDSDrawSurface = nullptr;
    bool mSceneBegun = false;
    std::set<MemoryImage*> mImageSet;
};

}  // namespace Orvo
