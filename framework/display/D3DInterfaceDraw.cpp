// D3DInterfaceDraw.cpp - the Direct3D drawing operations: plain, mirrored, clipped,
// stretched, rotated and matrix blits of texture pieces, lines, rectangles, convex
// polygons, textured triangles and the transform stack.
#include <algorithm>

#include "framework/display/D3DInterface.h"
#include "framework/display/PolygonClipper.h"
#include "framework/graphics/AffineTransform.h"
#include "framework/graphics/MemoryImage.h"

namespace Orvo {

using namespace win32;

namespace {

// A pre-transformed vertex at depth 0 with rhw 1, the given diffuse colour, no specular and
// texture coordinates 0, for untextured primitives.
D3DTLVERTEX PlainVertex(float x, float y, uint32_t color) { return D3DTLVERTEX{x, y, 0.0f, 1.0f, color, 0, 0.0f, 0.0f}; }

// Only the top matrix is applied. When PushTransform concatenates, it has already folded the
// earlier entries into that top. An empty stack leaves the point unchanged.
Vector2 Transformed(const std::list<OrvoMatrix3>& stack, float x, float y) {
    return stack.empty() ? Vector2(x, y) : stack.back() * Vector2(x, y);
}

}  // namespace

// A false result means no scene is open, and the caller draws nothing.
bool D3DInterface::BeginUntexturedDraw(int drawMode) {
    if (!OpenScene()) return false;
    SetDrawMode(drawMode);
    return true;
}

// Only a MemoryImage can be drawn. Any other Image, or a failed texture preparation, returns null.
// The draw mode is set only once the textures are ready.
TexturePieceGrid* D3DInterface::BeginTexturedDraw(Image* image, int drawMode) {
    if (!OpenScene()) return nullptr;
    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    if (memoryImage == nullptr || !PrepareImageTextures(memoryImage)) return nullptr;
    SetDrawMode(drawMode);
    return memoryImage->mTextureData;
}

// With a transform pushed, the blit goes through BlitClipped, which composes the stack but always
// filters linearly, so the linear argument is then unused.
void D3DInterface::Blit(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode,
                        bool linear) {
    if (!mTransformStack.empty()) {
        BlitClipped(image, x, y, src, nullptr, color, drawMode);
        return;
    }
    TexturePieceGrid* grid = BeginTexturedDraw(image, drawMode);
    if (grid == nullptr) return;
    SetLinearFilter(mD3DDevice, linear);
    grid->BlitQuads(mD3DDevice, x, y, src, PackDrawColor(color));
}

// Without a stack, the caller's filter, offset and centring go to the grid unchanged. With a
// stack, filtering is linear. A zero offset passes top*matrix with the centring flag intact.
// Otherwise the product top*(move(x,y)*(matrix*t)) is built, where t moves the source centre to
// the origin (src 64x32 gives −32,−16). The offset and centring are then inside the matrix, so
// zero and false are passed.
void D3DInterface::BlitTransformed(Image* image, const Rect* clip, const Color& color, int drawMode, const Rect& src,
                                   const OrvoMatrix3& matrix, bool linear, float x, float y, bool center) {
    TexturePieceGrid* grid = BeginTexturedDraw(image, drawMode);
    if (grid == nullptr) return;
    const uint32_t packed = PackDrawColor(color);
    if (mTransformStack.empty()) {
        SetLinearFilter(mD3DDevice, linear);
        grid->BlitTransformedQuads(mD3DDevice, matrix, src, packed, clip, x, y, center);
        return;
    }
    SetLinearFilter(mD3DDevice, true);
    const OrvoMatrix3& top = mTransformStack.back();
    if (x == 0.0f && y == 0.0f) {
        grid->BlitTransformedQuads(mD3DDevice, top * matrix, src, packed, clip, x, y, center);
        return;
    }
    AffineTransform t;
    if (center) t.Translate(-float(src.mWidth) / 2.0f, -float(src.mHeight) / 2.0f);
    OrvoMatrix3 full = matrix * t;
    AffineTransform moved;
    moved.Translate(x, y);
    full = top * (moved * full);
    grid->BlitTransformedQuads(mD3DDevice, full, src, packed, clip, 0.0f, 0.0f, false);
}

// The source-width shift, the horizontal flip and the move to (x,y) keep the mirrored picture in
// the same span as an unmirrored blit. The caller's filter choice holds only while no transform is
// pushed.
void D3DInterface::BlitMirrored(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode,
                                bool linear) {
    AffineTransform m;
    m.Translate(-float(src.mWidth), 0.0f);
    m.Scale(-1.0f, 1.0f);
    m.Translate(x, y);
    BlitTransformed(image, nullptr, color, drawMode, src, m, linear, 0.0f, 0.0f, false);
}

// A plain translation with the clip passed through and linear filtering.
void D3DInterface::BlitClipped(Image* image, float x, float y, const Rect& src, const Rect* clip, const Color& color,
                               int drawMode) {
    AffineTransform m;
    m.Translate(x, y);
    BlitTransformed(image, clip, color, drawMode, src, m, true, 0.0f, 0.0f, false);
}

// The scale is the destination size over the source size: src 32 wide and dest 64 gives sx 2. fast
// asks for point filtering, but a pushed transform makes it linear anyway.
void D3DInterface::BlitStretched(Image* image, const Rect& dest, const Rect& src, const Rect* clip,
                                 const Color& color, int drawMode, bool fast, bool mirror) {
    const float sx = float(dest.mWidth) / float(src.mWidth);
    const float sy = float(dest.mHeight) / float(src.mHeight);
    AffineTransform m;
    if (mirror) {
        m.Translate(-float(src.mWidth), 0.0f);
        m.Scale(-sx, sy);
    } else {
        m.Scale(sx, sy);
    }
    m.Translate(float(dest.mX), float(dest.mY));
    BlitTransformed(image, clip, color, drawMode, src, m, !fast, 0.0f, 0.0f, false);
}

// The picture turns about (centerX, centerY) in source coordinates, and that point lands at
// (x+centerX, y+centerY). The angle in radians is narrowed to float.
void D3DInterface::BlitRotated(Image* image, float x, float y, const Rect* clip, const Color& color, int drawMode,
                               double angle, float centerX, float centerY, const Rect& src) {
    AffineTransform m;
    m.Translate(-centerX, -centerY);
    m.RotateRadians(float(angle));
    m.Translate(x + centerX, y + centerY);
    BlitTransformed(image, clip, color, drawMode, src, m, true, 0.0f, 0.0f, false);
}

// Both ends go through the transform stack. The third vertex, half a pixel right of and below the
// end point, extends the strip by a short segment. The texture is unset so only the colour draws.
void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (!BeginUntexturedDraw(drawMode)) return;
    const Vector2 p1 = Transformed(mTransformStack, float(x1), float(y1));
    const Vector2 p2 = Transformed(mTransformStack, float(x2), float(y2));
    const uint32_t packed = PackDrawColor(color);
    D3DTLVERTEX vertices[3] = {PlainVertex(p1.x, p1.y, packed), PlainVertex(p2.x, p2.y, packed),
                               PlainVertex(p2.x + 0.5f, p2.y + 0.5f, packed)};
    CheckDXResult(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
    CheckDXResult(mD3DDevice->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, vertices, 3, 0), "DrawPrimitive (Line)");
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
    if (!BeginUntexturedDraw(drawMode)) return;
    const float w = float(rect.mWidth);
    const float h = float(rect.mHeight);
    const uint32_t packed = PackDrawColor(color);
    // The half-pixel move applies once, after any transform, as it does for image quads.
    const float x = float(rect.mX);
    const float y = float(rect.mY);
    const Vector2 corners[4] = {Transformed(mTransformStack, x, y), Transformed(mTransformStack, x, y + h),
                                Transformed(mTransformStack, x + w, y), Transformed(mTransformStack, x + w, y + h)};
    D3DTLVERTEX vertices[4];
    // The corners are in strip order: top-left, bottom-left, top-right, bottom-right. They form
    // two triangles.
    for (int i = 0; i < 4; ++i) vertices[i] = PlainVertex(corners[i].x - 0.5f, corners[i].y - 0.5f, packed);
    CheckDXResult(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
    CheckDXResult(mD3DDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 4, 0),
                  "DrawPrimitive (Rect)");
}

// Fewer than 3 vertices draw nothing. Each vertex is offset by (tx, ty) before the transform.
// Without a clip, the vertices are drawn as a fan from vertex 0, which covers the shape correctly
// only for a convex polygon. With a clip, the batch goes to DrawClippedPolygon instead.
void D3DInterface::FillPolygon(const Point* vertices, int count, const Rect* clip, const Color& color, int drawMode,
                               int tx, int ty) {
    if (count < 3) return;
    if (!BeginUntexturedDraw(drawMode)) return;
    CheckDXResult(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
    const uint32_t packed = PackDrawColor(color);
    VertexBatch batch;
    for (int i = 0; i < count; ++i) {
        const Vector2 p = Transformed(mTransformStack, float(tx + vertices[i].mX), float(ty + vertices[i].mY));
        batch.Add(PlainVertex(p.x, p.y, packed));
    }
    if (clip != nullptr) {
        DrawClippedPolygon(mD3DDevice, *clip, batch);
        return;
    }
    CheckDXResult(mD3DDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, batch[0], DWORD(count), 0),
                  "DrawPrimitive (FillPoly)");
}

// A vertex whose colour is 0 takes the draw colour. u and v are ignored. A three-vertex strip is
// exactly one triangle.
void D3DInterface::DrawTriangle(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                                const Color& color, int drawMode) {
    if (!BeginUntexturedDraw(drawMode)) return;
    const uint32_t packed = PackDrawColor(color);
    auto corner = [packed](const TriangleVertex& v) { return PlainVertex(v.x, v.y, v.color != 0 ? v.color : packed); };
    D3DTLVERTEX vertices[3] = {corner(a), corner(b), corner(c)};
    CheckDXResult(mD3DDevice->SetTexture(0, nullptr), "SetTexture NULL");
    CheckDXResult(mD3DDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 3, 0),
                  "DrawPrimitive (Tri) 5");
}

// The colour is packed once for all count triangles. The (tx, ty) offset is handed to the grid
// with them.
void D3DInterface::DrawTrianglesTex(const TriangleVertex (*triangles)[3], int count, const Color& color, int drawMode,
                                    Image* texture, float tx, float ty, bool linear) {
    TexturePieceGrid* grid = BeginTexturedDraw(texture, drawMode);
    if (grid == nullptr) return;
    SetLinearFilter(mD3DDevice, linear);
    grid->DrawTriangles(mD3DDevice, triangles, count, PackDrawColor(color), tx, ty);
}

// Wraps the triangle as an array of one, with no offset.
void D3DInterface::DrawTriangleTex(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                                   const Color& color, int drawMode, Image* texture, bool linear) {
    const TriangleVertex triangle[1][3] = {{a, b, c}};
    DrawTrianglesTex(triangle, 1, color, drawMode, texture, 0.0f, 0.0f, linear);
}

// Triangle i uses vertices i, i+1 and i+2, so the array needs triangleCount + 2 entries. They are
// copied as separate triangles in stack chunks of 100: 250 triangles go as 100, 100 and 50. Every
// other strip triangle keeps reversed winding, which OpenScene's disabled culling still draws.
void D3DInterface::DrawTriangleStripTex(const TriangleVertex* vertices, int triangleCount, const Color& color,
                                        int drawMode, Image* texture, float tx, float ty, bool linear) {
    constexpr int CHUNK = 100;
    TriangleVertex chunk[CHUNK][3];
    for (int first = 0; first < triangleCount; first += CHUNK) {
        const int n = std::min(CHUNK, triangleCount - first);
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 3; ++k) chunk[i][k] = vertices[first + i + k];
        }
        DrawTrianglesTex(chunk, n, color, drawMode, texture, tx, ty, linear);
    }
}

// Concatenating on a non-empty stack pushes transform * top. Points then pass through the old top
// first and the new transform after. Otherwise the matrix is pushed alone and overrides the
// earlier entries until it is popped.
void D3DInterface::PushTransform(const OrvoMatrix3& transform, bool concatenate) {
    if (mTransformStack.empty() || !concatenate) {
        mTransformStack.push_back(transform);
        return;
    }
    mTransformStack.push_back(transform * mTransformStack.back());
}

// Popping an empty stack does nothing.
void D3DInterface::PopTransform() {
    if (!mTransformStack.empty()) mTransformStack.pop_back();
}

}  // namespace Orvo
