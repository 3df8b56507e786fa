// Graphics.h - the drawing context: translation, clip, colour, font, draw mode and a
// stack of saved states, turning each drawing call into clipped calls of an image's slots.
#pragma once

#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Point.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/Span.h"

namespace Orvo {

class Font;

// The empty image a context made without a destination draws into: everything is
// clipped away, and text measurement uses it.
extern Image gNullDestImage;

class GraphicsState {
public:
    Image* mDestImage;               // not owned
    float mTransX = 0;
    float mTransY = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mScaleOriginX = 0;         // destination coordinates
    float mScaleOriginY = 0;
    Rect mClipRect;
    Color mColor;
    Font* mFont = nullptr;           // not owned
    int mDrawMode = DRAW_MODE_NORMAL;
    bool mTintImages = false;
    bool mFastStretch = false;
    bool mColorCodesEnabled = true;
    bool mLinearFilter = false;
    bool mDestIs3D = false;

    explicit GraphicsState(Image* destImage) : mDestImage(destImage) {}
};

class Graphics : public GraphicsState {
public:
    // Polygon fills hand at most this many spans to the image in one call.
    static constexpr int MAX_SPANS = 8192;

    std::vector<GraphicsState> mStateStack;

    explicit Graphics(Image* destImage = nullptr);
    // Copies the state; the copy starts with an empty stack.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    Graphics* Clone() const;

    void PushState();
    void PopState();

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int drawMode) { mDrawMode = drawMode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetTintImages(bool tint) { mTintImages = tint; }
    bool GetTintImages() const { return mTintImages; }
    void SetFastStretch(bool fast) { mFastStretch = fast; }
    bool GetFastStretch() const { return mFastStretch; }
    void SetLinearFilter(bool linear) { mLinearFilter = linear; }
    bool GetLinearFilter() const { return mLinearFilter; }

    void Translate(int dx, int dy);
    void TranslateFloat(float dx, float dy);
    // The origin is fixed in destination coordinates at the moment of the call.
    void SetScale(float sx, float sy, float originX, float originY);

    void ResetClipRect();
    void SetClipRect(int x, int y, int width, int height);
    void SetClipRect(const Rect& rect);
    void ClipTo(int x, int y, int width, int height);
    void ClipTo(const Rect& rect);

    void ClearRect(int x, int y, int width, int height);
    void ClearRect(const Rect& rect);
    void FillRect(int x, int y, int width, int height);
    void FillRect(const Rect& rect);
    // The outline covers (width + 1) x (height + 1) pixels.
    void DrawRect(int x, int y, int width, int height);
    void DrawRect(const Rect& rect);
    void FillPolygon(const Point* vertices, int count, bool convex);
    void FillPolygonAA(const Point* vertices, int count, bool convex);
    void DrawLine(int x0, int y0, int x1, int y1);
    void DrawLineAA(int x0, int y0, int x1, int y1);
    // Clips a line to the clip rectangle; false when nothing is left. The end points may
    // come back swapped.
    bool ClipLine(double& x0, double& y0, double& x1, double& y1) const;

private:
    // A rectangle moved by the translation, its position truncated toward zero.
    Rect Translated(int x, int y, int width, int height) const;
    Rect DestBounds() const;
    void ScanPolygon(const Point* vertices, int count, bool antiAliased);
};

}  // namespace Orvo
