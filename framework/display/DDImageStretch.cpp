// DDImageStretch.cpp - stretched blits of a surface image, plain and mirrored: the
// choice of route (a DirectDraw Blt between surfaces, the nearest-pixel loops into the
// locked surface, a filtered stretch through a temporary image, or the memory image's
// software stretch) and the family of nearest-pixel loops.
//
// The sixteen loops are one row walker, a template over the pixel width, the direction
// of the destination row, the source form (native pixels or palette) and the blend.
#include <cstdint>

#include "framework/display/D3DInterface.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/SaturatingPack.h"
#include "framework/graphics/MemoryImageSource.h"

namespace Orvo {

using namespace win32;

namespace {

// ---- the four blends; each skips the source values it has nothing to draw for

struct NormalWhite {
    Masks m;
    bool Draws(uint32_t v) const { return (v >> 24) != 0; }
    // The whole native value is added: at 16 bits the store keeps its low half, at 32
    // the source alpha lands in the top byte.
    uint32_t operator()(uint32_t d, uint32_t v) const {
        const uint32_t ia = 256 - (v >> 24);
        return ((((d & m.red) * ia) >> 8) & m.red) + ((((d & m.green) * ia) >> 8) & m.green) +
               ((((d & m.blue) * ia) >> 8) & m.blue) + v;
    }
};

struct NormalTinted {
    Masks m;
    uint32_t alpha;                // the tint's
    uint32_t kRed, kGreen, kBlue;  // the tint's channels x its alpha / 255
    bool Draws(uint32_t v) const { return (v >> 24) * alpha / 255 != 0; }
    uint32_t operator()(uint32_t d, uint32_t v) const {
        const uint32_t ia = 256 - (v >> 24) * alpha / 255;
        return (((((d & m.red) * ia) + (v & m.red) * kRed) >> 8) & m.red) +
               (((((d & m.green) * ia) + (v & m.green) * kGreen) >> 8) & m.green) +
               (((((d & m.blue) * ia) + (v & m.blue) * kBlue) >> 8) & m.blue);
    }
};

struct AdditiveWhite {
    SaturatingPack s;
    bool Draws(uint32_t v) const { return v != 0; }
    uint32_t operator()(uint32_t d, uint32_t v) const {
        const Masks& m = s.m;
        return s.Pack(((d & m.red) + (v & m.red)) >> s.redShift, ((d & m.green) + (v & m.green)) >> s.greenShift,
                      ((d & m.blue) + (v & m.blue)) >> s.blueShift);
    }
};

struct AdditiveTinted {
    SaturatingPack s;
    uint32_t kRed, kGreen, kBlue;
    bool Draws(uint32_t v) const { return v != 0; }
    uint32_t operator()(uint32_t d, uint32_t v) const {
        const Masks& m = s.m;
        const auto add = [](uint32_t dest, uint32_t source, uint32_t mask, int shift, uint32_t k) {
            return ((dest & mask) >> shift) + ((((source & mask) >> shift) * k) >> 8);
        };
        return s.Pack(add(d, v, m.red, s.redShift, kRed), add(d, v, m.green, s.greenShift, kGreen),
                      add(d, v, m.blue, s.blueShift, kBlue));
    }
};

// ---- the rows

struct StretchJob {
    uint8_t* surface;
    ptrdiff_t pitch;  // bytes
    int destX, destY;  // the first pixel written in the first row
    int width, height;
    int64_t x0, y0, stepX, stepY;  // 16.16 source positions
};

template <typename Pixel, int Dir, typename Source, typename Blend>
void StretchRows(const StretchJob& job, const Source& source, const Blend& blend) {
    int64_t y = job.y0;
    for (int j = 0; j < job.height; ++j, y += job.stepY) {
        const int64_t rowStart = (y >> 16) * source.stride;
        Pixel* dest = reinterpret_cast<Pixel*>(job.surface + ptrdiff_t(job.destY + j) * job.pitch) + job.destX;
        int64_t x = job.x0;
        for (int k = 0; k < job.width; ++k, x += job.stepX, dest += Dir) {
            const uint32_t v = source.At(rowStart + (x >> 16));
            if (blend.Draws(v)) *dest = Pixel(blend(uint32_t(*dest), v));
        }
    }
}

template <typename Pixel, int Dir, typename Source>
void StretchWith(const StretchJob& job, const Source& source, const DDPIXELFORMAT& format, const DDInterface& display,
                 const Color& color, bool white, bool additive) {
    const Masks m{format.dwRBitMask, format.dwGBitMask, format.dwBBitMask};
    const uint32_t alpha = uint32_t(color.mAlpha);
    const uint32_t kRed = uint32_t(color.mRed) * alpha / 255;
    const uint32_t kGreen = uint32_t(color.mGreen) * alpha / 255;
    const uint32_t kBlue = uint32_t(color.mBlue) * alpha / 255;
    if (additive) {
        const SaturatingPack s = SaturatingPack::Of(m, display);
        if (white) return StretchRows<Pixel, Dir>(job, source, AdditiveWhite{s});
        return StretchRows<Pixel, Dir>(job, source, AdditiveTinted{s, kRed, kGreen, kBlue});
    }
    if (white) return StretchRows<Pixel, Dir>(job, source, NormalWhite{m});
    StretchRows<Pixel, Dir>(job, source, NormalTinted{m, alpha, kRed, kGreen, kBlue});
}

template <int Dir, typename Source>
void StretchDepth(const StretchJob& job, const Source& source, const DDPIXELFORMAT& format,
                  const DDInterface& display, const Color& color, bool white, bool additive) {
    if (format.dwRGBBitCount == 16) StretchWith<uint16_t, Dir>(job, source, format, display, color, white, additive);
    if (format.dwRGBBitCount == 32) StretchWith<uint32_t, Dir>(job, source, format, display, color, white, additive);
}

// Whether every position the loops step through lies inside the source: true for any
// clipped rectangle inside it, checked once so that no rounding can read past it.
bool StepsInside(const StretchJob& job, int sourceWidth, int sourceHeight) {
    const int64_t firstX = job.x0 >> 16, lastX = (job.x0 + (job.width - 1) * job.stepX) >> 16;
    const int64_t firstY = job.y0 >> 16, lastY = (job.y0 + (job.height - 1) * job.stepY) >> 16;
    return job.stepX >= 0 && job.stepY >= 0 && firstX >= 0 && firstY >= 0 && lastX < sourceWidth &&
           lastY < sourceHeight;
}

}  // namespace

void DDImage::BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, bool fastStretch) {
    source->mDrawn = true;
    auto* sourceSurface = dynamic_cast<DDImage*>(source);
    auto* sourceMemory = dynamic_cast<MemoryImage*>(source);
    CommitBits();
    if (IsD3DTarget()) {
        D3D()->BlitStretched(source, destRect, srcRect, &clip, color, drawMode, fastStretch, false);
        return;
    }
    DoubleRect clippedSrc;
    Rect clippedDest;
    // Writes stay inside this image whatever clip rectangle the caller passes.
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!ClipStretchRects(srcRect, destClip, destRect, &clippedSrc, &clippedDest)) return;
    if (fastStretch) {
        const bool plainCopy = sourceSurface != nullptr && color == Color::White && drawMode == DRAW_MODE_NORMAL &&
                               !sourceSurface->mHasAlpha && sourceSurface->GetSurface() != nullptr;
        if (plainCopy) {
            StretchByBlt(*sourceSurface, clippedDest, clippedSrc);
        } else if (sourceMemory != nullptr) {
            StretchLoops(*sourceMemory, srcRect, clippedDest, clippedSrc, color, drawMode, false);
        }
        return;
    }
    if (mSoftwareOnly || mHasAlpha || mHasTrans || Is3DDisplay()) {
        if (GetBits() != nullptr) {
            MemoryImage::BlitStretched(source, destRect, srcRect, clip, color, drawMode, fastStretch);
        }
        return;
    }
    StretchThroughTemporary(source, clippedDest, clippedSrc, color, drawMode);
}

void DDImage::BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                    const Color& color, int drawMode, bool fastStretch) {
    source->mDrawn = true;
    auto* sourceMemory = dynamic_cast<MemoryImage*>(source);
    CommitBits();
    if (IsD3DTarget()) {
        D3D()->BlitStretched(source, destRect, srcRect, &clip, color, drawMode, fastStretch, true);
        return;
    }
    DoubleRect clippedSrc;
    Rect clippedDest;
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!ClipStretchRectsMirrored(srcRect, destClip, destRect, &clippedSrc, &clippedDest)) return;
    // Each row is walked from its right end to the left.
    clippedDest.mX = clippedDest.mX + clippedDest.mWidth - 1;
    if (sourceMemory == nullptr) return;
    StretchLoops(*sourceMemory, srcRect, clippedDest, clippedSrc, color, drawMode, true);
}

void DDImage::StretchByBlt(DDImage& source, const Rect& clippedDest, const DoubleRect& clippedSrc) {
    IDirectDrawSurface* sourceSurface = source.GetSurface();
    IDirectDrawSurface* destSurface = GetSurface();
    // A destination that cannot have a surface (partial alpha) is drawn into by no
    // surface route; the copy draws nothing either.
    if (sourceSurface == nullptr || destSurface == nullptr) return;
    DDBLTFX aBltFX{};
    aBltFX.dwSize = sizeof(aBltFX);
    const DWORD flags = DDBLT_WAIT | (source.mHasTrans ? DDBLT_KEYSRC : 0);
    RECT aDestRect{clippedDest.mX, clippedDest.mY, clippedDest.mX + clippedDest.mWidth,
                   clippedDest.mY + clippedDest.mHeight};
    RECT aSrcRect{LONG(clippedSrc.mX), LONG(clippedSrc.mY), LONG(clippedSrc.mX + clippedSrc.mWidth),
                  LONG(clippedSrc.mY + clippedSrc.mHeight)};
    if (mLockCount > 0) mSurface->Unlock(nullptr);
    destSurface->Blt(&aDestRect, sourceSurface, &aSrcRect, flags, &aBltFX);
    if (mLockCount > 0 && mSurface->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr) != DD_OK) return;
    DiscardMemoryPixels();
}

void DDImage::StretchThroughTemporary(Image* source, const Rect& clippedDest, const DoubleRect& clippedSrc,
                                      const Color& color, int drawMode) {
    {
        MemoryImage temporary(mApp);
        temporary.Create(clippedDest.mWidth, clippedDest.mHeight);
        // Out of memory the image comes back empty: nothing is stretched or drawn.
        if (temporary.GetWidth() != clippedDest.mWidth || temporary.GetHeight() != clippedDest.mHeight) return;
        const Rect whole(0, 0, clippedDest.mWidth, clippedDest.mHeight);
        temporary.SlowStretchBlit(source, whole, clippedSrc, color, drawMode);
        // The filtered stretch applies no tint or draw mode; the blit applies both.
        Blit(&temporary, clippedDest.mX, clippedDest.mY, whole, color, drawMode);
    }
    DiscardMemoryPixels();
}

void DDImage::StretchLoops(MemoryImage& source, const Rect& srcRect, const Rect& clippedDest,
                           const DoubleRect& clippedSrc, const Color& color, int drawMode, bool mirrored) {
    if (!SourceRectInside(srcRect, source.mWidth, source.mHeight) || mDDInterface == nullptr) return;
    source.CommitBits();
    const uint32_t* native = source.GetNativeAlphaData(mDDInterface);
    if (native == nullptr) return;
    const bool palette = source.mPaletteColors != nullptr && source.mPaletteIndices != nullptr;

    StretchJob job{};
    job.destX = clippedDest.mX;
    job.destY = clippedDest.mY;
    job.width = clippedDest.mWidth;
    job.height = clippedDest.mHeight;
    job.stepX = int64_t(clippedSrc.mWidth * 65536 / clippedDest.mWidth);
    job.stepY = int64_t(clippedSrc.mHeight * 65536 / clippedDest.mHeight);
    job.x0 = int64_t(clippedSrc.mX * 65536);
    job.y0 = int64_t(clippedSrc.mY * 65536);
    if (!StepsInside(job, source.mWidth, source.mHeight)) return;
    if (!LockSurface()) return;
    job.surface = static_cast<uint8_t*>(mLockedSurfaceDesc.lpSurface);
    job.pitch = ptrdiff_t(mLockedSurfaceDesc.lPitch);
    const DDPIXELFORMAT& format = mLockedSurfaceDesc.ddpfPixelFormat;
    // The native values and the saturate tables are in the display's layout; a surface
    // of another one is left alone.
    if (mDDInterface->HasLayout(format)) {
        const Color tint = ClampedColor(color);
        const bool white = color == Color::White;
        const bool additive = drawMode != DRAW_MODE_NORMAL;
        const DDInterface& display = *mDDInterface;
        if (palette) {
            const PaletteSource pixels{source.mPaletteIndices, native, source.mWidth};
            if (mirrored) StretchDepth<-1>(job, pixels, format, display, tint, white, additive);
            if (!mirrored) StretchDepth<1>(job, pixels, format, display, tint, white, additive);
        } else {
            const BitsSource pixels{native, source.mWidth};
            if (mirrored) StretchDepth<-1>(job, pixels, format, display, tint, white, additive);
            if (!mirrored) StretchDepth<1>(job, pixels, format, display, tint, white, additive);
        }
    }
    UnlockSurface();
    DiscardMemoryPixels();
}

}  // namespace Orvo
