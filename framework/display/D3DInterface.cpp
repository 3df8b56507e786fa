// D3DInterface.cpp - Direct3D set-up as far as this platform's DirectDraw allows, the
// error text protocol and release.
#include "framework/display/D3DInterface.h"

#include "framework/display/DDInterface.h"
#include "framework/display/DisplayHost.h"
#include "framework/display/DxErrorName.h"
#include "platform/ComRef.h"

namespace Orvo {

using namespace win32;

std::string gD3DErrorString;
bool gD3DFailed = false;

D3DInterface::D3DInterface() = default;

D3DInterface::~D3DInterface() { ReleaseAll(); }

bool D3DInterface::CheckDXResult(HRESULT result, const char* context) {
    if (result >= 0) return false;
    const std::string text = std::string(context != nullptr ? context : "") + ": " + DxErrorName(result);
    gD3DErrorString = text;
    if (DisplayHost* host = DisplayHost::Current()) host->WriteRegistryString("Test3D\\RuntimeError", text);
    return true;
}

bool D3DInterface::Init(DDInterface* ddInterface) {
    gD3DErrorString.clear();
    mDD7 = ddInterface->mDD7;
    mHWnd = ddInterface->mHWnd;
    platform::ReleaseInto(mDDSDrawSurface);
    const HRESULT query = ddInterface->mDrawSurface != nullptr
                              ? ddInterface->mDrawSurface->QueryInterface(IID_IDirectDrawSurface7,
                                                                          reinterpret_cast<void**>(&mDDSDrawSurface))
                              : DDERR_NOTINITIALIZED;
    if (CheckDXResult(query, "Query DrawSurface")) return false;
    return InitDevice();
}

bool D3DInterface::InitDevice() {
    // Without a DirectDraw 7 object there is nothing to ask for Direct3D either.
    void* direct3D = nullptr;
    const HRESULT query = mDD7 != nullptr ? mDD7->QueryInterface(IID_IDirect3D7, &direct3D) : E_NOINTERFACE;
    if (CheckDXResult(query, "QueryInterface IID_IDirect3D7")) return false;
    // This platform's DirectDraw refuses the query above; were it to answer, there would
    // still be no device to create on it.
    CheckDXResult(DDERR_UNSUPPORTED, "CreateDevice IID_IDirect3DHALDevice");
    return false;
}

void D3DInterface::CloseScene() {
    if (!mSceneBegun) return;
    mSceneBegun = false;
    gD3DErrorString.clear();
}

void D3DInterface::ReleaseAll() {
    CloseScene();
    mImageSet.clear();
    platform::ReleaseInto(mDDSDrawSurface);
}

void D3DInterface::DropImageTextures(MemoryImage* image) { mImageSet.erase(image); }

}  // namespace Orvo
