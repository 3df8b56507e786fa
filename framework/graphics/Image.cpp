// Image.cpp - the base drawing slots, the cel grid and the animation lookup.
#include "framework/graphics/Image.h"

#include "framework/graphics/Graphics.h"

namespace Orvo {

// The animation is copied rather than shared because the destructor deletes mCelAnimation; two
// images holding one pointer would free it twice.
Image::Image(const Image& other)
    : mWidth(other.mWidth),
      mHeight(other.mHeight),
      mCelRows(other.mCelRows),
      mCelCols(other.mCelCols),
      mCelAnimation(other.mCelAnimation ? new CelAnimation(*other.mCelAnimation) : nullptr) {}

// A still image holds null here, and deleting null does nothing.
Image::~Image() { delete mCelAnimation; }

// Returning false tells Graphics::FillPolygon and FillPolygonAA that nothing was drawn, so they
// fall back to their own scan conversion in ScanPolygon.
bool Image::FillConvexPolygon(const Point*, int, const Rect*, const Color&, int, int, int, bool) { return false; }

void Image::FillRect(const Rect&, const Color&, int) {}

void Image::DrawRect(const Rect& r, const Color& color, int drawMode) {
    // A negative size has no outline; drawing one would step outside the rectangle.
    if (r.mWidth < 0 || r.mHeight < 0) return;
    FillRect(Rect(r.mX, r.mY, r.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(r.mX, r.mY + r.mHeight, r.mWidth + 1, 1), color, drawMode);
    // The sides start one below the top and stop one above the bottom, so corner pixels are not
    // drawn a second time by the side strips.
    FillRect(Rect(r.mX, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
    FillRect(Rect(r.mX + r.mWidth, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

// Each span becomes a one-pixel-high FillRect at its row, so a subclass that only implements
// FillRect still gets plain polygon fills.
void Image::FillSpans(const Span* spans, int count, const Color& color, int drawMode) {
    for (int i = 0; i < count; ++i) FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

// Unlike FillSpans, this does not fall back to FillRect, so anti-aliased polygons reach a base
// image as nothing.
void Image::FillSpansCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int, int) {}
void Image::Blit(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BlitAtFloat(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float, float) {}
void Image::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BlitMatrix(Image*, float, float, const OrvoMatrix3&, const Rect&, const Color&, int, const Rect&, bool) {}
void Image::BlitTriangles(Image*, const TriangleVertex[][3], int, const Rect&, const Color&, int, float, float, bool) {}
void Image::BlitMirrored(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BlitStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

void Image::BlitPieces(Image* source, const BlitPiece* pieces, int count, const Color& color, int drawMode) {
    for (int i = 0; i < count; ++i) Blit(source, pieces[i].x, pieces[i].y, pieces[i].srcRect, color, drawMode);
}

// The division is integer division, so leftover pixels are not in any cel: a width of 100 with 3
// columns gives 33. Zero columns yields 0 instead of dividing by zero.
int Image::GetCelWidth() const { return mCelCols != 0 ? mWidth / mCelCols : 0; }
int Image::GetCelHeight() const { return mCelRows != 0 ? mHeight / mCelRows : 0; }

// With four columns, cel 6 gives column 2, row 1. With zero columns, every cel maps to a rectangle
// at the origin of width 0.
Rect Image::GetCelRect(int cel) const {
    const int celWidth = GetCelWidth();
    const int celHeight = GetCelHeight();
    if (mCelCols == 0) return Rect(0, 0, celWidth, celHeight);
    return Rect(celWidth * (cel % mCelCols), celHeight * (cel / mCelCols), celWidth, celHeight);
}

Rect Image::GetCelRect(int column, int row) const {
    const int celWidth = GetCelWidth();
    const int celHeight = GetCelHeight();
    return Rect(column * celWidth, row * celHeight, celWidth, celHeight);
}

// Without an animation every time maps to cel 0.
int Image::GetAnimCel(int time) const { return mCelAnimation ? mCelAnimation->GetCel(time) : 0; }

// With fewer than two columns, the frames are stacked downward at full image width. Otherwise they
// run along one row at full image height, and mCelRows is ignored. For example, 4 columns, width
// 128 and cel 2 give x 64, width 32.
Rect Image::GetAnimCelRect(int time) const {
    const int cel = GetAnimCel(time);
    if (mCelCols < 2) {
        const int celHeight = GetCelHeight();
        return Rect(0, cel * celHeight, mWidth, celHeight);
    }
    const int celWidth = GetCelWidth();
    return Rect(cel * celWidth, 0, celWidth, mHeight);
}

// The self check matters because the old animation is deleted before the new one is copied from
// other. Without it, the copy would read freed memory. Width and height are not copied.
void Image::CopyCelSetup(const Image* other) {
    if (other == this) return;
    mCelCols = other->mCelCols;
    mCelRows = other->mCelRows;
    delete mCelAnimation;
    mCelAnimation = other->mCelAnimation ? new CelAnimation(*other->mCelAnimation) : nullptr;
}

Graphics* Image::NewGraphics() { return new Graphics(this); }

}  // namespace Orvo
