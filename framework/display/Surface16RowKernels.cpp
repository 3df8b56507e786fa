// Surface16RowKernels.cpp - the scalar row loops of 16-bit surfaces, the reference of the
// vector sets, and the choice of the set this processor runs.
#include "framework/display/Surface16RowKernels.h"

#include <algorithm>

namespace Orvo {

namespace {

// The channel of a mask that is one run of 1 to 8 bits below bit 16.
bool ChannelOf(uint32_t mask, Channel16& out) {
    // A 16-bit pixel cannot hold bits above 0xFFFF, and a zero mask has no channel.
    if (mask == 0 || mask > 0xFFFF) return false;
    // The shift is the index of the lowest set bit, so 0x7E0 gives 5.
    int shift = 0;
    while ((mask >> shift & 1) == 0) ++shift;
    int bits = 0;
    while (shift + bits < 16 && (mask >> (shift + bits) & 1) != 0) ++bits;
    // A set bit above the run means the mask is not one run. For example, 0x0505 gives shift 0 and
    // bits 1, and 0x0505 >> 1 is not zero, so it is refused. A run wider than 8 bits is refused as
    // well.
    if (bits > 8 || (mask >> (shift + bits)) != 0) return false;
    out = Channel16{shift, bits};
    return true;
}

// Each destination pixel becomes CopyPixel16 of itself and its 32-bit source pixel, and skipClear
// is passed through unchanged.
void Copy(const SurfaceRows16& in, bool skipClear) {
    const SurfaceRows16 rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = CopyPixel16(d[i], s[i], skipClear);
    }
}

void Fill(const SurfaceRows16& in, uint16_t value) {
    const SurfaceRows16 rows = in;
    for (int row = 0; row < rows.height; ++row) std::fill_n(rows.Dest(row), rows.width, value);
}

void Add(const SurfaceRows16& in, const Channels16& channels) {
    const SurfaceRows16 rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = AddPixel16(d[i], s[i], channels);
    }
}

void FillTranslucent(const SurfaceRows16& in, uint32_t part, uint32_t keep, const Channels16& channels) {
    const SurfaceRows16 rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        for (int i = 0; i < rows.width; ++i) d[i] = FillPixel16(d[i], part, keep, channels);
    }
}

template <typename Blender>
void OverSpreadRows(const SurfaceRows16& rows, const Blender& blender) {
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = OverSpreadPixel(d[i], s[i], blender);
    }
}

void OverSpread(const SurfaceRows16& in, const SpreadBlend& blend) {
    const SurfaceRows16 rows = in;
    // The grey flag and the 565 flag only pick the blender type, so the per-pixel loop is built
    // once for each of the four cases.
    if (blend.grey) {
        if (blend.is565) return OverSpreadRows(rows, blend.Grey<SPREAD_565>());
        return OverSpreadRows(rows, blend.Grey<SPREAD_555>());
    }
    if (blend.is565) return OverSpreadRows(rows, Untinted16Spread<SPREAD_565>{});
    OverSpreadRows(rows, Untinted16Spread<SPREAD_555>{});
}

// This scalar set is the one used when neither vector set is offered.
constexpr Surface16RowKernels SCALAR_ROWS{"scalar", Copy, Fill, Add, FillTranslucent, OverSpread};

const Surface16RowKernels& ChooseSurface16Rows() {
    // A null result means that set is not offered, and the choice moves on to the next set.
    if (const Surface16RowKernels* avx2 = Avx2Surface16Rows()) return *avx2;
    if (const Surface16RowKernels* sse2 = Sse2Surface16Rows()) return *sse2;
    return SCALAR_ROWS;
}

}  // namespace

bool Channels16::Of(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, Channels16& out) {
    // Masks that share any bit are refused before their channels are read. 0xF800, 0x7E0 and 0x1F
    // give red {11, 5}, green {5, 6} and blue {0, 5}. On failure, the channels before the failing
    // one may already be written.
    if ((redMask & greenMask) != 0 || (redMask & blueMask) != 0 || (greenMask & blueMask) != 0) return false;
    return ChannelOf(redMask, out.red) && ChannelOf(greenMask, out.green) && ChannelOf(blueMask, out.blue);
}

const Surface16RowKernels& ScalarSurface16Rows() { return SCALAR_ROWS; }

const Surface16RowKernels& ActiveSurface16Rows() {
    // The set is chosen once, on the first call, through the local static; every later call
    // returns that same set.
    static const Surface16RowKernels& chosen = ChooseSurface16Rows();
    return chosen;
}

}  // namespace Orvo
