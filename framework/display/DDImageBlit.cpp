// DDImageBlit.cpp - image blits straight into the locked surface: the copy, run-length
// alpha, volatile, DirectDraw Blt and additive routes, plain and mirrored.
//
// One row walker per route is written once as a template over the pixel width, the
// direction of the destination, the source form (direct or palettized) and a blender
// that holds the per-pixel arithmetic of one layout and tint. Every blender computes in
// uint32_t, with wrap-around, as the formulas are stated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/SaturatingPack.h"
#include "framework/display/Surface16RowKernels.h"
#include "framework/graphics/BlitRowKernels.h"

namespace Orvo {

using namespace win32;

namespace {

// ---- sources

// The native (display-layout, premultiplied) or raw ARGB value of source pixel i.
struct DirectSource {
    const uint32_t* values;
    uint32_t operator()(size_t i) const { return values[i]; }
};

struct PaletteSource {
    const uint32_t* values;
    const uint8_t* indices;
    uint32_t operator()(size_t i) const { return values[indices[i]]; }
};

// ---- the walk over the destination and source rectangles

template <typename Pixel>
struct Walk {
    Pixel* dest;           // the first pixel written in row 0
    ptrdiff_t destPitch;   // pixels from one row to the next
    size_t source;         // index of the first source pixel
    size_t sourcePitch;    // the source's width
    int width;
    int height;
};

// Every channel mask is one whole byte of the low three.
bool ByteMasks(const Masks& m) {
    for (uint32_t mask : {m.red, m.green, m.blue}) {
        if (mask != 0xFFu && mask != 0xFF00u && mask != 0xFF0000u) return false;
    }
    return true;
}

// ---- blenders of the run-length alpha route: Opaque for a run of opaque pixels, Blend
// for each pixel of any other run that is drawn (those of the spread 16-bit layouts are
// shared with the row kernels).

struct Untinted16Masks {
    static constexpr bool opaqueRuns = true;
    Masks m;
    uint32_t Opaque(uint32_t v) const { return v & 0xFFFF; }
    uint32_t Blend(uint32_t d, uint32_t v) const {
        const uint32_t keep = 256 - (v >> 24);
        return (((d & m.red) * keep) >> 8 & m.red) + (((d & m.green) * keep) >> 8 & m.green) +
               (((d & m.blue) * keep) >> 8 & m.blue) + (v & 0xFFFF);
    }
};

struct TintMasks {
    bool opaqueRuns;
    Masks m;
    uint32_t red, green, blue;  // the tint's channels times its alpha, over 255
    uint32_t tintAlpha;
    uint32_t Opaque(uint32_t v) const {
        return (((v & m.red) * red) >> 8 & m.red) + (((v & m.green) * green) >> 8 & m.green) +
               (((v & m.blue) * blue) >> 8 & m.blue);
    }
    uint32_t Blend(uint32_t d, uint32_t v) const {
        const uint32_t keep = 256 - (v >> 24) * tintAlpha / 255;
        return ((((d & m.red) * keep) + (v & m.red) * red) >> 8 & m.red) +
               ((((d & m.green) * keep) + (v & m.green) * green) >> 8 & m.green) +
               ((((d & m.blue) * keep) + (v & m.blue) * blue) >> 8 & m.blue);
    }
};

struct Untinted32 {
    static constexpr bool opaqueRuns = true;
    uint32_t Opaque(uint32_t v) const { return v; }
    uint32_t Blend(uint32_t d, uint32_t v) const {
        const uint32_t keep = 256 - (v >> 24);
        return (((d & 0xFF00FF) * keep) >> 8 & 0xFF00FF) + (((d & 0xFF00) * keep) >> 8 & 0xFF00) + v;
    }
};

struct Grey32 {
    bool opaqueRuns;
    uint32_t factor;
    uint32_t tintAlpha;
    uint32_t Opaque(uint32_t v) const { return GreyNativeTerms(0, v, 0, factor); }
    uint32_t Blend(uint32_t d, uint32_t v) const {
        return GreyNativeTerms(d, v, 256 - (v >> 24) * tintAlpha / 255, factor);
    }
};

// Walks each row of the rectangle in runs of like pixels, as the run-length bytes give
// them, each cut to what is left of the row; drawRun(dest, at, count) draws or skips one.
template <typename Pixel, int Dir, typename DrawRun>
void WalkRuns(const Walk<Pixel>& walk, const uint8_t* runs, const DrawRun& drawRun) {
    Pixel* destRow = walk.dest;
    size_t sourceRow = walk.source;
    for (int j = 0; j < walk.height; ++j, destRow += walk.destPitch, sourceRow += walk.sourcePitch) {
        Pixel* dest = destRow;
        size_t at = sourceRow;
        int remaining = walk.width;
        while (remaining > 0) {
            int count = runs[at];
            if (count > remaining) count = remaining;
            drawRun(dest, at, count);
            dest += count * Dir;
            at += size_t(count);
            remaining -= count;
        }
    }
}

// Blends the `count` source pixels from `at` on into the destination one by one.
template <typename Pixel, int Dir, typename Source, typename Blender>
void BlendRun(Pixel* dest, const Source& source, size_t at, int count, const Blender& blender) {
    for (int k = 0; k < count; ++k) dest[k * Dir] = Pixel(blender.Blend(dest[k * Dir], source(at + size_t(k))));
}

// A plain copy of a run through the C library's copy. Kept apart from its callers on
// purpose: where the compiler sees that a run holds at most 255 pixels it expands the copy
// inline as a string move, whose start-up costs more than the copy of a tile row. Clang
// has no attribute that hides a function from its callers' analysis; not inlining it does.
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noipa]]
#endif
void CopyPixels(uint32_t* dest, const uint32_t* source, int count) {
    std::memcpy(dest, source, size_t(count) * sizeof(uint32_t));
}

// Stores an opaque run through Opaque. Untinted native values on a 32-bit surface are the
// surface's pixels already: a forward run of them is a plain copy, which tiles are made of.
template <typename Pixel, int Dir, typename Source, typename Blender>
void OpaqueRun(Pixel* dest, const Source& source, size_t at, int count, const Blender& blender) {
    if constexpr (std::is_same_v<Pixel, uint32_t> && Dir == 1 && std::is_same_v<Source, DirectSource> &&
                  std::is_same_v<Blender, Untinted32>) {
        CopyPixels(dest, source.values + at, count);
    } else {
        for (int k = 0; k < count; ++k) dest[k * Dir] = Pixel(blender.Opaque(source(at + size_t(k))));
    }
}

// A transparent run only advances, an opaque run is stored through Opaque, every other
// run is blended pixel by pixel.
template <typename Pixel, int Dir, typename Source, typename Blender>
void RunLengthAlphaRows(const Walk<Pixel>& walk, const Source& source, const uint8_t* runs, const Blender& blender) {
    WalkRuns<Pixel, Dir>(walk, runs, [&](Pixel* dest, size_t at, int count) {
        const uint32_t alpha = source(at) >> 24;
        if (alpha == 255 && blender.opaqueRuns) {
            OpaqueRun<Pixel, Dir>(dest, source, at, count, blender);
        } else if (alpha != 0) {
            BlendRun<Pixel, Dir>(dest, source, at, count, blender);
        }
    });
}

// ---- the copy route: no partial alpha and no tint

template <typename Pixel, bool SkipTransparent, typename Source>
void CopyRows(const Walk<Pixel>& walk, const Source& source) {
    Pixel* destRow = walk.dest;
    size_t sourceRow = walk.source;
    for (int j = 0; j < walk.height; ++j, destRow += walk.destPitch, sourceRow += walk.sourcePitch) {
        for (int i = 0; i < walk.width; ++i) {
            const uint32_t v = source(sourceRow + size_t(i));
            if (SkipTransparent && (v >> 24) == 0) continue;
            destRow[i] = Pixel(v);
        }
    }
}

// ---- blenders of the volatile route: raw ARGB pixels, each blended by its own alpha

template <uint32_t K>
struct Volatile16Spread {
    uint32_t Blend(uint32_t d, uint32_t p) const {
        const uint32_t weight = p >> 27;
        const uint32_t s = K == SPREAD_565 ? ((p & 0xFC00) << 11) + ((p >> 8) & 0xF800) + ((p >> 3) & 0x1F)
                                           : ((p & 0xF800) << 10) + ((p >> 9) & 0x7C00) + ((p >> 3) & 0x1F);
        const uint32_t spreadDest = Spread<K>::Out(d);
        return Spread<K>::Fold(((((s - spreadDest) * weight) >> 5) + spreadDest) & K);
    }
};

struct Volatile16Masks {
    Masks m;
    static uint32_t Channel(uint32_t c, uint32_t alpha, uint32_t mask, uint32_t d) {
        return ((((c * alpha * mask) >> 8) + (d & mask) * (256 - alpha) + (mask >> 1)) >> 8) & mask;
    }
    uint32_t Blend(uint32_t d, uint32_t p) const {
        const uint32_t alpha = p >> 24;
        return Channel((p >> 16) & 0xFF, alpha, m.red, d) + Channel((p >> 8) & 0xFF, alpha, m.green, d) +
               Channel(p & 0xFF, alpha, m.blue, d);
    }
};

struct Volatile32Rgb {
    uint32_t Blend(uint32_t d, uint32_t p) const {
        const uint32_t alpha = p >> 24;
        const uint32_t redBlue = (((((p & 0xFF00FF) - (d & 0xFF00FF)) * alpha) >> 8) + (d & 0xFF00FF)) & 0xFF00FF;
        const uint32_t green = (((((p & 0xFF00) - (d & 0xFF00)) * alpha) >> 8) + (d & 0xFF00)) & 0xFF00;
        return green | redBlue;
    }
};

struct Volatile32Masks {
    Masks m;
    static uint32_t Channel(uint32_t c, uint32_t alpha, uint32_t mask, uint32_t d) {
        return (((((c * alpha) >> 8) * mask) + (d & mask) * (256 - alpha) + (mask >> 1)) >> 8) & mask;
    }
    uint32_t Blend(uint32_t d, uint32_t p) const {
        const uint32_t alpha = p >> 24;
        return Channel((p >> 16) & 0xFF, alpha, m.red, d) + Channel((p >> 8) & 0xFF, alpha, m.green, d) +
               Channel(p & 0xFF, alpha, m.blue, d);
    }
};

template <typename Pixel, typename Source, typename Blender>
void VolatileRows(const Walk<Pixel>& walk, const Source& source, const Blender& blender) {
    Pixel* destRow = walk.dest;
    size_t sourceRow = walk.source;
    for (int j = 0; j < walk.height; ++j, destRow += walk.destPitch, sourceRow += walk.sourcePitch) {
        for (int i = 0; i < walk.width; ++i) destRow[i] = Pixel(blender.Blend(destRow[i], source(sourceRow + size_t(i))));
    }
}

// ---- the additive route

struct AdditiveUntinted : SaturatingPack {
    // 32-bit surface whose channels are whole bytes of the low three, with 8-bit saturate
    // tables (min(i, 255)): a channel's sum saturates as a byte does.
    bool byteChannels = false;
    uint32_t Blend(uint32_t d, uint32_t v) const {
        return Pack(((d & m.red) + (v & m.red)) >> redShift, ((d & m.green) + (v & m.green)) >> greenShift,
                    ((d & m.blue) + (v & m.blue)) >> blueShift);
    }
};

// The untinted additive run on byte channels four pixels at a time: each channel byte is
// the saturated sum, the byte outside the channels 0. Returns how many leading pixels of
// the run it did.
int AddSaturatedGroups(uint32_t* dest, const uint32_t* values, int count, uint32_t channelMask) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(int(channelMask));
    for (; k + 4 <= count; k += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + k));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k), _mm_and_si128(_mm_adds_epu8(d, v), mask));
    }
#else
    (void)dest;
    (void)values;
    (void)count;
    (void)channelMask;
#endif
    return k;
}

// The untinted additive run of direct values: on byte channels, forward runs take groups
// of four first.
template <typename Pixel, int Dir>
void BlendRun(Pixel* dest, const DirectSource& source, size_t at, int count, const AdditiveUntinted& blender) {
    int k = 0;
    if constexpr (sizeof(Pixel) == 4 && Dir == 1) {
        if (blender.byteChannels) {
            k = AddSaturatedGroups(dest, source.values + at, count, blender.m.red | blender.m.green | blender.m.blue);
        }
    }
    for (; k < count; ++k) dest[k * Dir] = Pixel(blender.Blend(dest[k * Dir], source(at + size_t(k))));
}

struct AdditiveTinted : SaturatingPack {
    uint32_t red, green, blue;  // the tint's channels times its alpha, over 255
    uint32_t Blend(uint32_t d, uint32_t v) const {
        return Pack(((d & m.red) >> redShift) + ((((v & m.red) >> redShift) * red) >> 8),
                    ((d & m.green) >> greenShift) + ((((v & m.green) >> greenShift) * green) >> 8),
                    ((d & m.blue) >> blueShift) + ((((v & m.blue) >> blueShift) * blue) >> 8));
    }
};

// Runs of black (nothing to add) are skipped; every other pixel is added.
template <typename Pixel, int Dir, typename Source, typename Blender>
void AdditiveRows(const Walk<Pixel>& walk, const Source& source, const uint8_t* runs, const Blender& blender) {
    WalkRuns<Pixel, Dir>(walk, runs, [&](Pixel* dest, size_t at, int count) {
        if ((source(at) & 0xFFFFFF) != 0) BlendRun<Pixel, Dir>(dest, source, at, count, blender);
    });
}

// ---- choosing the instantiation

struct Tint {
    bool tinted;
    uint32_t red, green, blue, alpha;
    bool Grey() const { return red == green && green == blue; }
};

Tint TintOf(const Color& color) {
    const uint32_t alpha = uint32_t(color.mAlpha);
    return Tint{!(color == Color::White), uint32_t(color.mRed) * alpha / 255, uint32_t(color.mGreen) * alpha / 255,
                uint32_t(color.mBlue) * alpha / 255, alpha};
}

template <typename Pixel>
Walk<Pixel> MakeWalk(const DDSURFACEDESC& desc, const MemoryImage& source, int x, int y, const Rect& srcRect,
                     bool mirrored) {
    Walk<Pixel> walk;
    walk.destPitch = ptrdiff_t(desc.lPitch / LONG(sizeof(Pixel)));
    walk.dest = static_cast<Pixel*>(desc.lpSurface) + ptrdiff_t(y) * walk.destPitch + x +
                (mirrored ? srcRect.mWidth - 1 : 0);
    walk.sourcePitch = size_t(source.mWidth);
    walk.source = size_t(srcRect.mY) * walk.sourcePitch + size_t(srcRect.mX);
    walk.width = srcRect.mWidth;
    walk.height = srcRect.mHeight;
    return walk;
}

template <typename Pixel, int Dir, typename Blender>
void RunLengthAlphaWith(const Walk<Pixel>& walk, const MemoryImage& source, const uint32_t* native,
                        const uint8_t* runs, const Blender& blender) {
    if (source.mPaletteColors != nullptr) {
        RunLengthAlphaRows<Pixel, Dir>(walk, PaletteSource{native, source.mPaletteIndices}, runs, blender);
    } else {
        RunLengthAlphaRows<Pixel, Dir>(walk, DirectSource{native}, runs, blender);
    }
}

// The rows of a forward walk over direct (not palettized) native values.
SurfaceRows16 RowsOf(const Walk<uint16_t>& walk, const uint32_t* native) {
    return SurfaceRows16{walk.dest,       size_t(walk.destPitch), native + walk.source,
                         walk.sourcePitch, walk.width,             walk.height};
}

// Forward blits of direct values on a spread layout, untinted or with a grey tint whose
// terms fit the lanes, go through the row kernels. Each pixel there is drawn as its own
// alpha classes it, which is the class of the run the table puts it in.
template <int Dir>
bool RunLengthAlphaKernel(const MemoryImage& source, const uint32_t* native, const Walk<uint16_t>& walk,
                          const Tint& tint, bool is565, bool is555) {
    if (Dir != 1 || source.mPaletteColors != nullptr || walk.destPitch < 0 || !(is565 || is555)) return false;
    const bool grey = tint.tinted;
    if (grey && !(tint.Grey() && (tint.red >> 3) <= 31 && tint.alpha <= 255)) return false;
    const SpreadBlend blend{is565, grey, tint.alpha == 255, tint.red >> 3, tint.alpha};
    ActiveSurface16Rows().overSpread(RowsOf(walk, native), blend);
    return true;
}

template <int Dir>
void RunLengthAlpha16(const DDSURFACEDESC& desc, const MemoryImage& source, const uint32_t* native,
                      const uint8_t* runs, const Walk<uint16_t>& walk, const Tint& tint) {
    const Masks masks = MasksOf(desc);
    const bool is565 = masks.green == 0x7E0;
    const bool is555 = masks.green == 0x3E0;
    if (RunLengthAlphaKernel<Dir>(source, native, walk, tint, is565, is555)) return;
    const bool opaqueRuns = tint.alpha == 255;
    if (!tint.tinted) {
        if (is565) return RunLengthAlphaWith<uint16_t, Dir>(walk, source, native, runs, Untinted16Spread<SPREAD_565>{});
        if (is555) return RunLengthAlphaWith<uint16_t, Dir>(walk, source, native, runs, Untinted16Spread<SPREAD_555>{});
        return RunLengthAlphaWith<uint16_t, Dir>(walk, source, native, runs, Untinted16Masks{masks});
    }
    if (tint.Grey() && is565) {
        const Grey16Spread<SPREAD_565> grey{opaqueRuns, tint.red >> 3, tint.alpha};
        return RunLengthAlphaWith<uint16_t, Dir>(walk, source, native, runs, grey);
    }
    if (tint.Grey() && is555) {
        const Grey16Spread<SPREAD_555> grey{opaqueRuns, tint.red >> 3, tint.alpha};
        return RunLengthAlphaWith<uint16_t, Dir>(walk, source, native, runs, grey);
    }
    const TintMasks tinted{opaqueRuns, masks, tint.red, tint.green, tint.blue, tint.alpha};
    RunLengthAlphaWith<uint16_t, Dir>(walk, source, native, runs, tinted);
}

template <int Dir>
void RunLengthAlpha32(const DDSURFACEDESC& desc, const MemoryImage& source, const uint32_t* native,
                      const uint8_t* runs, const Walk<uint32_t>& walk, const Tint& tint) {
    const bool opaqueRuns = tint.alpha == 255;
    if (!tint.tinted) return RunLengthAlphaWith<uint32_t, Dir>(walk, source, native, runs, Untinted32{});
    if (tint.Grey()) return RunLengthAlphaWith<uint32_t, Dir>(walk, source, native, runs, Grey32{opaqueRuns, tint.red, tint.alpha});
    const Masks masks = MasksOf(desc);
    RunLengthAlphaWith<uint32_t, Dir>(walk, source, native, runs,
                                      TintMasks{opaqueRuns, masks, tint.red, tint.green, tint.blue, tint.alpha});
}

// Native values keep the alpha byte of their pixel when the display's channels lie in the
// low three bytes; the row kernels then class each pixel by that byte as the run-length
// table does.
bool NativeAlphaIsOwn(const NativeDisplay* display) {
    return display != nullptr && ((display->mRedMask | display->mGreenMask | display->mBlueMask) & 0xFF000000u) == 0;
}

template <typename Pixel, int Dir>
void RunLengthAlphaRoute(const DDSURFACEDESC& desc, MemoryImage& source, NativeDisplay* display, int x, int y,
                         const Rect& srcRect, const Tint& tint) {
    const uint32_t* native = source.GetNativeAlphaData(display);
    const uint8_t* runs = source.GetRLAlphaData();
    if (native == nullptr || runs == nullptr) return;
    const Walk<Pixel> walk = MakeWalk<Pixel>(desc, source, x, y, srcRect, Dir < 0);
    if constexpr (sizeof(Pixel) == 2) {
        RunLengthAlpha16<Dir>(desc, source, native, runs, walk, tint);
    } else {
        if (Dir == 1 && (!tint.tinted || tint.Grey()) && source.mPaletteColors == nullptr && walk.destPitch >= 0 &&
            NativeAlphaIsOwn(display)) {
            const PixelRows rows{walk.dest,        size_t(walk.destPitch), native + walk.source,
                                 walk.sourcePitch, walk.width,             walk.height};
            if (!tint.tinted) return ActiveBlitRows().overNative(rows);
            return ActiveBlitRows().overNativeGrey(rows, tint.red, tint.alpha);
        }
        RunLengthAlpha32<Dir>(desc, source, native, runs, walk, tint);
    }
}

template <typename Pixel>
void CopyRoute(const DDSURFACEDESC& desc, MemoryImage& source, NativeDisplay* display, int x, int y,
               const Rect& srcRect) {
    const uint32_t* native = source.GetNativeAlphaData(display);
    if (native == nullptr) return;
    const Walk<Pixel> walk = MakeWalk<Pixel>(desc, source, x, y, srcRect, false);
    if constexpr (sizeof(Pixel) == 2) {
        if (source.mPaletteColors == nullptr) return ActiveSurface16Rows().copy(RowsOf(walk, native), source.mHasTrans);
    } else {
        // Untinted native values are the surface's pixels: rows without a clear pixel are
        // copied as they are.
        if (source.mPaletteColors == nullptr && !source.mHasTrans && walk.destPitch >= 0) {
            const PixelRows rows{walk.dest,        size_t(walk.destPitch), native + walk.source,
                                 walk.sourcePitch, walk.width,             walk.height};
            return ActiveBlitRows().copy(rows);
        }
    }
    if (source.mPaletteColors != nullptr) {
        const PaletteSource pixels{native, source.mPaletteIndices};
        if (source.mHasTrans) return CopyRows<Pixel, true>(walk, pixels);
        return CopyRows<Pixel, false>(walk, pixels);
    }
    const DirectSource pixels{native};
    if (source.mHasTrans) return CopyRows<Pixel, true>(walk, pixels);
    CopyRows<Pixel, false>(walk, pixels);
}

template <typename Pixel, typename Source>
void VolatileRoute(const DDSURFACEDESC& desc, const Source& pixels, const MemoryImage& source, int x, int y,
                   const Rect& srcRect) {
    const Walk<Pixel> walk = MakeWalk<Pixel>(desc, source, x, y, srcRect, false);
    const Masks masks = MasksOf(desc);
    const bool rgbOrder = gDisplayRGBOrder.load(std::memory_order_relaxed);
    if constexpr (sizeof(Pixel) == 2) {
        if (rgbOrder && masks.green == 0x7E0) return VolatileRows(walk, pixels, Volatile16Spread<SPREAD_565>{});
        if (rgbOrder && masks.green == 0x3E0) return VolatileRows(walk, pixels, Volatile16Spread<SPREAD_555>{});
        VolatileRows(walk, pixels, Volatile16Masks{masks});
    } else {
        if (rgbOrder) return VolatileRows(walk, pixels, Volatile32Rgb{});
        VolatileRows(walk, pixels, Volatile32Masks{masks});
    }
}

template <typename Pixel, int Dir, typename Blender>
void AdditiveWith(const Walk<Pixel>& walk, const MemoryImage& source, const uint32_t* native, const uint8_t* runs,
                  const Blender& blender) {
    if (source.mPaletteColors != nullptr) {
        AdditiveRows<Pixel, Dir>(walk, PaletteSource{native, source.mPaletteIndices}, runs, blender);
    } else {
        AdditiveRows<Pixel, Dir>(walk, DirectSource{native}, runs, blender);
    }
}

template <typename Pixel, int Dir>
void AdditiveRoute(const DDSURFACEDESC& desc, const MemoryImage& source, const DDInterface& display,
                   const uint32_t* native, const uint8_t* runs, int x, int y, const Rect& srcRect, const Tint& tint) {
    const Walk<Pixel> walk = MakeWalk<Pixel>(desc, source, x, y, srcRect, Dir < 0);
    const SaturatingPack base = SaturatingPack::Of(MasksOf(desc), display);
    if (!tint.tinted) {
        AdditiveUntinted untinted{base};
        untinted.byteChannels = sizeof(Pixel) == 4 && display.mRedBitCount == 8 && display.mGreenBitCount == 8 &&
                                display.mBlueBitCount == 8 && ByteMasks(base.m);
        if constexpr (sizeof(Pixel) == 4 && Dir == 1) {
            // Direct pixels on byte channels go through the row kernels, which take a pixel
            // without colour for the black runs the table marks and leave it alone.
            if (untinted.byteChannels && source.mPaletteColors == nullptr && walk.destPitch >= 0) {
                const PixelRows rows{walk.dest,        size_t(walk.destPitch), native + walk.source,
                                     walk.sourcePitch, walk.width,             walk.height};
                return ActiveBlitRows().addNative(rows, base.m.red | base.m.green | base.m.blue);
            }
        }
        if constexpr (sizeof(Pixel) == 2 && Dir == 1) {
            // Direct values on a layout of whole channels go through the row kernels, which
            // saturate at each channel's maximum as the display's tables do.
            Channels16 channels;
            if (source.mPaletteColors == nullptr && walk.destPitch >= 0 &&
                Channels16::Of(base.m.red, base.m.green, base.m.blue, channels)) {
                return ActiveSurface16Rows().add(RowsOf(walk, native), channels);
            }
        }
        return AdditiveWith<Pixel, Dir>(walk, source, native, runs, untinted);
    }
    AdditiveWith<Pixel, Dir>(walk, source, native, runs, AdditiveTinted{base, tint.red, tint.green, tint.blue});
}

DWORD DepthOf(const DDSURFACEDESC& desc) { return desc.ddpfPixelFormat.dwRGBBitCount; }

// The source as a memory image or a display picture, or null. Pictures made for a display
// are the usual source (a tile is drawn hundreds of times a frame): their exact type is
// matched by address before the general cast, which compares type names on the way up.
MemoryImage* AsMemoryImage(Image* image) {
    if (image == nullptr) return nullptr;
    if (typeid(*image) == typeid(DDImage)) return static_cast<DDImage*>(image);
    return dynamic_cast<MemoryImage*>(image);
}

DDImage* AsDDImage(Image* image) {
    if (image == nullptr) return nullptr;
    if (typeid(*image) == typeid(DDImage)) return static_cast<DDImage*>(image);
    return dynamic_cast<DDImage*>(image);
}

}  // namespace

void DDImage::SurfaceBlitNormal(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    auto* memorySource = AsMemoryImage(image);
    auto* surfaceSource = AsDDImage(image);
    if (memorySource == nullptr) return;
    memorySource->CommitBits();
    RECT aDestRect{x, y, x + srcRect.mWidth, y + srcRect.mHeight};
    RECT aSrcRect{srcRect.mX, srcRect.mY, srcRect.mX + srcRect.mWidth, srcRect.mY + srcRect.mHeight};
    const bool sourceHasSurface = surfaceSource != nullptr && surfaceSource->mSurface != nullptr;
    const bool white = color == Color::White;

    if (memorySource->mIsVolatile && !sourceHasSurface && !mLockForbidden && white) {
        // Volatile pixels change too often to keep tables of; they are converted as drawn.
        const uint32_t* raw = memorySource->mPaletteColors != nullptr ? memorySource->mPaletteColors
                                                                      : memorySource->GetBits();
        if (raw == nullptr || mLockForbidden) return;
        GetSurface();
        if (!LockSurface()) return;
        if (memorySource->mPaletteColors != nullptr) {
            const PaletteSource pixels{raw, memorySource->mPaletteIndices};
            if (DepthOf(mLockedSurfaceDesc) == 16) VolatileRoute<uint16_t>(mLockedSurfaceDesc, pixels, *memorySource, x, y, srcRect);
            if (DepthOf(mLockedSurfaceDesc) == 32) VolatileRoute<uint32_t>(mLockedSurfaceDesc, pixels, *memorySource, x, y, srcRect);
        } else {
            const DirectSource pixels{raw};
            if (DepthOf(mLockedSurfaceDesc) == 16) VolatileRoute<uint16_t>(mLockedSurfaceDesc, pixels, *memorySource, x, y, srcRect);
            if (DepthOf(mLockedSurfaceDesc) == 32) VolatileRoute<uint32_t>(mLockedSurfaceDesc, pixels, *memorySource, x, y, srcRect);
        }
        UnlockSurface();
        return;
    }

    if (!memorySource->mHasAlpha && white && sourceHasSurface &&
        (mSurfaceInVideoMemory || !surfaceSource->mSurfaceInVideoMemory)) {
        // Both pictures are surfaces and nothing blends: DirectDraw copies the rectangle.
        IDirectDrawSurface* target = GetSurface();
        if (target == nullptr) return;
        if (mLockCount > 0) target->Unlock(nullptr);
        DDBLTFX aBltFX{};
        aBltFX.dwSize = sizeof(aBltFX);
        const DWORD flags = DDBLT_WAIT | (memorySource->mHasTrans ? DDBLT_KEYSRC : 0);
        target->Blt(&aDestRect, surfaceSource->GetSurface(), &aSrcRect, flags, &aBltFX);
        if (mLockCount > 0) target->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr);
        return;
    }

    if (mLockForbidden) return;
    GetSurface();
    if (!LockSurface()) return;
    NativeDisplay* display = mDDInterface;
    const DWORD depth = DepthOf(mLockedSurfaceDesc);
    if (memorySource->mHasAlpha || !white) {
        const Tint tint = TintOf(color);
        if (depth == 16) RunLengthAlphaRoute<uint16_t, 1>(mLockedSurfaceDesc, *memorySource, display, x, y, srcRect, tint);
        if (depth == 32) RunLengthAlphaRoute<uint32_t, 1>(mLockedSurfaceDesc, *memorySource, display, x, y, srcRect, tint);
    } else {
        if (depth == 16) CopyRoute<uint16_t>(mLockedSurfaceDesc, *memorySource, display, x, y, srcRect);
        if (depth == 32) CopyRoute<uint32_t>(mLockedSurfaceDesc, *memorySource, display, x, y, srcRect);
    }
    UnlockSurface();
}

void DDImage::SurfaceBlitMirroredNormal(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    auto* memorySource = AsMemoryImage(image);
    if (memorySource == nullptr) return;
    memorySource->CommitBits();
    if (mLockForbidden) return;
    GetSurface();
    if (!LockSurface()) return;
    const Tint tint = TintOf(color);
    const DWORD depth = DepthOf(mLockedSurfaceDesc);
    if (depth == 16) RunLengthAlphaRoute<uint16_t, -1>(mLockedSurfaceDesc, *memorySource, mDDInterface, x, y, srcRect, tint);
    if (depth == 32) RunLengthAlphaRoute<uint32_t, -1>(mLockedSurfaceDesc, *memorySource, mDDInterface, x, y, srcRect, tint);
    UnlockSurface();
}

namespace {

template <int Dir>
void AdditiveBlit(DDImage& target, Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    if (target.mLockForbidden) return;
    auto* memorySource = AsMemoryImage(image);
    if (memorySource == nullptr) return;
    const DDInterface* display = target.mDDInterface;
    if (display == nullptr) return;
    if (!target.LockSurface()) return;
    // The saturate tables fit the display's layout only; a surface of another one is left alone.
    if (!display->HasLayout(target.mLockedSurfaceDesc.ddpfPixelFormat)) {
        target.UnlockSurface();
        return;
    }
    const uint32_t* native = memorySource->GetNativeAlphaData(target.mDDInterface);
    memorySource->CommitBits();
    const uint8_t* runs = memorySource->GetRLAdditiveData(target.mDDInterface);
    const DDSURFACEDESC& desc = target.mLockedSurfaceDesc;
    if (native != nullptr && runs != nullptr) {
        const Tint tint = TintOf(color);
        if (DepthOf(desc) == 16) AdditiveRoute<uint16_t, Dir>(desc, *memorySource, *display, native, runs, x, y, srcRect, tint);
        if (DepthOf(desc) == 32) AdditiveRoute<uint32_t, Dir>(desc, *memorySource, *display, native, runs, x, y, srcRect, tint);
    }
    target.UnlockSurface();
}

}  // namespace

void DDImage::SurfaceBlitAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    AdditiveBlit<1>(*this, image, x, y, srcRect, color);
}

void DDImage::SurfaceBlitMirroredAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    AdditiveBlit<-1>(*this, image, x, y, srcRect, color);
}

}  // namespace Orvo
