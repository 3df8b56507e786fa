// DDImageLines.cpp - lines written straight into the locked surface: the one-pixel
// Bresenham line from the sub-pixel start (normal and saturating additive) and the
// anti-aliased line in 16.16 fixed point, two pixels per step.
//
// One walk per line kind is written once as a template over the pixel width and a small
// per-pixel operation that holds the arithmetic of one layout. Every pixel a walk
// reaches is checked against the surface, so a line handed in unclipped, or one that
// steps against its integer direction, cannot write outside it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/SaturatingPack.h"
#include "framework/graphics/LineWalk.h"
#include "framework/graphics/MemoryImageSource.h"

namespace Orvo {

using namespace win32;

namespace {

// The locked surface as rows of pixels, with the part that may be written.
template <typename Pixel>
struct SurfaceGrid {
    uint8_t* base;
    ptrdiff_t pitch;  // bytes
    int width;
    int height;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Pixel& At(int x, int y) const { return reinterpret_cast<Pixel*>(base + ptrdiff_t(y) * pitch)[x]; }
    // Replaces pixel (x, y) by op(pixel) when it lies inside.
    template <typename Op>
    void Apply(int x, int y, const Op& op) const {
        if (Inside(x, y)) At(x, y) = Pixel(op(uint32_t(At(x, y))));
    }
};

// The end points of a line the caller has clipped lie inside the image; anything else
// (or a coordinate that is not a number) is drawn as nothing rather than walked.
bool EndPointsUsable(double x1, double y1, double x2, double y2, int width, int height) {
    const auto inRange = [](double value, int size) { return value >= 0.0 && value <= double(size); };
    return inRange(x1, width) && inRange(x2, width) && inRange(y1, height) && inRange(y2, height);
}

// ---- per-pixel operations of the plain line

struct PlainStore {
    uint32_t value;
    uint32_t operator()(uint32_t) const { return value; }
};

struct PlainBlend {
    Masks m;
    uint32_t part;  // the colour's share, all channels
    uint32_t keep;  // 256 - alpha
    uint32_t operator()(uint32_t d) const {
        return part + ((((d & m.red) * keep + m.red / 2) >> 8) & m.red) +
               ((((d & m.green) * keep + m.green / 2) >> 8) & m.green) +
               ((((d & m.blue) * keep + m.blue / 2) >> 8) & m.blue);
    }
};

struct PlainAdd {
    SaturatingPack s;
    uint32_t addRed, addGreen, addBlue;
    uint32_t operator()(uint32_t d) const {
        const Masks& m = s.m;
        return s.Pack(((d & m.red) >> s.redShift) + addRed, ((d & m.green) >> s.greenShift) + addGreen,
                      ((d & m.blue) >> s.blueShift) + addBlue);
    }
};

template <typename Pixel, typename Op>
void PlainLine(const SurfaceGrid<Pixel>& grid, double x1, double y1, double x2, double y2, bool correctStart,
               const Op& op) {
    WalkLine(x1, y1, x2, y2, correctStart, [&](int x, int y) { grid.Apply(x, y, op); });
}

// ---- blends of the anti-aliased line: colour value V with factor k (0..255)

struct AABlend32 {
    uint32_t value;
    uint32_t operator()(uint32_t d, uint32_t k) const {
        return ((((value & 0xFF00FF) * k + (d & 0xFF00FF) * (256 - k)) >> 8) & 0xFF00FF) |
               ((((value & 0xFF00) * k + (d & 0xFF00) * (256 - k)) >> 8) & 0xFF00);
    }
};

// 5-6-5 and 5-5-5: the three fields spread over one word with gaps, blended with two
// multiplications at 5-bit weights.
template <uint32_t K>
struct AABlendSpread {
    static uint32_t Spread(uint32_t v) { return (v | v << 16) & K; }
    static uint32_t Fold(uint32_t v) { return (v >> 16) | (v & 0xFFFF); }
    uint32_t spreadValue;
    uint32_t operator()(uint32_t d, uint32_t k) const {
        return Fold(((spreadValue * (k >> 3)) >> 5) & K) + Fold(((Spread(d) * ((256 - k) >> 3)) >> 5) & K);
    }
};

struct AABlendMasks {
    Masks m;
    uint32_t value;
    uint32_t operator()(uint32_t d, uint32_t k) const {
        uint32_t out = 0;
        for (uint32_t mask : {m.red, m.green, m.blue}) out |= (((value & mask) * k + (d & mask) * (256 - k)) >> 8) & mask;
        return out;
    }
};

// The 16.16 step of the minor axis per major step; a step that cannot be expressed
// (a zero-length major axis) is 0, as the walk then takes no step.
int64_t FixedSlope(double minor, double major) {
    const double slope = minor / major * 65536.0;
    if (std::isnan(slope)) return 0;
    return int64_t(std::clamp(slope, -2147483648.0, 2147483647.0));
}

// The anti-aliased walk: the line's own pixel with weight 255 - fraction and its
// neighbour (below on an x-major line, one further in the x step on a y-major one) with
// the rest. The fraction f is the position of the line between its pixel and that
// neighbour; it moves by a signed step, so a line whose end points share a row (or
// column) but lean the other way steps back instead of wrapping into the next one.
template <typename Pixel, typename Blend>
void AALine(const SurfaceGrid<Pixel>& grid, double x1, double y1, double x2, double y2, uint32_t alpha,
            const Blend& blend) {
    int X1 = int(x1), Y1 = int(y1), X2 = int(x2), Y2 = int(y2);
    if (Y1 > Y2) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int DX = X2 - X1;
    const int DY = Y2 - Y1;
    double dx = x2 - x1;
    const double dy = y2 - y1;
    int xStep = 1;
    if (DX < 0) {
        DX = -DX;
        dx = -dx;
        xStep = -1;
    }
    const bool opaque = alpha == 255;
    const auto plot = [&](int x, int y, uint32_t weight) {
        const uint32_t k = opaque ? weight : (weight * (alpha + 1)) >> 8;
        grid.Apply(x, y, [&](uint32_t d) { return blend(d, k); });
    };
    const auto weightOf = [](int64_t f) { return 255 - ((uint32_t(f) >> 8) & 0xFF); };

    int64_t f = int64_t(std::fabs(x1 - X1) * std::fabs(y1 - Y1) * 65536.0);
    const bool xMajor = DX >= DY;
    const int64_t g = xMajor ? FixedSlope(dy, dx) : FixedSlope(dx, dy);
    const int steps = xMajor ? DX : DY;
    int x = X1, y = Y1;
    plot(x, y, weightOf(f));
    for (int step = 1; step < steps; ++step) {
        f += g;
        int minorMove = 0;
        if (g >= 0 && f >= 0x10000) minorMove = 1;
        if (g < 0 && f < 0) minorMove = -1;
        if (minorMove != 0) f &= 0xFFFF;
        if (xMajor) {
            y += minorMove;
            x += xStep;
        } else {
            x += minorMove * xStep;
            ++y;
        }
        const uint32_t w = weightOf(f);
        plot(x, y, w);
        if (xMajor) {
            plot(x, y + 1, 255 - w);
        } else {
            plot(x + xStep, y, 255 - w);
        }
    }
    plot(X2, Y2, weightOf(f));
}

// The colour as a surface value without a rounding term: 255 gives 254 of 255.
uint32_t TruncatedValue(const Color& color, const Masks& m) {
    return ((uint32_t(color.mRed) * m.red >> 8) & m.red) | ((uint32_t(color.mGreen) * m.green >> 8) & m.green) |
           ((uint32_t(color.mBlue) * m.blue >> 8) & m.blue);
}

template <typename Pixel>
SurfaceGrid<Pixel> GridOf(const DDSURFACEDESC& desc, int width, int height) {
    return SurfaceGrid<Pixel>{static_cast<uint8_t*>(desc.lpSurface), ptrdiff_t(desc.lPitch),
                              std::min(width, int(desc.dwWidth)), std::min(height, int(desc.dwHeight))};
}

template <typename Pixel>
void NormalLine(const SurfaceGrid<Pixel>& grid, const Masks& m, double x1, double y1, double x2, double y2,
                const Color& color) {
    const uint32_t alpha = uint32_t(color.mAlpha);
    const auto channel = [](uint32_t c, uint32_t mask) { return ((c * mask + mask / 2) >> 8) & mask; };
    if (alpha == 255) {
        const uint32_t value = channel(uint32_t(color.mRed), m.red) | channel(uint32_t(color.mGreen), m.green) |
                               channel(uint32_t(color.mBlue), m.blue);
        PlainLine(grid, x1, y1, x2, y2, true, PlainStore{value});
        return;
    }
    const auto share = [&](uint32_t c, uint32_t mask) { return channel((c * alpha + 128) >> 8, mask); };
    const uint32_t part = share(uint32_t(color.mRed), m.red) + share(uint32_t(color.mGreen), m.green) +
                          share(uint32_t(color.mBlue), m.blue);
    PlainLine(grid, x1, y1, x2, y2, true, PlainBlend{m, part, 256 - alpha});
}

template <typename Pixel>
void AdditiveLine(const SurfaceGrid<Pixel>& grid, const Masks& m, const DDInterface& display, double x1, double y1,
                  double x2, double y2, const Color& color) {
    const uint32_t alpha = uint32_t(color.mAlpha);
    const auto amount = [alpha](int c, int bits) { return (uint32_t(c) * alpha / 255) >> (8 - bits); };
    const PlainAdd add{SaturatingPack::Of(m, display), amount(color.mRed, display.mRedBitCount),
                       amount(color.mGreen, display.mGreenBitCount), amount(color.mBlue, display.mBlueBitCount)};
    // A 32-bit surface starts the error term without the fraction of the first point.
    PlainLine(grid, x1, y1, x2, y2, sizeof(Pixel) == 2, add);
}

template <typename Pixel>
void AntiAliasedLine(const SurfaceGrid<Pixel>& grid, const Masks& m, double x1, double y1, double x2, double y2,
                     const Color& color) {
    const uint32_t value = TruncatedValue(color, m);
    const uint32_t alpha = uint32_t(color.mAlpha);
    if constexpr (sizeof(Pixel) == 4) {
        AALine(grid, x1, y1, x2, y2, alpha, AABlend32{value});
    } else {
        constexpr uint32_t SPREAD_565 = 0x07E0F81F;
        constexpr uint32_t SPREAD_555 = 0x03E07C1F;
        if (m.green == 0x07E0) return AALine(grid, x1, y1, x2, y2, alpha, AABlendSpread<SPREAD_565>{AABlendSpread<SPREAD_565>::Spread(value)});
        if (m.green == 0x03E0) return AALine(grid, x1, y1, x2, y2, alpha, AABlendSpread<SPREAD_555>{AABlendSpread<SPREAD_555>::Spread(value)});
        AALine(grid, x1, y1, x2, y2, alpha, AABlendMasks{m, value});
    }
}

}  // namespace

// Runs draw(grid, masks) on the locked 16- or 32-bit surface with usable end points; any
// other depth is locked and unlocked with nothing drawn.
template <typename Draw>
void DDImage::DrawIntoLockedSurface(double x1, double y1, double x2, double y2, const Draw& draw) {
    if (GetSurface() == nullptr || !LockSurface()) return;
    const DDSURFACEDESC& desc = mLockedSurfaceDesc;
    const DWORD depth = desc.ddpfPixelFormat.dwRGBBitCount;
    if (EndPointsUsable(x1, y1, x2, y2, mWidth, mHeight)) {
        if (depth == 16) draw(GridOf<uint16_t>(desc, mWidth, mHeight), MasksOf(desc));
        if (depth == 32) draw(GridOf<uint32_t>(desc, mWidth, mHeight), MasksOf(desc));
    }
    UnlockSurface();
}

void DDImage::SurfaceDrawLineNormal(double x1, double y1, double x2, double y2, const Color& color) {
    if (mLockForbidden) return;
    const Color colour = ClampedColor(color);
    DrawIntoLockedSurface(x1, y1, x2, y2, [&](const auto& grid, const Masks& m) {
        NormalLine(grid, m, x1, y1, x2, y2, colour);
    });
}

void DDImage::SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    if (mLockForbidden || mDDInterface == nullptr) return;
    const Color colour = ClampedColor(color);
    const DDInterface& display = *mDDInterface;
    DrawIntoLockedSurface(x1, y1, x2, y2, [&](const auto& grid, const Masks& m) {
        // The saturate tables fit the display's layout only; a surface of another one is left alone.
        if (!display.HasLayout(mLockedSurfaceDesc.ddpfPixelFormat)) return;
        AdditiveLine(grid, m, display, x1, y1, x2, y2, colour);
    });
}

void DDImage::SurfaceDrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color) {
    const Color colour = ClampedColor(color);
    DrawIntoLockedSurface(x1, y1, x2, y2, [&](const auto& grid, const Masks& m) {
        AntiAliasedLine(grid, m, x1, y1, x2, y2, colour);
    });
}

void DDImage::SurfaceDrawLineAAAdditive(double, double, double, double, const Color&) {
    // An additive anti-aliased line draws nothing on a surface.
}

}  // namespace Orvo
