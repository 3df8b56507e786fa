// DDImageDraw.cpp - the route each drawing call of a surface image takes (Direct3D target,
// direct-surface routine or MemoryImage's software routine), the coverage fill and the
// matrix and triangle draws into the locked surface.
//
// On the Direct3D target every call goes to the display's Direct3D interface.
#include <algorithm>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "platform/DebugOutput.h"

namespace Orvo {

using namespace win32;

namespace {

bool IsCursorArea(const DDImage* image, const DDInterface* display) {
    return display != nullptr && (image == display->mOldCursorAreaImage.get() || image == display->mNewCursorAreaImage.get());
}

}  // namespace

bool DDImage::SurfaceDrawAllowed() const {
    return !mSoftwareOnly && !mHasAlpha && (!mHasTrans || mUseColorKey);
}

bool DDImage::SurfaceLinesAllowed() const { return !mSoftwareOnly && !mHasAlpha && !mHasTrans && !Is3DDisplay(); }

void DDImage::CheckColor(const Color& color) const {
    ORVO_ASSERT((color.mRed >= 0) && (color.mRed <= 255), "(theColor.mRed >= 0) && (theColor.mRed <= 255)");
    ORVO_ASSERT((color.mGreen >= 0) && (color.mGreen <= 255), "(theColor.mGreen >= 0) && (theColor.mGreen <= 255)");
    ORVO_ASSERT((color.mBlue >= 0) && (color.mBlue <= 255), "(theColor.mBlue >= 0) && (theColor.mBlue <= 255)");
    ORVO_ASSERT((color.mAlpha >= 0) && (color.mAlpha <= 255), "(theColor.mAlpha >= 0) && (theColor.mAlpha <= 255)");
}

D3DInterface* DDImage::D3D() const { return mDDInterface->mD3DInterface.get(); }

bool DDImage::FillConvexPolygon(const Point* vertices, int count, const Rect* clip, const Color& color, int drawMode,
                                int tx, int ty, bool) {
    // Only the Direct3D target fills polygons itself; everyone else fills by spans.
    if (!IsD3DTarget()) return false;
    D3D()->FillPolygon(vertices, count, clip, color, drawMode, tx, ty);
    return true;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
    if (IsD3DTarget()) {
        D3D()->FillRect(rect, color, drawMode);
        return;
    }
    CommitBits();
    if (!SurfaceDrawAllowed() || Is3DDisplay()) {
        if (GetBits() != nullptr) MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    DrawByMode(drawMode, &DDImage::SurfaceFillRectNormal, &DDImage::SurfaceFillRectAdditive, rect, color);
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    DrawLineRoute(x1, y1, x2, y2, color, drawMode, &DDImage::SurfaceDrawLineNormal, &DDImage::SurfaceDrawLineAdditive);
}

void DDImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    // The software route has no anti-aliased line of its own: it draws the plain one.
    DrawLineRoute(x1, y1, x2, y2, color, drawMode, &DDImage::SurfaceDrawLineAANormal,
                  &DDImage::SurfaceDrawLineAAAdditive);
}

void DDImage::DrawLineRoute(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                            LineRoutine normal, LineRoutine additive) {
    if (IsD3DTarget()) {
        D3D()->DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (!SurfaceLinesAllowed()) {
        if (GetBits() != nullptr) MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    // Horizontal and vertical lines are one-pixel rectangles.
    if (y1 == y2) {
        const int left = int(std::min(x1, x2));
        const int right = int(std::max(x1, x2));
        FillRect(Rect(left, int(y1), right - left + 1, int(y2 - y1 + 1)), color, drawMode);
        return;
    }
    if (x1 == x2) {
        const int top = int(std::min(y1, y2));
        const int bottom = int(std::max(y1, y2));
        FillRect(Rect(int(x1), top, int(x2 - x1 + 1), bottom - top + 1), color, drawMode);
        return;
    }
    CommitBits();
    DrawByMode(drawMode, normal, additive, x1, y1, x2, y2, color);
}

void DDImage::Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    source->mDrawn = true;
    CheckColor(color);
    if (IsD3DTarget()) {
        if (!BlitSurfaceToD3DTarget(source, x, y, srcRect, color, drawMode)) {
            D3D()->Blit(source, float(x), float(y), srcRect, color, drawMode, false);
        }
        return;
    }
    CommitBits();
    const bool surfaceRoute = SurfaceDrawAllowed() && (!Is3DDisplay() || IsCursorArea(this, mDDInterface));
    if (!surfaceRoute) {
        if (GetBits() != nullptr) MemoryImage::Blit(source, x, y, srcRect, color, drawMode);
        return;
    }
    DrawByMode(drawMode, &DDImage::SurfaceBlitNormal, &DDImage::SurfaceBlitAdditive, source, x, y, srcRect, color);
}

bool DDImage::BlitSurfaceToD3DTarget(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                                     int drawMode) {
    // A plain copy of a surface image needs no texture: DirectDraw copies it exactly (the
    // renderer carries the copy out where it holds the target's pixels).
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    if (surfaceSource == nullptr || surfaceSource->mSurface == nullptr || !D3D()->mTransformStack.empty()) return false;
    if (drawMode != DRAW_MODE_NORMAL || !(color == Color::White) || color.mAlpha != 255) return false;
    if (surfaceSource->mHasAlpha) return false;
    RECT destRect{x, y, x + srcRect.mWidth, y + srcRect.mHeight};
    RECT sourceRect{srcRect.mX, srcRect.mY, srcRect.mX + srcRect.mWidth, srcRect.mY + srcRect.mHeight};
    if (mLockCount > 0) mSurface->Unlock(nullptr);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    mSurface->Blt(&destRect, surfaceSource->mSurface, &sourceRect,
                  DDBLT_WAIT | (surfaceSource->mHasTrans ? DDBLT_KEYSRC : 0), &fx);
    if (mLockCount > 0) mSurface->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr);
    return true;
}

void DDImage::BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    CheckColor(color);
    CommitBits();
    if (IsD3DTarget()) {
        D3D()->BlitMirrored(source, float(x), float(y), srcRect, color, drawMode, false);
        return;
    }
    DrawByMode(drawMode, &DDImage::SurfaceBlitMirroredNormal, &DDImage::SurfaceBlitMirroredAdditive, source, x, y,
               srcRect, color);
}

void DDImage::BlitAtFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          int drawMode) {
    source->mDrawn = true;
    if (IsD3DTarget()) {
        const DoubleRect dest(x, y, srcRect.mWidth, srcRect.mHeight);
        const DoubleRect inside = dest.Intersection(DoubleRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
        if (inside.mWidth == dest.mWidth && inside.mHeight == dest.mHeight) {
            D3D()->Blit(source, x, y, srcRect, color, drawMode, true);
        } else if (inside.mWidth != 0 && inside.mHeight != 0) {
            D3D()->BlitClipped(source, x, y, srcRect, &clip, color, drawMode);
        }
        return;
    }
    // Placed by the rotated blit at angle 0. Its bilinear sample needs a 2 x 2
    // neighbourhood, so the first and last source columns and the last source row are
    // not drawn, even at a whole-pixel position. That loss is kept: it is what every
    // route of the rotated blit draws, so a picture moved at fractional positions looks
    // the same on a surface, in memory and after a route change, and callers that place
    // sprites this way have been laid out with it.
    BlitRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

int DDImage::RasterizerFormat() const {
    const DDPIXELFORMAT& format = mLockedSurfaceDesc.ddpfPixelFormat;
    if (format.dwRGBBitCount == 32) return 0x888;
    if (format.dwRGBBitCount == 16) {
        if (format.dwRBitMask == 0xF800 && format.dwGBitMask == 0x07E0 && format.dwBBitMask == 0x001F) return 0x565;
        if (format.dwRBitMask == 0x7C00 && format.dwGBitMask == 0x03E0 && format.dwBBitMask == 0x001F) return 0x555;
        ORVO_ASSERT_FAIL("0");
    }
    return 0;
}

// The matrix and triangle routes: the software rasterizer draws straight into the locked
// surface, in its pixel format; a surface it has no format for is left alone.
template <typename Rasterize>
void DDImage::RasterizeIntoSurface(const Rasterize& rasterize) {
    if (IsD3DTarget()) return;
    GetSurface();
    if (!LockSurface()) return;
    const int pixelFormat = RasterizerFormat();
    if (pixelFormat != 0) {
        rasterize(static_cast<uint32_t*>(mLockedSurfaceDesc.lpSurface), mLockedSurfaceDesc.lPitch, pixelFormat);
    }
    UnlockSurface();
    DiscardMemoryPixels();
}

void DDImage::BlitMatrix(Image* source, float x, float y, const OrvoMatrix3& matrix, const Rect& clip,
                         const Color& color, int drawMode, const Rect& srcRect, bool blend) {
    source->mDrawn = true;
    if (IsD3DTarget()) {
        D3D()->BlitTransformed(source, &clip, color, drawMode, srcRect, matrix, blend, x, y, true);
        return;
    }
    // The rasterizer writes wherever the clip lets it: cut it to the surface first.
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RasterizeIntoSurface([&](uint32_t* pixels, LONG pitch, int pixelFormat) {
        BlitMatrixTo(source, x, y, matrix, destClip, color, drawMode, srcRect, pixels, pitch, pixelFormat, blend);
    });
}

void DDImage::BlitTriangles(Image* texture, const TriangleVertex triangles[][3], int count, const Rect& clip,
                            const Color& color, int drawMode, float tx, float ty, bool blend) {
    // A triangle list may come without a texture: drawn untextured.
    if (texture != nullptr) texture->mDrawn = true;
    if (IsD3DTarget()) {
        D3D()->DrawTrianglesTex(triangles, count, color, drawMode, texture, tx, ty, blend);
        return;
    }
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RasterizeIntoSurface([&](uint32_t* pixels, LONG pitch, int pixelFormat) {
        BlitTrianglesTo(texture, triangles, count, destClip, color, drawMode, pixels, pitch, pixelFormat, tx, ty, blend);
    });
}

template <typename Pixel>
void DDImage::FillCoverage(const Span* spans, int count, const Color& color, const uint8_t* coverage, int coverX,
                           int coverY, int coverWidth) {
    const DDPIXELFORMAT& format = mLockedSurfaceDesc.ddpfPixelFormat;
    const uint32_t masks[3] = {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask};
    const uint32_t value = ((uint32_t(color.mRed) * masks[0] >> 8) & masks[0]) |
                           ((uint32_t(color.mGreen) * masks[1] >> 8) & masks[1]) |
                           ((uint32_t(color.mBlue) * masks[2] >> 8) & masks[2]);
    const uint32_t alpha = uint32_t(color.mAlpha);
    auto* base = static_cast<uint8_t*>(mLockedSurfaceDesc.lpSurface);
    for (int s = 0; s < count; ++s) {
        const Span& span = spans[s];
        auto* row = reinterpret_cast<Pixel*>(base + ptrdiff_t(span.y) * mLockedSurfaceDesc.lPitch);
        const uint8_t* cover = coverage + ptrdiff_t(span.y - coverY) * coverWidth + (span.x - coverX);
        for (int i = 0; i < span.width; ++i) {
            const uint32_t t = ((uint32_t(cover[i]) + 1) * alpha) >> 8;
            const uint32_t u = 256 - t;
            const uint32_t d = row[span.x + i];
            uint32_t result = 0;
            for (uint32_t mask : masks) result |= (((d & mask) * u + (value & mask) * t) >> 8) & mask;
            row[span.x + i] = Pixel(result);
        }
    }
}

// The Direct3D target has no coverage fill of its own: the spans are filled into a
// temporary image just large enough for them, which is then drawn like any image. The
// spans are rebased on a copy; the caller's array is left as it was handed in.
void DDImage::FillCoverageThroughTemporary(const Span* spans, int count, const Color& color, int drawMode,
                                           const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                           int coverHeight) {
    int minX = spans[0].x, maxX = spans[0].x + spans[0].width - 1;
    int minY = spans[0].y, maxY = spans[0].y;
    for (int s = 1; s < count; ++s) {
        minX = std::min(minX, spans[s].x);
        maxX = std::max(maxX, spans[s].x + spans[s].width - 1);
        minY = std::min(minY, spans[s].y);
        maxY = std::max(maxY, spans[s].y);
    }
    std::vector<Span> rebased(spans, spans + count);
    for (Span& span : rebased) {
        span.x -= minX;
        span.y -= minY;
    }
    const int width = maxX - minX + 1;
    const int height = maxY - minY + 1;
    MemoryImage temporary;
    temporary.Create(width, height);
    // Out of memory the image comes back empty: nothing is filled or drawn.
    if (temporary.GetWidth() != width || temporary.GetHeight() != height) return;
    temporary.FillSpansCoverage(rebased.data(), count, color, drawMode, coverage, coverX - minX, coverY - minY,
                                coverWidth, coverHeight);
    Blit(&temporary, minX, minY, Rect(0, 0, width, height), Color::White, drawMode);
}

void DDImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                const uint8_t* coverage, int coverX, int coverY, int coverWidth, int coverHeight) {
    if (count <= 0) return;
    if (IsD3DTarget()) {
        FillCoverageThroughTemporary(spans, count, color, drawMode, coverage, coverX, coverY, coverWidth,
                                     coverHeight);
        return;
    }
    GetSurface();
    if (!LockSurface()) return;
    const DWORD depth = mLockedSurfaceDesc.ddpfPixelFormat.dwRGBBitCount;
    if (depth == 16) {
        FillCoverage<uint16_t>(spans, count, color, coverage, coverX, coverY, coverWidth);
    } else if (depth == 32) {
        FillCoverage<uint32_t>(spans, count, color, coverage, coverX, coverY, coverWidth);
    }
    UnlockSurface();
    DiscardMemoryPixels();
}

}  // namespace Orvo
