// Graphics.h - the drawing context: translation, clip, colour, font, draw mode and a
// stack of saved states, turning each drawing call into clipped calls of an image's slots.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/core/Color.h"
#include "framework/core/Point.h"
#include "framework/core/Rect.h"
#include "framework/graphics/DrawMode.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Span.h"

namespace Orvo {

class Font;
class LazyTransform;

// One cel of an image and the place of its top-left corner, for DrawImageCells.
struct CelPlacement {
    int x;
    int y;
    int cel;
};

// Text justification of the coded and wrapped text operations; any other value acts as left.
enum Justification {
    JUSTIFY_LEFT = -1,
    JUSTIFY_CENTER = 0,
    JUSTIFY_RIGHT = 1,
};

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

    // --- Images (GraphicsImage.cpp). Every form ends in one slot call of the
    // destination; image draws pass mColor as the tint only while mTintImages is on.
    void DrawImage(Image* image, int x, int y);
    void DrawImage(Image* image, int x, int y, const Rect& src);
    void DrawImage(Image* image, int x, int y, int width, int height);
    void DrawImage(Image* image, const Rect& dest, const Rect& src);
    void DrawImageMirrored(Image* image, int x, int y, bool mirror = true);
    void DrawImageMirrored(Image* image, int x, int y, const Rect& src, bool mirror = true);
    void DrawImageMirrored(Image* image, const Rect& dest, const Rect& src, bool mirror = true);
    void DrawImageFloat(Image* image, float x, float y);
    void DrawImageFloat(Image* image, float x, float y, const Rect& src);
    void DrawImageRotated(Image* image, int x, int y, double angle, const Rect* src = nullptr);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centreX, int centreY,
                          const Rect* src = nullptr);
    void DrawImageRotatedFloat(Image* image, float x, float y, double angle, const Rect* src = nullptr);
    void DrawImageRotatedFloat(Image* image, float x, float y, double angle, float centreX, float centreY,
                               const Rect* src = nullptr);
    void DrawImageMatrix(Image* image, const OrvoMatrix3& matrix, float x = 0, float y = 0);
    void DrawImageMatrix(Image* image, const OrvoMatrix3& matrix, const Rect& src, float x, float y);
    void DrawImageTransform(Image* image, const LazyTransform& transform, float x, float y);
    void DrawImageTransform(Image* image, const LazyTransform& transform, const Rect& src, float x, float y);
    void DrawImageTransformFloat(Image* image, const LazyTransform& transform, float x, float y);
    void DrawImageTransformFloat(Image* image, const LazyTransform& transform, const Rect& src, float x, float y);
    void DrawTexturedTriangle(Image* image, const TriangleVertex& a, const TriangleVertex& b,
                              const TriangleVertex& c);
    void DrawTexturedTriangles(Image* image, const TriangleVertex triangles[][3], int count);
    void DrawImageTiledBox(const Rect& dest, Image* image);
    void DrawImageTiledBox(const Rect& src, const Rect& dest, Image* image);
    void DrawImageCell(Image* image, int x, int y, int cel);
    void DrawImageCell(Image* image, int x, int y, int column, int row);
    void DrawImageCell(Image* image, const Rect& dest, int cel);
    void DrawImageCell(Image* image, const Rect& dest, int column, int row);
    // DrawImageCell(image, x, y, cel) for each placement in order, with the same pixels,
    // handed to the destination many at a time: a tile map's frame costs few calls.
    void DrawImageCells(Image* image, const CelPlacement* placements, int count);
    void DrawImageAnimated(Image* image, int x, int y, int time);

    // --- Text (GraphicsText.cpp). y is the baseline. Without a font nothing is drawn
    // and every width is 0.
    void DrawString(const std::string& text, int x, int y);
    int GetStringWidth(const std::string& text);
    // Interprets caret colour codes while mColorCodesEnabled; returns the width.
    // An old colour of -1 means the current colour.
    int DrawCodedString(const std::string& text, int x, int y, int width, int justification, bool draw,
                        int offset, int length, int oldColor);
    int DrawCodedString(const std::string& text, int x, int y, int oldColor = -1);
    // Returns the height from the rectangle's top to the bottom of the last line.
    int DrawWrappedText(const Rect& rect, const std::string& text, int lineSpacing = -1,
                        int justification = JUSTIFY_LEFT, int* maxWidth = nullptr, int maxChars = -1,
                        int* lastWidth = nullptr);
    // y is the first line's baseline.
    int DrawStringWrapped(const std::string& text, int x, int y, int wrapWidth, int lineSpacing = -1,
                          int justification = JUSTIFY_LEFT, int* maxWidth = nullptr);
    // Measures without drawing, on a context without a destination.
    int GetWrappedTextHeight(int width, const std::string& text, int lineSpacing = -1, int* maxWidth = nullptr);

private:
    // A rectangle moved by the translation, its position truncated toward zero.
    Rect Translated(int x, int y, int width, int height) const;
    Rect DestBounds() const;
    void ScanPolygon(const Point* vertices, int count, bool antiAliased);

    // Image and text helpers (GraphicsImage.cpp, GraphicsText.cpp).
    struct WrapJob {
        const std::string* text;
        Rect rect;
        int justification;
        int oldColor;
        size_t maxChars;
        int lineSpacing;
    };
    const Color& ImageTint() const;
    int TranslatedX(float x) const;
    int TranslatedY(float y) const;
    void DrawImageScaled(Image* image, int x, int y, const Rect& src);
    // The unscaled placed draw cut to the clip rectangle; false when nothing is left.
    bool PlacePiece(int x, int y, const Rect& src, BlitPiece& piece) const;
    void DrawImageTransformHelper(Image* image, const LazyTransform& transform, const Rect& src, float x, float y,
                                  bool useFloat);
    Color CodedColor(const std::string& text, size_t at, int oldColor) const;
    int WalkCodedString(const std::string& text, int x, int y, bool draw, bool applyColors, int offset, int length,
                        int oldColor);
    int DrawWrappedTextLine(const WrapJob& job, int x, int y, size_t start, size_t count);
};

}  // namespace Orvo
