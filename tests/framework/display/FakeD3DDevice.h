// FakeD3DDevice.h - a Direct3D 7 device that records every call (with the vertices of each
// primitive), answers chosen capabilities and formats and fails chosen calls; and a
// DirectDraw 7 object that makes real memory surfaces but hands out that device.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/display/PixelFormat.h"
#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"

namespace displaytest {

using namespace win32;

// One logged device call. Fields a call does not use stay 0, null or empty, so a test compares
// only the ones that call fills.
struct DeviceCall {
    std::string name;  // "SetRenderState", "DrawPrimitive", ...
    DWORD first = 0;   // the state, stage or primitive type
    DWORD second = 0;  // the value, or the vertex count
    DWORD third = 0;   // a texture-stage state's value
    IDirectDrawSurface7* texture = nullptr;
    std::vector<D3DTLVERTEX> vertices{};  // {}: a call that carries none leaves it out
};

// Counts references but never deletes itself, so a test can own it directly and still read calls
// after the code under test releases it.
class FakeD3DDevice final : public IDirect3DDevice7 {
public:
    D3DDEVICEDESC7 caps{};
    // EnumTextureFormats reports these in this order, so putting a format earlier makes it the
    // first one offered.
    std::vector<Orvo::PixelFormat> formats{Orvo::PIXELFORMAT_A8R8G8B8, Orvo::PIXELFORMAT_A4R4G4B4,
                                           Orvo::PIXELFORMAT_R5G6B5};
    // Record checks this map after logging, so a failing call still appears in calls.
    std::map<std::string, HRESULT> failures;  // call name -> result it answers
    std::vector<DeviceCall> calls;

    // Reports hardware rasterization and textures from 1 to 1024 on each side; the aspect-ratio
    // limit of 0 is passed on as is.
    FakeD3DDevice() {
        caps.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION;
        caps.dwMinTextureWidth = caps.dwMinTextureHeight = 1;
        caps.dwMaxTextureWidth = caps.dwMaxTextureHeight = 1024;
        caps.dwMaxTextureAspectRatio = 0;
    }

    // Returns the matching log entries in call order, for example every DrawPrimitive with its
    // vertices.
    std::vector<DeviceCall> Named(const std::string& name) const {
        std::vector<DeviceCall> found;
        for (const DeviceCall& call : calls) {
            if (call.name == name) found.push_back(call);
        }
        return found;
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetCaps(D3DDEVICEDESC7* desc) override {
        *desc = caps;
        return Record("GetCaps");
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override {
        for (Orvo::PixelFormat format : formats) {
            DDPIXELFORMAT record;
            Orvo::FillDDPixelFormat(format, &record);
            // Each record is filled from an Orvo PixelFormat by FillDDPixelFormat; any callback
            // answer other than D3DENUMRET_OK ends the enumeration early.
            if (callback(&record, context) != D3DENUMRET_OK) break;
        }
        // The call is logged after the callbacks, so an injected failure still lets every format
        // through before returning the error.
        return Record("EnumTextureFormats");
    }
    HRESULT BeginScene() override { return Record("BeginScene"); }
    HRESULT EndScene() override { return Record("EndScene"); }
    HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD) override {
        // The target surface is kept in the texture slot, DeviceCall's only pointer field.
        DeviceCall call{"SetRenderTarget"};
        call.texture = target;
        return Record(call);
    }
    HRESULT Clear(DWORD, D3DRECT*, DWORD flags, D3DCOLOR color, D3DVALUE, DWORD) override {
        // Only the flags and colour are kept; rectangles, depth and stencil are dropped.
        return Record(DeviceCall{"Clear", flags, color});
    }
    HRESULT SetViewport(D3DVIEWPORT7* viewport) override {
        // Only the viewport's size is recorded, not its position or depth range.
        return Record(DeviceCall{"SetViewport", viewport->dwWidth, viewport->dwHeight});
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        return Record(DeviceCall{"SetRenderState", state, value});
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
        return Record(DeviceCall{"SetTextureStageState", stage, state, value});
    }
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override {
        DeviceCall call{"SetTexture", stage};
        call.texture = texture;
        return Record(call);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD, void* vertices, DWORD count, DWORD) override {
        DeviceCall call{"DrawPrimitive", type, count};
        const auto* first = static_cast<const D3DTLVERTEX*>(vertices);
        // The vertices are copied so the log outlives the caller's buffer. The vertex-format
        // argument is ignored, and the buffer is always read as D3DTLVERTEX.
        call.vertices.assign(first, first + count);
        return Record(call);
    }

    int refs = 1;

private:
    HRESULT Record(const std::string& name) { return Record(DeviceCall{name}); }
    HRESULT Record(DeviceCall call) {
        // The name is taken before the move, because call is moved into the log on the next line.
        const std::string name = call.name;
        calls.push_back(std::move(call));
        auto failure = failures.find(name);
        return failure != failures.end() ? failure->second : DD_OK;
    }
};

// Hands out the single device it was built with, adding a reference each time, and, like the
// device, never deletes itself.
class FakeDirect3D final : public IDirect3D7 {
public:
    explicit FakeDirect3D(IDirect3DDevice7* device) : mDevice(device) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // Where a device that paints keeps the target it was made on.
    IDirectDrawSurface7** targetOut = nullptr;

    HRESULT CreateDevice(REFIID, IDirectDrawSurface7* target, IDirect3DDevice7** device) override {
        // Lets a test learn which surface the code under test created its device on.
        if (targetOut != nullptr) *targetOut = target;
        mDevice->AddRef();
        *device = mDevice;
        return DD_OK;
    }
    int refs = 1;

private:
    IDirect3DDevice7* mDevice;
};

// Surfaces come from a real DirectDraw object; Direct3D is the fake above.
class FakeDirectDraw7 final : public IDirectDraw7 {
public:
    // Creates a real DirectDraw 7 object for the surface work and releases it in the destructor.
    // Copying is deleted so that release happens only once.
    explicit FakeDirectDraw7(FakeDirect3D* direct3D) : mDirect3D(direct3D) {
        void* object = nullptr;
        DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
        mReal = static_cast<IDirectDraw7*>(object);
    }
    ~FakeDirectDraw7() { mReal->Release(); }
    FakeDirectDraw7(const FakeDirectDraw7&) = delete;
    FakeDirectDraw7& operator=(const FakeDirectDraw7&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Only IID_IDirect3D7 is intercepted, and only when a fake Direct3D was given. Every other
        // query, and that one too when none was given, goes to the real object.
        if (iid == IID_IDirect3D7 && mDirect3D != nullptr) {
            mDirect3D->AddRef();
            *object = static_cast<IDirect3D7*>(mDirect3D);
            return DD_OK;
        }
        return mReal->QueryInterface(iid, object);
    }
    // Reference counting does nothing here; the test that creates the fake controls its lifetime.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer) override {
        ++surfacesMade;
        // surfacesMade counts attempts, failed ones included. With failSurfaceAfter set to 2, the
        // first two calls succeed and every later one fails with DDERR_OUTOFVIDEOMEMORY.
        if (failSurfaceAfter >= 0 && surfacesMade > failSurfaceAfter) return DDERR_OUTOFVIDEOMEMORY;
        return mReal->CreateSurface(desc, surface, outer);
    }
    HRESULT RestoreDisplayMode() override { return DD_OK; }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override { return mReal->SetCooperativeLevel(window, flags); }
    // Mode changes report success without changing anything.
    HRESULT SetDisplayMode(DWORD, DWORD, DWORD, DWORD, DWORD) override { return DD_OK; }
    HRESULT CreatePalette(DWORD, PALETTEENTRY*, IDirectDrawPalette** palette, void*) override {
        *palette = nullptr;
        ++palettesAsked;
        // Palettes are always refused; palettesAsked lets a test see that the code asked for one.
        return DDERR_UNSUPPORTED;
    }
    HRESULT GetAvailableVidMem(DDSCAPS2*, DWORD* total, DWORD* free) override {
        *total = videoMemory;
        *free = videoMemory;
        // Total and free both report videoMemory, 64 MiB by default (64 << 20 bytes). Setting
        // vidMemResult makes the query fail while still filling both values.
        return vidMemResult;
    }
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD) override {
        *identifier = adapter;
        return DD_OK;
    }

    int surfacesMade = 0;
    int failSurfaceAfter = -1;  // surfaces made before CreateSurface fails; -1 never
    int palettesAsked = 0;
    DWORD videoMemory = 64u << 20;
    HRESULT vidMemResult = DD_OK;
    DDDEVICEIDENTIFIER2 adapter{};

private:
    FakeDirect3D* mDirect3D;
    IDirectDraw7* mReal = nullptr;
};

}  // namespace displaytest
