// MemoryImageRotate.cpp - the bilinear rotated blit of MemoryImage (which also serves
// blits at fractional positions) and the bounds of a rotated source.
#include <cmath>
#include <cstdint>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"

namespace Orvo {

namespace {

// Source positions step in 16.16 fixed point. They are held in 64 bits so that sources
// of 32768 pixels or more, and positions far outside the destination, cannot overflow.
constexpr double kFixedLimit = double(int64_t(1) << 46);

int64_t ToFixed(double value) {
    if (std::isnan(value)) return int64_t(1) << 46;  // no sample can lie there
    return int64_t(std::clamp(value * 65536.0, -kFixedLimit, kFixedLimit));
}

struct RotatedRow {
    int64_t u;
    int64_t v;
    int64_t first;
    int64_t last;
};

// Narrows [first, last] for one fixed-point axis so that each sample's pixel and its
// right (or lower) neighbour lie inside a source `size` pixels long; false skips the row.
bool NarrowAxis(int64_t pos, int64_t step, int size, int64_t& first, int64_t& last) {
    const int64_t span = int64_t(size) << 16;
    if (step < 0) {
        if ((pos >> 16) < 0) return false;
        first = std::max(first, (span - 0x27FFF - pos) / step);
        last = std::min(last, (0x7FFF - pos) / step);
    } else if (step > 0) {
        if ((pos >> 16) >= size - 1) return false;
        first = std::max(first, (0x10000 - pos) / step);
        last = std::min(last, (span - 0x17FFF - pos) / step);
    } else if (pos < 0 || pos >= (int64_t(size - 1) << 16)) {
        return false;
    }
    return true;
}

// The range formulas above round their divisions; this keeps only pixels whose four
// samples truly exist, so no read can leave the source whatever the angle or position.
bool SampleInside(int64_t u, int64_t v, int width, int height) {
    return u >= 0 && v >= 0 && (u >> 16) <= width - 2 && (v >> 16) <= height - 2;
}

bool NarrowRow(RotatedRow& row, int64_t cosStep, int64_t sinStep, int width, int height) {
    // The sine steps v the same way the cosine steps u, except that a falling v may run
    // down to exactly 0.
    if (!NarrowAxis(row.u, cosStep, width, row.first, row.last)) return false;
    if (sinStep < 0) {
        if ((row.v >> 16) < 0) return false;
        row.first = std::max(row.first, ((int64_t(height) << 16) - 0x27FFF - row.v) / sinStep);
        row.last = std::min(row.last, (0 - row.v) / sinStep);
    } else if (!NarrowAxis(row.v, sinStep, height, row.first, row.last)) {
        return false;
    }
    auto inside = [&](int64_t i) {
        return SampleInside(row.u + i * cosStep, row.v + i * sinStep, width, height);
    };
    while (row.first <= row.last && !inside(row.first)) ++row.first;
    while (row.last >= row.first && !inside(row.last)) --row.last;
    return row.first <= row.last;
}

struct Sums {
    uint32_t A;
    uint32_t SR;
    uint32_t SG;
    uint32_t SB;
};

// The four pixels around (u, v) with odd weights, so that no weight is ever 0 or 0x10000.
template <class Source, bool ScaleAlpha>
inline Sums Sample(const Source& src, int64_t u, int64_t v, uint32_t colorAlpha) {
    const int64_t offset = (v >> 16) * src.stride + (u >> 16);
    const uint32_t fu = (uint32_t(u) & 0xFFFE) + 1;
    const uint32_t fv = (uint32_t(v) & 0xFFFE) + 1;
    const uint32_t p[4] = {src.At(offset), src.At(offset + 1), src.At(offset + src.stride),
                           src.At(offset + src.stride + 1)};
    const uint32_t w[4] = {((0x10000 - fu) * (0x10000 - fv)) >> 16, ((0x10000 - fv) * fu) >> 16,
                           ((0x10000 - fu) * fv) >> 16, (fu * fv) >> 16};
    Sums sums{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        uint32_t a = ((p[k] >> 24) * w[k]) >> 16;
        if (ScaleAlpha) a = (a * colorAlpha) >> 8;
        sums.A += a;
        sums.SR += (p[k] & 0xFF0000) * a;
        sums.SG += (p[k] & 0xFF00) * a;
        sums.SB += (p[k] & 0xFF) * a;
    }
    return sums;
}

struct Tint {
    uint32_t r, g, b, a;     // the colour's channels
    uint32_t kr, kg, kb;     // additive factors: channel x alpha / 255
    const uint8_t* saturate;
};

template <bool Colourised>
inline uint32_t WriteNormal(uint32_t d, const Sums& s, const Tint& tint) {
    uint32_t R, G, B;
    if (Colourised) {
        R = ((s.SR >> 8) * (tint.r + 1)) & 0xFF000000;
        G = (((s.SG & 0xFF0000) * (tint.g + 1)) & 0xFF000000) >> 8;
        B = (((s.SB & 0xFF00) * (tint.b + 1)) & 0xFF0000) >> 8;
    } else {
        R = s.SR & 0xFF000000;
        G = s.SG & 0xFF0000;
        B = s.SB & 0xFF00;
    }
    if (s.A > 250) return 0xFF000000 | (R >> 8) | (G >> 8) | (B >> 8);
    const uint32_t da = d >> 24;
    const uint32_t dR = (((d & 0xFF0000) * da) >> 8) & 0xFF0000;
    const uint32_t dG = (((d & 0xFF00) * da) >> 8) & 0xFF00;
    const uint32_t dB = ((d & 0xFF) * da) >> 8;
    const uint32_t keep = 256 - s.A;
    const uint32_t n = 256 - ((keep * (256 - da)) >> 8);
    return ((n - 1) << 24) | (((keep * dR + R) / n) & 0xFF0000) | (((keep * dG + G) / n) & 0xFF00) |
           (((keep * dB + B) / n) & 0xFF);
}

template <bool Colourised>
inline uint32_t WriteAdditive(uint32_t d, const Sums& s, const Tint& tint) {
    const uint8_t* T = tint.saturate;
    uint32_t R, G, B;
    if (Colourised) {
        R = T[((d >> 16) & 0xFF) + (((s.SR >> 24) * tint.kr) >> 8)];
        G = T[((d >> 8) & 0xFF) + ((s.SG * tint.kg) >> 24)];
        B = T[(d & 0xFF) + ((s.SB * tint.kb) >> 16)];
    } else {
        R = T[((d >> 16) & 0xFF) + (s.SR >> 24)];
        G = T[((d >> 8) & 0xFF) + (s.SG >> 16)];
        B = T[(d & 0xFF) + (s.SB >> 8)];
    }
    return (d & 0xFF000000) | (R << 16) | (G << 8) | B;
}

struct RotateJob {
    uint32_t* dest;
    int destWidth;
    DoubleRect bounds;
    float x, y, centreX, centreY;
    double cosA, sinA;
    int64_t cosStep, sinStep;
    int srcWidth, srcHeight;
    Tint tint;
};

// One loop for each source kind, mode and colour case, all with the same stepping.
template <class Source, bool Additive, bool Colourised>
void RotateRows(const RotateJob& job, const Source& src) {
    const int x0 = int(job.bounds.mX);
    const int64_t lastInBounds = int64_t(job.bounds.mWidth - 1.0);
    for (int j = 0; j < job.bounds.mHeight; ++j) {
        const int y0 = int(job.bounds.mY) + j;
        const float fx = float(x0) - job.centreX - job.x;
        const float fy = float(y0) - job.centreY - job.y;
        RotatedRow row{ToFixed((fx * job.cosA - fy * job.sinA + job.centreX)),
                       ToFixed((fy * job.cosA + fx * job.sinA + job.centreY)), 0, lastInBounds};
        if (!NarrowRow(row, job.cosStep, job.sinStep, job.srcWidth, job.srcHeight)) continue;
        int64_t u = row.u + row.first * job.cosStep;
        int64_t v = row.v + row.first * job.sinStep;
        uint32_t* d = job.dest + int64_t(y0) * job.destWidth + x0 + row.first;
        for (int64_t i = row.first; i <= row.last; ++i, ++d, u += job.cosStep, v += job.sinStep) {
            const Sums sums = Sample<Source, Colourised && !Additive>(src, u, v, job.tint.a);
            if (sums.A == 0) continue;
            *d = Additive ? WriteAdditive<Colourised>(*d, sums, job.tint) : WriteNormal<Colourised>(*d, sums, job.tint);
        }
    }
}

template <class Source>
void RotateWith(const RotateJob& job, const Source& src, bool additive, bool colourised) {
    if (additive) {
        colourised ? RotateRows<Source, true, true>(job, src) : RotateRows<Source, true, false>(job, src);
    } else {
        colourised ? RotateRows<Source, false, true>(job, src) : RotateRows<Source, false, false>(job, src);
    }
}

}  // namespace

bool MemoryImage::GetRotatedCorners(float* x, float* y, const Rect& srcRect, const Rect& clip, double angle,
                                    DoubleRect* bounds, float centreX, float centreY) {
    const float cosA = std::cos(float(angle));
    const float sinA = std::sin(float(angle));
    const float w = float(srcRect.mWidth);
    const float h = float(srcRect.mHeight);
    const float cornersX[4] = {0, w, w, 0};
    const float cornersY[4] = {0, 0, h, h};
    float minX = 1e7f, minY = 1e7f, maxX = -1e7f, maxY = -1e7f;
    for (int k = 0; k < 4; ++k) {
        const float dx = cornersX[k] - centreX;
        const float dy = cornersY[k] - centreY;
        const float X = dy * sinA + dx * cosA + centreX + *x;
        const float Y = dy * cosA + centreY - dx * sinA + *y;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    const DoubleRect box(minX, minY, double(maxX) - minX, double(maxY) - minY);
    const DoubleRect clipped = box.Intersection(DoubleRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    if (!(clipped.mWidth > 0 && clipped.mHeight > 0)) return false;
    *bounds = clipped;
    return true;
}

void MemoryImage::BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int drawMode, double angle, float centreX, float centreY) {
    source->mDrawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    // A source rectangle reaching outside the source would be sampled outside its pixels.
    if (src == nullptr || !SourceRectInside(srcRect, src->mWidth, src->mHeight)) return;
    // Writes stay inside this image whatever clip rectangle the caller passes.
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RotateJob job{};
    if (!GetRotatedCorners(&x, &y, srcRect, destClip, angle, &job.bounds, centreX, centreY)) return;

    job.dest = GetBits();
    if (job.dest == nullptr) return;
    job.destWidth = mWidth;
    job.x = x;
    job.y = y;
    job.centreX = centreX;
    job.centreY = centreY;
    job.cosA = std::cos(angle);
    job.sinA = std::sin(angle);
    job.cosStep = int64_t(job.cosA * 65536.0);
    job.sinStep = int64_t(job.sinA * 65536.0);
    job.srcWidth = srcRect.mWidth;
    job.srcHeight = srcRect.mHeight;
    const Color tint = ClampedColor(color);
    job.tint = Tint{uint32_t(tint.mRed), uint32_t(tint.mGreen), uint32_t(tint.mBlue), uint32_t(tint.mAlpha),
                    uint32_t(tint.mRed * tint.mAlpha / 255), uint32_t(tint.mGreen * tint.mAlpha / 255),
                    uint32_t(tint.mBlue * tint.mAlpha / 255), SaturateTable()};
    const bool colourised = color != Color::White;
    const bool additive = drawMode != 0;
    const int64_t origin = int64_t(srcRect.mY) * src->mWidth + srcRect.mX;
    if (src->mBits == nullptr && src->mPaletteColors != nullptr) {
        RotateWith(job, PaletteSource{src->mPaletteIndices + origin, src->mPaletteColors, src->mWidth}, additive,
                   colourised);
    } else {
        const uint32_t* bits = src->GetBits();
        if (bits == nullptr) return;
        RotateWith(job, BitsSource{bits + origin, src->mWidth}, additive, colourised);
    }
    BitsChanged();
}

}  // namespace Orvo
