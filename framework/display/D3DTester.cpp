// D3DTester.cpp - the self-test as far as this platform goes: DirectDraw 7 and its query
// for Direct3D, whose refusal is the verdict.
#include "framework/display/D3DTester.h"

#include "framework/display/DxErrorName.h"
#include "platform/ComRef.h"

namespace Orvo {

using namespace win32;

void D3DTester::SetVidMemoryThresholds(int minMB, int recMB) {
    mMinVidMemory = minMB;
    mRecVidMemory = recMB;
}

void D3DTester::RunTest(HWND, IDirectDraw7* dd) {
    mFailureReason.clear();
    mWarning.clear();
    // Nothing is cached between runs here, so every verdict is a new one.
    mNewResults = true;
    platform::ComRef<IDirectDraw7> own;
    if (dd == nullptr) {
        void* made = nullptr;
        const HRESULT created = DirectDrawCreateEx(nullptr, &made, IID_IDirectDraw7, nullptr);
        if (created < 0) {
            mFailureReason = "DXError - DirectDrawCreateEx: " + DxErrorName(created);
            return;
        }
        own.Reset(static_cast<IDirectDraw7*>(made));
        dd = own.Get();
    }
    void* direct3D = nullptr;
    const HRESULT query = dd->QueryInterface(IID_IDirect3D7, &direct3D);
    mFailureReason = "DXError - QueryInterface IID_IDirect3D7: " + DxErrorName(query < 0 ? query : DDERR_UNSUPPORTED);
}

}  // namespace Orvo
