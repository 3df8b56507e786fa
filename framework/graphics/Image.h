// Image.h - the abstract picture every drawing call takes: size, file, cel grid and
// animation, and the virtual drawing slots that the drawing context calls on it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Color.h"
#include "framework/core/Point.h"
#include "framework/core/Rect.h"
#include "framework/core/TriangleVertex.h"
#include "framework/graphics/CelAnimation.h"
#include "framework/graphics/DrawMode.h"
#include "framework/graphics/OrvoMatrix3.h"
#include "framework/graphics/Span.h"

namespace Orvo {

class Graphics;

// One piece of a source image and the place of its top-left corner, for BlitPieces.
struct BlitPiece {
    int x;
    int y;
    Rect srcRect;
};

class Image {
public:
    mutable bool mDrawn = false;  // set whenever the image is the source of a blit
    std::string mFilePath;    // the file it was loaded from
    int mWidth = 0;
    int mHeight = 0;
    int mCelRows = 1;
    int mCelCols = 1;
    CelAnimation* mCelAnimation = nullptr;  // owned; null for a still image

    Image() = default;
    // Takes size, cel grid and a copy of the animation; not the file path or drawn mark.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // Whether drawing into this image goes to the Direct3D device rather than its pixels;
    // only the display's draw surface in 3D mode answers true.
    virtual bool IsD3DTarget() const { return false; }

    // The drawing slots. The base draws nothing, except the outline and the spans, which
    // it builds on FillRect. Rectangles, spans and line ends arrive already clipped.
    virtual bool FillConvexPolygon(const Point* vertices, int count, const Rect* clip, const Color& color,
                                   int drawMode, int tx, int ty, bool convex);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void FillSpans(const Span* spans, int count, const Color& color, int drawMode);
    virtual void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverX, int coverY, int coverWidth, int coverHeight);
    virtual void Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BlitAtFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, int drawMode);
    virtual void BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, int drawMode, double angle, float centreX, float centreY);
    virtual void BlitStretched(Image* source, const Rect& dest, const Rect& srcRect, const Rect& clip,
                               const Color& color, int drawMode, bool fast);
    virtual void BlitMatrix(Image* source, float x, float y, const OrvoMatrix3& matrix, const Rect& clip,
                            const Color& color, int drawMode, const Rect& srcRect, bool blend);
    virtual void BlitTriangles(Image* texture, const TriangleVertex triangles[][3], int count, const Rect& clip,
                               const Color& color, int drawMode, float tx, float ty, bool blend);
    virtual void BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BlitStretchedMirrored(Image* source, const Rect& dest, const Rect& srcRect, const Rect& clip,
                                       const Color& color, int drawMode, bool fast);
    // The pieces of one source blitted in order, exactly as that many Blit calls would
    // draw them: the base makes those calls; a destination may take them in one pass.
    virtual void BlitPieces(Image* source, const BlitPiece* pieces, int count, const Color& color, int drawMode);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetCelWidth() const;
    int GetCelHeight() const;
    // Cel n lies at column n mod mCelCols, row n / mCelCols.
    Rect GetCelRect(int cel) const;
    Rect GetCelRect(int column, int row) const;
    int GetAnimCel(int time) const;
    Rect GetAnimCelRect(int time) const;
    void CopyCelSetup(const Image* other);
    // A new drawing context on this image; the caller owns it.
    Graphics* NewGraphics();
};

}  // namespace Orvo
