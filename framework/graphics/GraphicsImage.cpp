// GraphicsImage.cpp - the image operations of the drawing context: placed, cut,
// stretched, mirrored, rotated and transformed images, textured triangles, tiled boxes
// and cels. Each ends in one slot call of the destination image.
#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/LazyTransform.h"
#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

Rect WholeImage(const Image* image) { return Rect(0, 0, image->GetWidth(), image->GetHeight()); }

// The source checks of the placed draws. Besides the right and bottom edges, a source
// that starts left of or above the image is refused too: it would be read outside it.
bool SourceInside(const Image* image, const Rect& src) {
    ORVO_ASSERT(int64_t(src.mX) + src.mWidth <= image->GetWidth(), "theSrcRect.mX + theSrcRect.mWidth <= theImage->GetWidth()");
    ORVO_ASSERT(int64_t(src.mY) + src.mHeight <= image->GetHeight(),
                "theSrcRect.mY + theSrcRect.mHeight <= theImage->GetHeight()");
    ORVO_ASSERT(src.mX >= 0 && src.mY >= 0, "theSrcRect.mX >= 0 && theSrcRect.mY >= 0");
    return src.mX >= 0 && src.mY >= 0 && int64_t(src.mX) + src.mWidth <= image->GetWidth() &&
           int64_t(src.mY) + src.mHeight <= image->GetHeight();
}

// The same test without the debug reports, for the forms that draw nothing quietly.
bool SourceInsideQuiet(const Image* image, const Rect& src) {
    return src.mX >= 0 && src.mY >= 0 && int64_t(src.mX) + src.mWidth <= image->GetWidth() &&
           int64_t(src.mY) + src.mHeight <= image->GetHeight();
}

}  // namespace

// The white tint is returned whenever mTintImages is off, so the colour set for shapes never
// colours an image unless tinting is asked for.
const Color& Graphics::ImageTint() const { return mTintImages ? mColor : Color::White; }

// int() truncates toward zero rather than flooring: x = 3 with mTransX = -3.7 gives -0.7, which
// becomes 0, not -1.
int Graphics::TranslatedX(float x) const { return int(x + mTransX); }

int Graphics::TranslatedY(float y) const { return int(y + mTransY); }

// This goes through the source form, so a scaled context takes the stretched path here too.
void Graphics::DrawImage(Image* image, int x, int y) {
    if (image == nullptr) return;
    DrawImage(image, x, y, WholeImage(image));
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& src) {
    if (image == nullptr || !SourceInside(image, src)) return;
    // Only this placed form looks at mScaleX and mScaleY. The stretched, mirrored, float, rotated
    // and matrix forms ignore the scale.
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        DrawImageScaled(image, x, y, src);
        return;
    }
    BlitPiece piece;
    if (!PlacePiece(x, y, src, piece)) return;
    mDestImage->Blit(image, piece.x, piece.y, piece.srcRect, ImageTint(), mDrawMode);
}

// The destination is the translated source-sized box cut to the clip, and the source is moved by
// the same amount the clip trimmed from the top-left. Example: clip (0,0,100,100), position (-5,0)
// and source (10,20,30,40) give the destination (0,0,25,40) and the source (15,20,25,40). The
// piece is written only when true is returned.
bool Graphics::PlacePiece(int x, int y, const Rect& src, BlitPiece& piece) const {
    const int px = TranslatedX(float(x));
    const int py = TranslatedY(float(y));
    const Rect dest = Rect(px, py, src.mWidth, src.mHeight).Intersection(mClipRect);
    if (dest.mWidth <= 0 || dest.mHeight <= 0) return false;
    piece = BlitPiece{dest.mX, dest.mY, Rect(src.mX + dest.mX - px, src.mY + dest.mY - py, dest.mWidth, dest.mHeight)};
    return true;
}

// The position is translated and truncated first, then scaled about the origin SetScale stored in
// destination coordinates. The position is floored and the size is rounded up. Example: origin
// 100, px 110 and scale 1.5 give x = 100 + floor(15) = 115, and a width of 15 becomes ceil(22.5) =
// 23. The stretched blit does its own clipping against mClipRect.
void Graphics::DrawImageScaled(Image* image, int x, int y, const Rect& src) {
    const float px = float(TranslatedX(float(x)));
    const float py = float(TranslatedY(float(y)));
    const Rect dest(int(mScaleOriginX + std::floor((px - mScaleOriginX) * mScaleX)),
                    int(mScaleOriginY + std::floor((py - mScaleOriginY) * mScaleY)),
                    int(std::ceil(src.mWidth * mScaleX)), int(std::ceil(src.mHeight * mScaleY)));
    mDestImage->BlitStretched(image, dest, src, mClipRect, ImageTint(), mDrawMode, mFastStretch);
}

// No source check is needed because the whole image is the source. The image is stretched to width
// x height at the translated position.
void Graphics::DrawImage(Image* image, int x, int y, int width, int height) {
    if (image == nullptr) return;
    const Rect dest(TranslatedX(float(x)), TranslatedY(float(y)), width, height);
    mDestImage->BlitStretched(image, dest, WholeImage(image), mClipRect, ImageTint(), mDrawMode, mFastStretch);
}

void Graphics::DrawImage(Image* image, const Rect& dest, const Rect& src) {
    // A source outside the image is refused here without a debug report.
    if (image == nullptr || !SourceInsideQuiet(image, src)) return;
    const Rect moved(TranslatedX(float(dest.mX)), TranslatedY(float(dest.mY)), dest.mWidth, dest.mHeight);
    mDestImage->BlitStretched(image, moved, src, mClipRect, ImageTint(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageMirrored(Image* image, int x, int y, bool mirror) {
    if (image == nullptr) return;
    DrawImageMirrored(image, x, y, WholeImage(image), mirror);
}

void Graphics::DrawImageMirrored(Image* image, int x, int y, const Rect& src, bool mirror) {
    if (image == nullptr) return;
    // With mirroring off, the plain draw runs, including its scaled path. The mirrored path below
    // never scales.
    if (!mirror) {
        DrawImage(image, x, y, src);
        return;
    }
    if (!SourceInside(image, src)) return;
    const int px = TranslatedX(float(x));
    const int py = TranslatedY(float(y));
    const Rect dest = Rect(px, py, src.mWidth, src.mHeight).Intersection(mClipRect);
    if (dest.mWidth <= 0 || dest.mHeight <= 0) return;
    // The picture is flipped, so what the clip cuts off on one side comes off the
    // source's other side.
    const Rect part(src.mX + (src.mWidth - dest.mWidth) - (dest.mX - px), src.mY + dest.mY - py, dest.mWidth,
                    dest.mHeight);
    // Example: a source (0,0,30,10) at px = -5 against a clip starting at 0 loses five left
    // destination columns, and part starts at 0 + 5 - 5 = 0. At px = 80 against a clip ending at
    // 100, part starts at 0 + 10 - 0 = 10.
    mDestImage->BlitMirrored(image, dest.mX, dest.mY, part, ImageTint(), mDrawMode);
}

void Graphics::DrawImageMirrored(Image* image, const Rect& dest, const Rect& src, bool mirror) {
    if (image == nullptr) return;
    if (!mirror) {
        DrawImage(image, dest, src);
        return;
    }
    if (!SourceInsideQuiet(image, src)) return;
    const Rect moved(TranslatedX(float(dest.mX)), TranslatedY(float(dest.mY)), dest.mWidth, dest.mHeight);
    mDestImage->BlitStretchedMirrored(image, moved, src, mClipRect, ImageTint(), mDrawMode, mFastStretch);
}

// Drawn by the bilinear rotated blit at angle 0: edge columns and the last row are left
// out even at whole-pixel positions, and opaque pixels come out a shade darker. That is
// the blit's nature and kept as it is.
void Graphics::DrawImageFloat(Image* image, float x, float y) {
    if (image == nullptr) return;
    // The translation is added in float and never truncated, so fractional positions reach the
    // blit.
    mDestImage->BlitAtFloat(image, x + mTransX, y + mTransY, WholeImage(image), mClipRect, ImageTint(), mDrawMode);
}

void Graphics::DrawImageFloat(Image* image, float x, float y, const Rect& src) {
    if (image == nullptr || !SourceInside(image, src)) return;
    mDestImage->BlitAtFloat(image, x + mTransX, y + mTransY, src, mClipRect, ImageTint(), mDrawMode);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, const Rect* src) {
    if (image == nullptr) return;
    const Rect part = src != nullptr ? *src : WholeImage(image);
    // The default centre uses integer halves, so a source 31 wide turns about 15. The float form
    // below would use 15.5. The src pointer is passed on unchanged, so null still means the whole
    // image.
    DrawImageRotatedFloat(image, float(x), float(y), angle, float(part.mWidth / 2), float(part.mHeight / 2), src);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centreX, int centreY, const Rect* src) {
    // There is no null check here; the float form makes it.
    DrawImageRotatedFloat(image, float(x), float(y), angle, float(centreX), float(centreY), src);
}

void Graphics::DrawImageRotatedFloat(Image* image, float x, float y, double angle, const Rect* src) {
    if (image == nullptr) return;
    const Rect part = src != nullptr ? *src : WholeImage(image);
    DrawImageRotatedFloat(image, x, y, angle, float(part.mWidth / 2.0), float(part.mHeight / 2.0), src);
}

void Graphics::DrawImageRotatedFloat(Image* image, float x, float y, double angle, float centreX, float centreY,
                                     const Rect* src) {
    if (image == nullptr) return;
    const Rect part = src != nullptr ? *src : WholeImage(image);
    // The centre is taken relative to the source part, not to the image.
    if (!SourceInsideQuiet(image, part)) return;
    mDestImage->BlitRotated(image, x + mTransX, y + mTransY, part, mClipRect, ImageTint(), mDrawMode, angle, centreX,
                            centreY);
}

void Graphics::DrawImageMatrix(Image* image, const OrvoMatrix3& matrix, float x, float y) {
    if (image == nullptr) return;
    DrawImageMatrix(image, matrix, WholeImage(image), x, y);
}

void Graphics::DrawImageMatrix(Image* image, const OrvoMatrix3& matrix, const Rect& src, float x, float y) {
    if (image == nullptr || !SourceInsideQuiet(image, src)) return;
    // The translation is added to the offset; mLinearFilter selects the filtering of the matrix
    // blit.
    mDestImage->BlitMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, ImageTint(), mDrawMode, src,
                           mLinearFilter);
}

void Graphics::DrawImageTransform(Image* image, const LazyTransform& transform, float x, float y) {
    if (image == nullptr) return;
    DrawImageTransformHelper(image, transform, WholeImage(image), x, y, false);
}

void Graphics::DrawImageTransform(Image* image, const LazyTransform& transform, const Rect& src, float x, float y) {
    // The null check is left to the helper.
    DrawImageTransformHelper(image, transform, src, x, y, false);
}

void Graphics::DrawImageTransformFloat(Image* image, const LazyTransform& transform, float x, float y) {
    if (image == nullptr) return;
    DrawImageTransformHelper(image, transform, WholeImage(image), x, y, true);
}

void Graphics::DrawImageTransformFloat(Image* image, const LazyTransform& transform, const Rect& src, float x,
                                       float y) {
    DrawImageTransformHelper(image, transform, src, x, y, true);
}

// Turns a lazy transform into the cheapest draw that shows it: a matrix blit, a
// rotated, mirrored or stretched blit, or a plain one. The image is centred on (x, y).
void Graphics::DrawImageTransformHelper(Image* image, const LazyTransform& transform, const Rect& src, float x,
                                        float y, bool useFloat) {
    if (image == nullptr) return;
    const double hw = src.mWidth / 2.0;
    const double hh = src.mHeight / 2.0;
    const LazyTransform& t = transform;
    // A complex transform always becomes a matrix blit. So does any float draw onto a Direct3D
    // target. GetMatrix is called on a local copy, so the caller's transform is not touched.
    if (t.mComplex || (mDestIs3D && useFloat)) {
        LazyTransform copy = transform;
        DrawImageMatrix(image, copy.GetMatrix(), src, x, y);
        return;
    }
    if (t.mHaveRot) {
        // The pivot is the source's middle less the first translation. The top-left is placed so
        // that this pivot lands at x + mTransX2. Example: a source 40 wide with mTransX1 = 5 gives
        // cx = 15. At x = 100 and mTransX2 = 0, qx = 85.5, which the int form truncates to 85.
        const double cx = hw - t.mTransX1;
        const double cy = hh - t.mTransY1;
        const double qx = x + t.mTransX2 - cx + 0.5;
        const double qy = y + t.mTransY2 - cy + 0.5;
        if (useFloat) {
            DrawImageRotatedFloat(image, float(qx), float(qy), t.mRot, float(cx), float(cy), &src);
        } else {
            DrawImageRotated(image, int(qx), int(qy), t.mRot, int(cx), int(cy), &src);
        }
        return;
    }
    // An exact (-1, 1) scale is a plain horizontal flip. It is drawn unstretched and centred, with
    // both translations summed and 0.5 added before truncation.
    if (t.mHaveScale && t.mSX == -1.0f && t.mSY == 1.0f) {
        DrawImageMirrored(image, int(x + t.mTransX1 + t.mTransX2 - hw + 0.5), int(y + t.mTransY1 + t.mTransY2 - hh + 0.5),
                          src, true);
        return;
    }
    if (t.mHaveScale) {
        const double sx = std::fabs(t.mSX);
        // The stretched box is centred on x + mTransX2; mTransX1 plays no part here. Example: a
        // 40x20 source with sx = 2, sy = 0.5 at (100,50) gives (60,45,80,10). Only an sx of
        // exactly -1 mirrors; any other negative sx draws unflipped at |sx| size.
        const Rect dest(int(x + t.mTransX2 - hw * sx), int(y + t.mTransY2 - hh * t.mSY), int(2 * hw * sx),
                        int(2 * hh * t.mSY));
        DrawImageMirrored(image, dest, src, t.mSX == -1.0f);
        return;
    }
    // With no rotation or scale, the image is centred on the summed translations.
    const double qx = x + t.mTransX1 + t.mTransX2 - hw + 0.5;
    const double qy = y + t.mTransY1 + t.mTransY2 - hh + 0.5;
    if (useFloat) {
        DrawImageFloat(image, float(qx), float(qy), src);
    } else {
        DrawImage(image, int(qx), int(qy), src);
    }
}

void Graphics::DrawTexturedTriangle(Image* image, const TriangleVertex& a, const TriangleVertex& b,
                                    const TriangleVertex& c) {
    // A one-element array lets a single triangle take the batched path.
    const TriangleVertex triangle[1][3] = {{a, b, c}};
    DrawTexturedTriangles(image, triangle, 1);
}

void Graphics::DrawTexturedTriangles(Image* image, const TriangleVertex triangles[][3], int count) {
    if (count <= 0 || triangles == nullptr) return;
    // The vertices are not moved here; the translation goes to the blit alongside them.
    mDestImage->BlitTriangles(image, triangles, count, mClipRect, ImageTint(), mDrawMode, mTransX, mTransY,
                              mLinearFilter);
}

void Graphics::DrawImageTiledBox(const Rect& dest, Image* image) {
    if (image == nullptr) return;
    DrawImageTiledBox(WholeImage(image), dest, image);
}

// The source is cut into a 3 x 3 grid: corners drawn once, edges and middle repeated
// to fill the box, each repetition clipped at the inner borders.
void Graphics::DrawImageTiledBox(const Rect& src, const Rect& dest, Image* image) {
    if (image == nullptr || src.mWidth <= 0 || src.mHeight <= 0) return;
    // The corners and edges take a third of the source, and the middle takes what is left.
    // Example: a 30x31 source gives cw = ch = 10, mw = 10 and mh = 11. mw and mh are at least 1
    // for any positive size, so the divisions below are safe from zero.
    const int cw = src.mWidth / 3;
    const int ch = src.mHeight / 3;
    const int mw = src.mWidth - 2 * cw;
    const int mh = src.mHeight - 2 * ch;
    const int right = dest.mX + dest.mWidth;
    const int bottom = dest.mY + dest.mHeight;

    // The corners are drawn with this context's clip and are not cut to dest.
    DrawImage(image, dest.mX, dest.mY, Rect(src.mX, src.mY, cw, ch));
    DrawImage(image, right - cw, dest.mY, Rect(src.mX + cw + mw, src.mY, cw, ch));
    DrawImage(image, dest.mX, bottom - ch, Rect(src.mX, src.mY + ch + mh, cw, ch));
    DrawImage(image, right - cw, bottom - ch, Rect(src.mX + cw + mw, src.mY + ch + mh, cw, ch));

    // Ceiling division gives the repeats that cover the inner span. An inner width of 85 with mw =
    // 10 gives 9, the last cut by the clip. An inner span of zero or less gives no repeats.
    const int columns = (dest.mWidth - 2 * cw + mw - 1) / mw;
    const int rows = (dest.mHeight - 2 * ch + mh - 1) / mh;

    // Each copy shares the destination and translation but has its own clip. Narrowing it leaves
    // this context's clip unchanged.
    Graphics edges(*this);
    edges.ClipTo(dest.mX + cw, dest.mY, dest.mWidth - 2 * cw, dest.mHeight);
    for (int i = 0; i < columns; ++i) {
        const int x = dest.mX + cw + i * mw;
        edges.DrawImage(image, x, dest.mY, Rect(src.mX + cw, src.mY, mw, ch));
        edges.DrawImage(image, x, bottom - ch, Rect(src.mX + cw, src.mY + ch + mh, mw, ch));
    }

    Graphics sides(*this);
    sides.ClipTo(dest.mX, dest.mY + ch, dest.mWidth, dest.mHeight - 2 * ch);
    for (int j = 0; j < rows; ++j) {
        const int y = dest.mY + ch + j * mh;
        sides.DrawImage(image, dest.mX, y, Rect(src.mX, src.mY + ch, cw, mh));
        sides.DrawImage(image, right - cw, y, Rect(src.mX + cw + mw, src.mY + ch, cw, mh));
    }

    Graphics middle(*this);
    middle.ClipTo(dest.mX + cw, dest.mY + ch, dest.mWidth - 2 * cw, dest.mHeight - 2 * ch);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            middle.DrawImage(image, dest.mX + cw + i * mw, dest.mY + ch + j * mh, Rect(src.mX + cw, src.mY + ch, mw, mh));
        }
    }
}

void Graphics::DrawImageCell(Image* image, int x, int y, int cel) {
    // Cels are numbered row by row. Example: cel 7 with 3 columns is column 1, row 2. A negative
    // cel yields a negative column, which the next form refuses. The column-count guard keeps the
    // modulo and division away from zero.
    if (image == nullptr || image->mCelCols <= 0) return;
    DrawImageCell(image, x, y, cel % image->mCelCols, cel / image->mCelCols);
}

void Graphics::DrawImageCell(Image* image, int x, int y, int column, int row) {
    if (image == nullptr || column < 0 || row < 0 || column >= image->mCelCols || row >= image->mCelRows) return;
    DrawImage(image, x, y, image->GetCelRect(column, row));
}

// The checks and the clipping are DrawImageCell's and DrawImage's, piece by piece; a
// scaled context takes the single draws.
void Graphics::DrawImageCells(Image* image, const CelPlacement* placements, int count) {
    if (image == nullptr || image->mCelCols <= 0) return;
    // A scaled context cannot use placed pieces, so each cel goes through DrawImageCell and its
    // stretched path.
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        for (int i = 0; i < count; ++i) DrawImageCell(image, placements[i].x, placements[i].y, placements[i].cel);
        return;
    }
    // The pieces collect in a fixed array of 128 and go out in order whenever it fills. Whatever
    // remains is sent at the end.
    constexpr int BATCH = 128;
    BlitPiece pieces[BATCH];
    int pending = 0;
    for (int i = 0; i < count; ++i) {
        const CelPlacement& placement = placements[i];
        const int column = placement.cel % image->mCelCols;
        const int row = placement.cel / image->mCelCols;
        if (column < 0 || row < 0 || column >= image->mCelCols || row >= image->mCelRows) continue;
        const Rect src = image->GetCelRect(column, row);
        // A refused cel leaves pieces[pending] to be overwritten by the next one, because
        // PlacePiece writes only on success.
        if (!SourceInside(image, src) || !PlacePiece(placement.x, placement.y, src, pieces[pending])) continue;
        if (++pending == BATCH) {
            mDestImage->BlitPieces(image, pieces, pending, ImageTint(), mDrawMode);
            pending = 0;
        }
    }
    if (pending > 0) mDestImage->BlitPieces(image, pieces, pending, ImageTint(), mDrawMode);
}

void Graphics::DrawImageCell(Image* image, const Rect& dest, int cel) {
    if (image == nullptr || image->mCelCols <= 0) return;
    // This form stretches the cel to dest, with the quiet source check of the stretched draw.
    DrawImageCell(image, dest, cel % image->mCelCols, cel / image->mCelCols);
}

void Graphics::DrawImageCell(Image* image, const Rect& dest, int column, int row) {
    if (image == nullptr || column < 0 || row < 0 || column >= image->mCelCols || row >= image->mCelRows) return;
    DrawImage(image, dest, image->GetCelRect(column, row));
}

void Graphics::DrawImageAnimated(Image* image, int x, int y, int time) {
    if (image == nullptr) return;
    // GetAnimCel picks the cel for the time, and the rest is DrawImageCell.
    DrawImageCell(image, x, y, image->GetAnimCel(time));
}

}  // namespace Orvo
