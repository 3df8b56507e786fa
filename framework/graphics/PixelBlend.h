// PixelBlend.h - the blend weights shared by the software drawing routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "framework/core/Color.h"

namespace Orvo {

// The over blend of an effective source alpha a (1..255) onto a destination of alpha da:
// result alpha na, source weight f and destination weight m = 256 - f.
struct OverWeights {
    uint32_t na;
    uint32_t f;
    uint32_t m;
};

inline OverWeights OverBlendWeights(uint32_t a, uint32_t da) {
    if (da == 255) return OverWeights{255, a, 256 - a};  // the common opaque destination
    const uint32_t na = ((255 - da) * a) / 255 + da;
    const uint32_t f = (a * 255) / na;
    return OverWeights{na, f, 256 - f};
}

// d' with the weighted sums taken before the shift (fills, spans, anti-aliased lines).
inline uint32_t OverBlendSumFirst(uint32_t d, uint32_t c, const OverWeights& w) {
    return (w.na << 24) | ((((d & 0x00FF00FF) * w.m + (c & 0x00FF00FF) * w.f) >> 8) & 0x00FF00FF) |
           ((((d & 0x0000FF00) * w.m + (c & 0x0000FF00) * w.f) >> 8) & 0x0000FF00);
}

// Sets n 32-bit pixels to one value. The C library's wmemset stores the same 32-bit units
// with the widest stores this processor has, chosen at run time.
inline void FillPixels32(uint32_t* d, size_t n, uint32_t value) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wmemset must store 32-bit units");
    std::wmemset(reinterpret_cast<wchar_t*>(d), static_cast<wchar_t>(value), n);
}

// A channel value cut into 0..255 for the paths that index tables with it.
inline uint32_t ClampChannel(int value) { return value < 0 ? 0u : (value > 255 ? 255u : uint32_t(value)); }

}  // namespace Orvo
