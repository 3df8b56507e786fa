// DDImage.h - an image whose picture can also live in a DirectDraw surface in the
// display's format. The picture moves between the 32-bit bits and the surface on demand;
// each drawing call goes to Direct3D, to a routine that writes into the locked surface,
// or to MemoryImage's software routine on the bits.
#pragma once

#include <cstdint>
#include <utility>

#include "framework/graphics/MemoryImage.h"
#include "platform/DirectDraw.h"

namespace Orvo {

class DDInterface;

class D3DInterface;

class DDImage : public MemoryImage {
public:
    DDInterface* mDDInterface = nullptr;             // not owned
    win32::IDirectDrawSurface* mSurface = nullptr;   // one reference held while set
    bool mExternalSurface = false;   // handed in by SetSurface
    bool mLockForbidden = false;     // the display draws this surface in video memory
    bool mSurfaceInVideoMemory = false;
    bool mUseColorKey = false;       // transparency through a key taken from the first pixel
    bool mWantDDSurface = false;     // keep the picture in a surface
    bool mSoftwareOnly = false;      // always draw in software into the bits
    int mLockCount = 0;              // nesting depth of LockSurface, 0 to 7
    win32::DDSURFACEDESC mLockedSurfaceDesc{};  // filled by the outermost lock

    DDImage();
    explicit DDImage(DDInterface* ddInterface);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    // Whether this image is the surface Direct3D draws into.
    bool IsD3DTarget() const override;
    static bool IsD3DTarget(const Image* image);
    // The display's Direct3D interface, which draws on the Direct3D target.
    D3DInterface* D3D() const;
    // The DirectDraw copy of a plain (untransformed, untinted, normal mode) blit of an
    // opaque or colour-keyed surface image onto the Direct3D target; false when the blit
    // is not one and goes through textures.
    bool BlitSurfaceToD3DTarget(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);

    // The surface, built from the pixels when there is none; null when none can be made.
    win32::IDirectDrawSurface* GetSurface();
    bool BuildDDSurface();
    // Drops the surface, reading the picture back first when nothing else holds it.
    void ReleaseSurface();
    // Frees the memory copies of the picture once the surface alone holds it.
    void DiscardMemoryPixels();

    // Drawing slots.
    bool FillConvexPolygon(const Point* vertices, int count, const Rect* clip, const Color& color, int drawMode,
                           int tx, int ty, bool convex) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* coverage,
                           int coverX, int coverY, int coverWidth, int coverHeight) override;
    void Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BlitAtFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int drawMode) override;
    void BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int drawMode, double angle, float centreX, float centreY) override;
    void BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, int drawMode, bool fastStretch) override;
    void BlitMatrix(Image* source, float x, float y, const OrvoMatrix3& matrix, const Rect& clip, const Color& color,
                    int drawMode, const Rect& srcRect, bool blend) override;
    void BlitTriangles(Image* texture, const TriangleVertex triangles[][3], int count, const Rect& clip,
                       const Color& color, int drawMode, float tx, float ty, bool blend) override;
    void BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, int drawMode, bool fastStretch) override;
    void BlitPieces(Image* source, const BlitPiece* pieces, int count, const Color& color, int drawMode) override;

    // Storage slots.
    void PurgeBits() override;
    void DropAllCaches() override;
    void ReapplyStorageFlags() override;
    void BitsChanged() override;
    void CommitBits() override;
    void DropNativeData() override;
    void Create(int width, int height) override;
    // Null when the picture is only in a surface that cannot be read (lock refused).
    uint32_t* GetBits() override;
    bool Palettize() override;

    // Surface slots.
    virtual void SetSurfaceInVideoMemory(bool inVideoMemory);
    virtual void ApplyColorKey();
    virtual void SurfaceFillRectNormal(const Rect& rect, const Color& color);
    virtual void SurfaceFillRectAdditive(const Rect& rect, const Color& color);
    virtual void SurfaceBlitNormal(Image* image, int x, int y, const Rect& srcRect, const Color& color);
    virtual void SurfaceBlitAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color);
    virtual void SurfaceDrawLineNormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceDrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceDrawLineAAAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void SurfaceBlitMirroredNormal(Image* image, int x, int y, const Rect& srcRect,
                                           const Color& color);
    virtual void SurfaceBlitMirroredAdditive(Image* image, int x, int y, const Rect& srcRect,
                                             const Color& color);
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    virtual void SetSurface(win32::IDirectDrawSurface* surface);

private:
    // Releases the surface and any lock held on it.
    void DropSurface();
    bool Is3DDisplay() const;
    // After CommitBits: whether a fill or blit may write into the surface.
    bool SurfaceDrawAllowed() const;
    // Whether the surface routes may take the lines, from the flags as they stand.
    bool SurfaceLinesAllowed() const;
    void CheckColor(const Color& color) const;
    // The surface routine of the draw mode (none for other modes), after which the surface
    // alone holds the picture.
    template <typename... Params, typename... Args>
    void DrawByMode(int drawMode, void (DDImage::*normal)(Params...), void (DDImage::*additive)(Params...),
                    Args&&... args) {
        if (drawMode == DRAW_MODE_NORMAL) {
            (this->*normal)(std::forward<Args>(args)...);
        } else if (drawMode == DRAW_MODE_ADDITIVE) {
            (this->*additive)(std::forward<Args>(args)...);
        }
        if (mSurface != nullptr) DiscardMemoryPixels();
    }
    using LineRoutine = void (DDImage::*)(double, double, double, double, const Color&);
    // DrawLine and DrawLineAA: software, a one-pixel fill, or the surface line routine.
    void DrawLineRoute(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                       LineRoutine normal, LineRoutine additive);
    // Converts the locked surface to 32-bit ARGB pixels (alpha 255).
    void ReadLockedSurface(uint32_t* out) const;
    // The pixel-format code of the locked surface for the triangle rasterizer, 0 when it
    // has none.
    int RasterizerFormat() const;
    template <typename Rasterize>
    void RasterizeIntoSurface(const Rasterize& rasterize);
    template <typename Pixel>
    void WriteConverted(const uint32_t* bits);
    // The stretched blits' routes (DDImageStretch.cpp).
    void StretchByBlt(DDImage& source, const Rect& clippedDest, const DoubleRect& clippedSrc);
    void StretchThroughTemporary(Image* source, const Rect& clippedDest, const DoubleRect& clippedSrc,
                                 const Color& color, int drawMode);
    void StretchLoops(MemoryImage& source, const Rect& srcRect, const Rect& clippedDest,
                      const DoubleRect& clippedSrc, const Color& color, int drawMode, bool mirrored);
    // The rotated blit's own routine into the locked surface (DDImageRotate.cpp).
    void SurfaceBlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, double angle, float centreX, float centreY);
    // The line routines' lock, depth choice and end-point check (DDImageLines.cpp).
    template <typename Draw>
    void DrawIntoLockedSurface(double x1, double y1, double x2, double y2, const Draw& draw);
    // The pieces' own pass into the locked surface (DDImageBlitPieces.cpp): the source
    // when the single blits would take the run-length or copy route untinted, else null.
    MemoryImage* PieceRouteSource(Image* source, const Color& color, int drawMode);
    void BlitPieceRows(MemoryImage& source, const uint32_t* native, const uint8_t* runs, const BlitPiece& piece);
    void CopyOpaqueRows(const uint32_t* source, size_t sourcePitch, int x, int y, int width, int height);
    void FillCoverageThroughTemporary(const Span* spans, int count, const Color& color, int drawMode,
                                      const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                      int coverHeight);
    template <typename Pixel>
    void FillCoverage(const Span* spans, int count, const Color& color, const uint8_t* coverage, int coverX,
                      int coverY, int coverWidth);
};

}  // namespace Orvo
