// D3DTester.h - the hardware self-test's verdict on Direct3D drawing. On this platform
// DirectDraw offers no Direct3D, so the test ends at that query: not supported.
#pragma once

#include <string>

#include "platform/DirectDraw.h"

namespace Orvo {

class D3DTester {
public:
    D3DTester() = default;
    virtual ~D3DTester() = default;
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    void SetVidMemoryThresholds(int minMB, int recMB);
    // `dd` may be null: the test then makes its own DirectDraw object.
    void RunTest(win32::HWND window, win32::IDirectDraw7* dd);
    bool IsSupported() const { return mFailureReason.empty(); }
    bool HasFailure() const { return !IsSupported(); }
    bool IsRecommended() const { return mFailureReason.empty() && mWarning.empty(); }
    bool HasWarning() const { return !mWarning.empty(); }
    bool HasNewResults() const { return mNewResults; }

    std::string mFailureReason;
    std::string mWarning;
    int mMinVidMemory = 0;
    int mRecVidMemory = 0;
    bool mNewResults = false;
};

}  // namespace Orvo
