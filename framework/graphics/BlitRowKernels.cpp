// BlitRowKernels.cpp - the scalar row loops, the reference of the vector sets, and the
// choice of the set this processor runs.
#include "framework/graphics/BlitRowKernels.h"

#include <cstring>

namespace Orvo {

namespace {

void Copy(const PixelRows& in) {
    // A local copy: width and height are ints, which a store through the uint32_t pixel pointer
    // may alias, so reading them through the reference would reload them after every store.
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        // One memcpy per row, since a stride can exceed the width and rows need not be contiguous.
        std::memcpy(rows.Dest(row), rows.Source(row), size_t(rows.width) * sizeof(uint32_t));
    }
}

void OverOpaque(const PixelRows& in) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = OverOpaquePixel(d[i], s[i]);
    }
}

void Over(const PixelRows& in) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = OverPixel(d[i], s[i]);
    }
}

void OverTinted(const PixelRows& rows, const OverTint& tint) {
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = OverTintedPixel(d[i], s[i], tint);
    }
}

void AddWhite(const PixelRows& in, bool sourceAlpha) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = AddWhitePixel(d[i], s[i], sourceAlpha);
    }
}

void AddNative(const PixelRows& in, uint32_t channelMask) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = AddNativePixel(d[i], s[i], channelMask);
    }
}

void OverNative(const PixelRows& in) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = OverNativePixel(d[i], s[i]);
    }
}

void OverNativeGrey(const PixelRows& in, uint32_t factor, uint32_t tintAlpha) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        for (int i = 0; i < rows.width; ++i) d[i] = OverNativeGreyPixel(d[i], s[i], factor, tintAlpha);
    }
}

void FillTranslucent(const PixelRows& in, uint32_t c, uint32_t ca) {
    const PixelRows rows = in;
    // The weights over an opaque destination depend only on ca, so they are computed once per call
    // rather than per pixel.
    const OverWeights opaque = OverBlendWeights(ca, 255);
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        for (int i = 0; i < rows.width; ++i) d[i] = FillTranslucentPixel(d[i], c, ca, opaque);
    }
}

// The initialiser follows BlitRowKernels' field order: name, then copy through fillTranslucent.
constexpr BlitRowKernels SCALAR_ROWS{"scalar",  Copy,      OverOpaque, Over,          OverTinted,
                                     AddWhite,  AddNative, OverNative, OverNativeGrey, FillTranslucent};

const BlitRowKernels& ChooseBlitRows() {
    // Widest first: a set is taken only when its function returns non-null for this build and
    // processor.
    if (const BlitRowKernels* avx2 = Avx2BlitRows()) return *avx2;
    if (const BlitRowKernels* sse2 = Sse2BlitRows()) return *sse2;
    return SCALAR_ROWS;
}

}  // namespace

// The scalar set even where ActiveBlitRows picks a vector one.
const BlitRowKernels& ScalarBlitRows() { return SCALAR_ROWS; }

const BlitRowKernels& ActiveBlitRows() {
    // A function-local static: the choice is made once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const BlitRowKernels& chosen = ChooseBlitRows();
    return chosen;
}

}  // namespace Orvo
