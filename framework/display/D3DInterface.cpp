// D3DInterface.cpp - Direct3D device set-up with its limits and formats, the viewport,
// the per-frame scene and its states, draw mode and filter switches, the error text
// protocol and release.
#include "framework/display/D3DInterface.h"

#include "framework/display/DDInterface.h"
#include "framework/display/DisplayHost.h"
#include "framework/display/DxErrorName.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/ComRef.h"
#include "platform/Window.h"

namespace Orvo {

using namespace win32;

// Each failing CheckDXResult overwrites it, so it holds only the latest failure. Init clears it
// first, so a fresh set-up reports only its own error.
std::string gD3DErrorString;
// OpenScene sets it when SetRenderTarget fails and clears it on the next successful open. An
// already open scene returns early and leaves it as it is.
bool gD3DFailed = false;
// InitDevice and OpenScene reset it to false because OpenScene writes point filtering into stage
// 0. If it disagreed with the device, SetLinearFilter would skip a change the device still needs.
bool gLinearFilter = false;

namespace {

// The largest texture side kept: a device reporting a 4096-pixel maximum is held to 1024.
constexpr int MAX_TEXTURE_SIDE = 1024;
// The aspect ratio used when the device reports none. It is larger than any ratio two sides of at
// most 1024 can form.
constexpr int UNLIMITED_ASPECT_RATIO = 0x10000;

// EnumTextureFormats calls this once per format. It ORs that format's type bits into the int
// behind context, so the target ends up as the union of all formats. Returning D3DENUMRET_OK lets
// the enumeration go on.
HRESULT TextureFormatCallback(DDPIXELFORMAT* format, void* context) {
    *static_cast<int*>(context) |= GetDDPixelFormatType(format);
    return D3DENUMRET_OK;
}

// Copies the device's texture limits into the shared globals, then repairs them. Example: caps
// with max width 4096 and min width 0 leave gMaxTextureWidth 1024 and gMinTextureWidth 1.
void SetTextureLimits(const D3DDEVICEDESC7& caps) {
    gMinTextureWidth = int(caps.dwMinTextureWidth);
    gMinTextureHeight = int(caps.dwMinTextureHeight);
    gMaxTextureWidth = int(caps.dwMaxTextureWidth);
    gMaxTextureHeight = int(caps.dwMaxTextureHeight);
    gMaxTextureAspectRatio = int(caps.dwMaxTextureAspectRatio);
    // A device that reports no limits gets the smallest safe ones.
    if (caps.dwMaxTextureWidth == 0) {
        gMinTextureWidth = gMinTextureHeight = gMaxTextureWidth = gMaxTextureHeight = 64;
        gMaxTextureAspectRatio = 1;
    }
    // Read as unsigned: a limit beyond int's range still clamps.
    if (caps.dwMaxTextureWidth > DWORD(MAX_TEXTURE_SIDE)) gMaxTextureWidth = MAX_TEXTURE_SIDE;
    if (caps.dwMaxTextureHeight > DWORD(MAX_TEXTURE_SIDE)) gMaxTextureHeight = MAX_TEXTURE_SIDE;
    // A minimum of 0 from the device is raised to 1.
    if (gMinTextureWidth < 1) gMinTextureWidth = 1;
    if (gMinTextureHeight < 1) gMinTextureHeight = 1;
    // Zero means no limit. So does a reported ratio above INT_MAX, because it turns negative in
    // the int cast.
    if (gMaxTextureAspectRatio <= 0) gMaxTextureAspectRatio = UNLIMITED_ASPECT_RATIO;
}

}  // namespace

// Example: alpha 255, red 0x10, green 0x20, blue 0x30 pack to 0xFF102030, the diffuse form the
// vertices carry.
uint32_t PackDrawColor(const Color& color) {
    return (uint32_t(color.mAlpha) << 24) | (uint32_t(color.mRed) << 16) | (uint32_t(color.mGreen) << 8) |
           uint32_t(color.mBlue);
}

// The limits are globals shared by every instance. Setting them to 64-pixel squares keeps them
// defined until InitDevice reads the real caps.
D3DInterface::D3DInterface() {
    gMinTextureWidth = gMinTextureHeight = gMaxTextureWidth = gMaxTextureHeight = 64;
    gMaxTextureAspectRatio = 1;
}

// ReleaseAll closes any open scene and reads purged images back before the device goes away.
D3DInterface::~D3DInterface() { ReleaseAll(); }

// A negative HRESULT is a failure. A null context counts as empty, so the text then starts with ":
// ". The registry write happens only while a DisplayHost is registered. Returning true on failure
// lets callers write "if (CheckDXResult(...)) return false".
bool D3DInterface::CheckDXResult(HRESULT result, const char* context) {
    if (result >= 0) return false;
    const std::string text = std::string(context != nullptr ? context : "") + ": " + DxErrorName(result);
    gD3DErrorString = text;
    if (DisplayHost* host = DisplayHost::Current()) host->WriteRegistryString("Test3D\\RuntimeError", text);
    return true;
}

// ddInterface must not be null, since it is read at once. The DirectDraw object and the window are
// borrowed from it. A display without a draw surface is reported as DDERR_NOTINITIALIZED under
// "Query DrawSurface".
bool D3DInterface::Init(DDInterface* ddInterface) {
    gD3DErrorString.clear();
    mDDInterface = ddInterface;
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

// The steps run in order: Direct3D from DirectDraw, a HAL device on the draw surface, caps,
// limits, formats, viewport, clear. A failing step returns false with the error text set.
// Interfaces already obtained stay held until ReleaseAll.
bool D3DInterface::InitDevice() {
    // Without a DirectDraw 7 object there is nothing to ask for Direct3D either.
    const HRESULT query = mDD7 != nullptr ? mDD7->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&mD3D))
                                          : E_NOINTERFACE;
    if (CheckDXResult(query, "QueryInterface IID_IDirect3D7")) return false;
    if (CheckDXResult(mD3D->CreateDevice(IID_IDirect3DHALDevice, mDDSDrawSurface, &mD3DDevice),
                      "CreateDevice IID_IDirect3DHALDevice")) {
        return false;
    }
    D3DDEVICEDESC7 caps{};
    // The empty context makes a caps failure read ": " followed by the result's name.
    if (CheckDXResult(mD3DDevice->GetCaps(&caps), "")) return false;
    SetTextureLimits(caps);
    gLinearFilter = false;

    // Cleared first because the callback only ORs bits in.
    gSupportedPixelFormats = 0;
    // The result is not checked. A failed enumeration keeps whatever bits were ORed before it
    // stopped.
    mD3DDevice->EnumTextureFormats(TextureFormatCallback, &gSupportedPixelFormats);
    // Palette textures are used only where their entries carry alpha.
    if ((caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) == 0) {
        gSupportedPixelFormats &= ~PIXELFORMAT_PALETTE8;
    }
    // Textures keep what the display shows: 5-6-5 pictures only on a 16-bit display.
    gDisplayBitsPerPixel = mDDInterface != nullptr && mDDInterface->mBitsPerPixel != 0 ? int(mDDInterface->mBitsPerPixel)
                                                                                       : 32;
    // The viewport needs the device, so it is set only after CreateDevice.
    SetupViewport();
    // Only the render target is cleared, to opaque black; the depth and stencil arguments are
    // unused with D3DCLEAR_TARGET alone.
    mD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    return true;
}

// The client corners are mapped to screen coordinates, and their difference equals the client
// size. A 640x480 client gives a viewport of 640x480 at origin 0,0 with depth 0 to 1. Before a
// device exists, the viewport is only stored.
void D3DInterface::SetupViewport() {
    RECT client{};
    GetClientRect(mHWnd, &client);
    POINT topLeft{client.left, client.top};
    POINT bottomRight{client.right, client.bottom};
    ClientToScreen(mHWnd, &topLeft);
    ClientToScreen(mHWnd, &bottomRight);
    mD3DViewport = D3DVIEWPORT7{0, 0, DWORD(bottomRight.x - topLeft.x), DWORD(bottomRight.y - topLeft.y), 0.0f, 1.0f};
    if (mD3DDevice != nullptr) mD3DDevice->SetViewport(&mD3DViewport);
}

// False when no host is registered, so drawing continues without an application.
bool D3DInterface::IsMinimized() const {
    DisplayHost* host = DisplayHost::Current();
    return host != nullptr && host->IsMinimized();
}

// The minimised check comes first, so even an open scene reports false while minimised. An open
// scene returns true without setting states again. BeginScene's result is not checked.
bool D3DInterface::OpenScene() {
    if (IsMinimized()) return false;
    if (mSceneBegun) return true;
    if (mD3DDevice == nullptr) return false;
    if (mD3DDevice->SetRenderTarget(mDDSDrawSurface, 0) < 0) {
        gD3DFailed = true;
        return false;
    }
    gD3DFailed = false;
    mD3DDevice->BeginScene();
    mD3DDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    mD3DDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    mD3DDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    mD3DDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    mD3DDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mD3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    mD3DDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    // With culling off, triangles of either winding are drawn.
    mD3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    mSceneBegun = true;
    // Matches the point filtering written to stage 0 above.
    gLinearFilter = false;
    return true;
}

// Does nothing without an open scene, so a second call is harmless. Clearing the error text here
// limits it to failures of the current frame.
void D3DInterface::CloseScene() {
    if (!mSceneBegun) return;
    if (mD3DDevice != nullptr) mD3DDevice->EndScene();
    mSceneBegun = false;
    gD3DErrorString.clear();
}

// Needs mD3DDevice; callers reach it only after OpenScene succeeds. Mode 0 blends src·alpha +
// dest·(1−alpha); any other mode adds src·alpha onto dest unchanged.
void D3DInterface::SetDrawMode(int drawMode) {
    mD3DDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    mD3DDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, drawMode != 0 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
}

// The check is against the shared flag, not a particular device. Failures are recorded, but the
// flag is still updated, so the same setting is not attempted again until a call asks for the
// other mode.
void D3DInterface::SetLinearFilter(IDirect3DDevice7* device, bool linear) {
    if (linear == gLinearFilter) return;
    const DWORD value = linear ? 2 : 1;
    const char* context = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    CheckDXResult(device->SetTextureStageState(0, D3DTSS_MINFILTER, value), context);
    CheckDXResult(device->SetTextureStageState(0, D3DTSS_MAGFILTER, value), context);
    CheckDXResult(device->SetTextureStageState(0, D3DTSS_MIPFILTER, value), context);
    gLinearFilter = linear;
}

// The scene is closed first, so EndScene runs before the device is released.
void D3DInterface::ReleaseAll() {
    CloseScene();
    {
        CriticalSectionGuard lock(ImageSetLock());
        // An image purged after its upload holds its pixels only in its textures: they
        // are read back while the device still holds them, or they would be lost.
        for (MemoryImage* image : mImageSet) {
            if (image->mBits == nullptr && image->mPaletteIndices == nullptr && image->mNativeAlphaData == nullptr) {
                image->GetBits();
            }
        }
        // Deleting only after every read-back is done keeps each purged image's textures alive
        // until its pixels are back. Nulling the pointers leaves no image pointing at a freed
        // grid.
        for (MemoryImage* image : mImageSet) {
            delete image->mTextureData;
            image->mTextureData = nullptr;
        }
        mImageSet.clear();
    }
    // The device goes first, then the Direct3D object and the surface it was created on.
    platform::ReleaseInto(mD3DDevice);
    platform::ReleaseInto(mD3D);
    platform::ReleaseInto(mDDSDrawSurface);
}

}  // namespace Orvo
