// NativeDisplay.h - how the display packs red, green and blue into one of its pixels.
// Images that cache their pixels in the display's layout read it; the display fills it.
#pragma once

#include <cstdint>

namespace Orvo {

class NativeDisplay {
public:
    virtual ~NativeDisplay() = default;

    uint32_t mBitsPerPixel = 0;  // 16 or 32
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
    int mRedBitCount = 0;
    int mGreenBitCount = 0;
    int mBlueBitCount = 0;
    int mRedShift = 0;  // position of the lowest bit of the channel
    int mGreenShift = 0;
    int mBlueShift = 0;
};

}  // namespace Orvo
