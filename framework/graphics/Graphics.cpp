// Graphics.cpp - state stack, clipping, translation, rectangles and lines.
#include "framework/graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/DebugOutput.h"

namespace Orvo {

Image gNullDestImage;

Graphics::Graphics(Image* destImage) : GraphicsState(destImage ? destImage : &gNullDestImage) {
    mClipRect = DestBounds();
    // Only a surface image can be the Direct3D draw target; the null image never is.
    mDestIs3D = mDestImage != nullptr && mDestImage->IsD3DTarget();
}

Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Graphics* Graphics::Clone() const { return new Graphics(*this); }

void Graphics::PushState() { mStateStack.push_back(static_cast<const GraphicsState&>(*this)); }

void Graphics::PopState() {
    ORVO_ASSERT(mStateStack.size() > 0, "mStateStack.size() > 0");
    if (mStateStack.empty()) return;
    static_cast<GraphicsState&>(*this) = mStateStack.back();
    mStateStack.pop_back();
}

void Graphics::Translate(int dx, int dy) {
    mTransX += dx;
    mTransY += dy;
}

void Graphics::TranslateFloat(float dx, float dy) {
    mTransX += dx;
    mTransY += dy;
}

void Graphics::SetScale(float sx, float sy, float originX, float originY) {
    mScaleX = sx;
    mScaleY = sy;
    mScaleOriginX = originX + mTransX;
    mScaleOriginY = originY + mTransY;
}

Rect Graphics::DestBounds() const { return Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight); }

Rect Graphics::Translated(int x, int y, int width, int height) const {
    return Rect(int(x + mTransX), int(y + mTransY), width, height);
}

void Graphics::ResetClipRect() { mClipRect = DestBounds(); }

void Graphics::SetClipRect(int x, int y, int width, int height) {
    mClipRect = DestBounds().Intersection(Translated(x, y, width, height));
}

void Graphics::SetClipRect(const Rect& rect) { SetClipRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Graphics::ClipTo(int x, int y, int width, int height) {
    mClipRect = mClipRect.Intersection(Translated(x, y, width, height));
}

void Graphics::ClipTo(const Rect& rect) { ClipTo(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Graphics::ClearRect(int x, int y, int width, int height) {
    mDestImage->ClearRect(Translated(x, y, width, height).Intersection(mClipRect));
}

void Graphics::ClearRect(const Rect& rect) { ClearRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Graphics::FillRect(int x, int y, int width, int height) {
    if (mColor.mAlpha == 0) return;
    mDestImage->FillRect(Translated(x, y, width, height).Intersection(mClipRect), mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& rect) { FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Graphics::DrawRect(int x, int y, int width, int height) {
    // A negative size has no outline (its edges would land outside the clip).
    if (mColor.mAlpha == 0 || width < 0 || height < 0) return;
    const Rect outline = Translated(x, y, width + 1, height + 1);
    if (outline.Intersection(mClipRect) == outline) {
        mDestImage->DrawRect(Rect(outline.mX, outline.mY, width, height), mColor, mDrawMode);
        return;
    }
    FillRect(x, y, width + 1, 1);
    FillRect(x, y + height, width + 1, 1);
    FillRect(x, y + 1, 1, height - 1);
    FillRect(x + width, y + 1, 1, height - 1);
}

void Graphics::DrawRect(const Rect& rect) { DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

namespace {

// Where the far end of a line is cut at a clip edge: the last pixel column or row, or,
// when the near end already lies inside that last column or row, the edge itself (just
// inside it). Cutting at the last pixel then would move the end past the near end and
// out of the clip.
double FarCut(double lastPixel, double edge, double nearEnd) {
    return nearEnd <= lastPixel ? lastPixel : std::nextafter(edge, nearEnd);
}

// Clips a line along one axis a to low <= a < edge, b being the other axis: the ends are
// ordered so that a0 <= a1, an end before low moves onto low, an end at or past edge onto
// the last pixel before it, and b follows along the line. False when the line lies
// wholly outside.
bool ClipAxis(double& a0, double& b0, double& a1, double& b1, double low, double edge) {
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    if (a0 < low) {
        if (a1 < low) return false;
        b0 += (low - a0) * (b1 - b0) / (a1 - a0);
        a0 = low;
    }
    if (a1 >= edge) {
        if (a0 >= edge) return false;
        const double cut = FarCut(edge - 1, edge, a0);
        b1 += (cut - a1) * (b1 - b0) / (a1 - a0);
        a1 = cut;
    }
    return true;
}

double ClampInto(double value, double low, double edge) {
    return std::min(std::max(value, low), std::nextafter(edge, low));
}

}  // namespace

bool Graphics::ClipLine(double& x0, double& y0, double& x1, double& y1) const {
    // An empty clip keeps nothing; its "last column" would lie left of its first.
    if (mClipRect.mWidth < 1 || mClipRect.mHeight < 1) return false;
    const double cx = mClipRect.mX, cy = mClipRect.mY;
    const double right = cx + mClipRect.mWidth, bottom = cy + mClipRect.mHeight;
    // Columns first, then rows, each slope taken from the ends as the columns left them.
    if (!ClipAxis(x0, y0, x1, y1, cx, right) || !ClipAxis(y0, x0, y1, x1, cy, bottom)) return false;
    // Rounding in the cuts may leave an end a hair outside; it must truncate to a pixel
    // of the clip.
    x0 = ClampInto(x0, cx, right);
    x1 = ClampInto(x1, cx, right);
    y0 = ClampInto(y0, cy, bottom);
    y1 = ClampInto(y1, cy, bottom);
    return true;
}

void Graphics::DrawLine(int x0, int y0, int x1, int y1) {
    double ax = x0 + double(mTransX), ay = y0 + double(mTransY);
    double bx = x1 + double(mTransX), by = y1 + double(mTransY);
    if (ClipLine(ax, ay, bx, by)) mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawLineAA(int x0, int y0, int x1, int y1) {
    double ax = x0 + double(mTransX), ay = y0 + double(mTransY);
    double bx = x1 + double(mTransX), by = y1 + double(mTransY);
    if (ClipLine(ax, ay, bx, by)) mDestImage->DrawLineAA(ax, ay, bx, by, mColor, mDrawMode);
}

}  // namespace Orvo
