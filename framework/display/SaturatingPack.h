// SaturatingPack.h - a locked surface's channel masks, and the pack through which
// additive drawing stores channel sums on a surface of any layout: each sum saturates
// through the display's table and is shifted back into its channel.
#pragma once

#include <cstdint>

#include "framework/display/DDInterface.h"
#include "platform/DirectDrawTypes.h"

namespace Orvo {

struct Masks {
    uint32_t red, green, blue;
};

inline Masks MasksOf(const win32::DDSURFACEDESC& desc) {
    return Masks{desc.ddpfPixelFormat.dwRBitMask, desc.ddpfPixelFormat.dwGBitMask, desc.ddpfPixelFormat.dwBBitMask};
}

struct SaturatingPack {
    Masks m;
    int redShift, greenShift, blueShift;
    const int* redTable;
    const int* greenTable;
    const int* blueTable;

    // The sums are in each channel's own width, shifted down to bit 0.
    uint32_t Pack(uint32_t red, uint32_t green, uint32_t blue) const {
        return uint32_t(redTable[red]) << redShift | uint32_t(greenTable[green]) << greenShift |
               uint32_t(blueTable[blue]) << blueShift;
    }

    static SaturatingPack Of(const Masks& m, const DDInterface& display) {
        return SaturatingPack{m,
                              display.mRedShift,
                              display.mGreenShift,
                              display.mBlueShift,
                              display.mRedSaturateTable.get(),
                              display.mGreenSaturateTable.get(),
                              display.mBlueSaturateTable.get()};
    }
};

}  // namespace Orvo
