// TexturePieceGridDraw.cpp - drawing an image's texture pieces: quads per piece, quads
// under a matrix (clipped to fans where a corner leaves the clip), and textured triangles
// split per piece.
#include <algorithm>
#include <cmath>

#include "framework/display/D3DInterface.h"
#include "framework/display/PolygonClipper.h"
#include "framework/display/TexturePieceGrid.h"
#include "framework/graphics/OrvoMatrix3.h"

namespace Orvo {

using namespace win32;

namespace {

// A pre-transformed screen vertex: depth 0, reciprocal w of 1 and no specular colour, so Direct3D
// draws it at (x, y) without a transform of its own.
D3DTLVERTEX MakeVertex(float x, float y, uint32_t color, float u, float v) {
    return D3DTLVERTEX{x, y, 0.0f, 1.0f, color, 0, u, v};
}

// The clip's right and bottom edges are exclusive: with mX 0 and mWidth 100, a corner at x 100 is
// outside and one at 99.9 inside.
bool OutsideClip(const Vector2& q, const Rect& clip) {
    return q.x < float(clip.mX) || q.x >= float(clip.mX + clip.mWidth) || q.y < float(clip.mY) ||
           q.y >= float(clip.mY + clip.mHeight);
}

// Walks the pieces a source rectangle covers, row by row, handing each part's offset from
// the rectangle's corner, its size, texture and texture coordinates to `draw`.
template <typename Draw>
void ForEachPiecePart(const TexturePieceGrid& grid, const Rect& src, Draw draw) {
    const int right = src.mX + src.mWidth;
    const int bottom = src.mY + src.mHeight;
    // A rectangle with a width or height of zero or less draws nothing.
    if (src.mX >= right || src.mY >= bottom) return;
    for (int sy = src.mY, dy = 0; sy < bottom;) {
        int rowHeight = 0;
        for (int sx = src.mX, dx = 0; sx < right;) {
            // Each part starts as the whole rest of the rectangle; GetPieceTexCoords cuts w and h
            // to the piece holding (sx, sy), so the next part begins at that piece's edge.
            int w = right - sx;
            int h = bottom - sy;
            float uLeft, vTop, uRight, vBottom;
            IDirectDrawSurface7* texture = grid.GetPieceTexCoords(sx, sy, w, h, uLeft, vTop, uRight, vBottom);
            draw(float(dx), float(dy), float(w), float(h), texture, uLeft, vTop, uRight, vBottom);
            sx += w;
            dx += w;
            // The next row starts below the height the row's last part was cut to, and dx, dy keep
            // the screen offset in step with sx, sy.
            rowHeight = h;
        }
        sy += rowHeight;
        dy += rowHeight;
    }
}

}  // namespace

void DrawClippedPolygon(IDirect3DDevice7* device, const Rect& clip, const VertexBatch& polygon) {
    // ClipToRect changes the batch in place, so it works on a copy and the caller's polygon stays
    // whole.
    VertexBatch clipped(polygon);
    ClipToRect(clipped, clip);
    // Fewer than three vertices after clipping leaves no area inside the clip.
    if (clipped.Size() < 3) return;
    D3DInterface::CheckDXResult(
        device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, clipped[0], DWORD(clipped.Size()), 0),
        "DrawPrimitive (Tri) 2");
}

void TexturePieceGrid::BlitQuads(IDirect3DDevice7* device, float x, float y, const Rect& src, uint32_t color) const {
    ForEachPiecePart(*this, src, [&](float dx, float dy, float w, float h, IDirectDrawSurface7* texture, float uLeft,
                                     float vTop, float uRight, float vBottom) {
        // The half-pixel shift lines pixel centres up with texel centres under Direct3D 7's
        // rasterisation, so an unscaled part maps texel to pixel one to one.
        const float left = x + dx - 0.5f;
        const float top = y + dy - 0.5f;
        // Strip order top-left, bottom-left, top-right, bottom-right gives the two triangles
        // covering the part.
        D3DTLVERTEX vertices[4] = {
            MakeVertex(left, top, color, uLeft, vTop),
            MakeVertex(left, top + h, color, uLeft, vBottom),
            MakeVertex(left + w, top, color, uRight, vTop),
            MakeVertex(left + w, top + h, color, uRight, vBottom),
        };
        D3DInterface::CheckDXResult(device->SetTexture(0, texture), "SetTexture gTexture");
        D3DInterface::CheckDXResult(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 4, 0),
                                    "DrawPrimitive (Tri) 1");
    });
}

void TexturePieceGrid::BlitTransformedQuads(IDirect3DDevice7* device, const OrvoMatrix3& m, const Rect& src,
                                            uint32_t color, const Rect* clip, float x, float y, bool center) const {
    // With center the source's middle sits at the matrix's origin, so a rotation turns it about
    // its centre: a 100 by 60 source starts at (-50, -30).
    const float ox = center ? -float(src.mWidth) / 2.0f : 0.0f;
    const float oy = center ? -float(src.mHeight) / 2.0f : 0.0f;
    const float half = center ? 0.0f : 0.5f;
    ForEachPiecePart(*this, src, [&](float dx, float dy, float w, float h, IDirectDrawSurface7* texture, float uLeft,
                                     float vTop, float uRight, float vBottom) {
        const float fx = ox + dx;
        const float fy = oy + dy;
        // Corners go through the matrix before the screen offset x, y is added, so the matrix acts
        // about the source's corner or, with center, its middle.
        Vector2 q[4] = {m * Vector2(fx, fy), m * Vector2(fx, fy + h), m * Vector2(fx + w, fy),
                        m * Vector2(fx + w, fy + h)};
        bool clipped = false;
        for (Vector2& corner : q) {
            corner.x += x - half;
            corner.y += y - half;
            // One corner outside the clip sends the whole part through polygon clipping; parts
            // wholly inside keep the plain strip.
            if (clip != nullptr && OutsideClip(corner, *clip)) clipped = true;
        }
        D3DTLVERTEX vertices[4] = {
            MakeVertex(q[0].x, q[0].y, color, uLeft, vTop),
            MakeVertex(q[1].x, q[1].y, color, uLeft, vBottom),
            MakeVertex(q[2].x, q[2].y, color, uRight, vTop),
            MakeVertex(q[3].x, q[3].y, color, uRight, vBottom),
        };
        D3DInterface::CheckDXResult(device->SetTexture(0, texture), "SetTexture gTexture");
        if (clipped) {
            // Strip order zigzags, so the clipper gets the corners walked around the quad: 0, 1,
            // 3, 2.
            VertexBatch around;
            around.Add(vertices[0]);
            around.Add(vertices[1]);
            around.Add(vertices[3]);
            around.Add(vertices[2]);
            DrawClippedPolygon(device, *clip, around);
            return;
        }
        D3DInterface::CheckDXResult(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 4, 0),
                                    "DrawPrimitive (Tri) 3");
    });
}

void TexturePieceGrid::DrawTriangles(IDirect3DDevice7* device, const TriangleVertex (*triangles)[3], int count,
                                     uint32_t color, float tx, float ty) const {
    // Texture coordinates come in across the whole image; times mMaxTotalU and mMaxTotalV they
    // count pieces, so u 2.5 lies halfway across the third column. A vertex colour of 0 takes the
    // call's colour.
    auto toVertex = [&](const TriangleVertex& v) {
        return MakeVertex(tx + v.x, ty + v.y, v.color != 0 ? v.color : color, v.u * mMaxTotalU, v.v * mMaxTotalV);
    };
    if (mTextures.empty()) return;
    // With both totals at most 1 the image fits the first texture, and triangles go out up to 100
    // per draw from a fixed array; a count of 0 draws nothing.
    if (mMaxTotalU <= 1.0f && mMaxTotalV <= 1.0f) {
        D3DInterface::CheckDXResult(device->SetTexture(0, mTextures[0].mTexture), "SetTexture gTexture");
        constexpr int MAX_TRIANGLES = 100;
        D3DTLVERTEX list[MAX_TRIANGLES * 3];
        int gathered = 0;
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 3; ++k) list[gathered * 3 + k] = toVertex(triangles[i][k]);
            ++gathered;
            // A full list or the last triangle sends what is gathered, and the list starts over.
            if (gathered == MAX_TRIANGLES || i == count - 1) {
                D3DInterface::CheckDXResult(
                    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, list, DWORD(3 * gathered), 0),
                    "DrawPrimitive (TriList)");
                gathered = 0;
            }
        }
        return;
    }
    const TextureDataPiece& first = mTextures[0];
    for (int i = 0; i < count; ++i) {
        D3DTLVERTEX corners[3];
        float umin = mMaxTotalU, vmin = mMaxTotalV, umax = 0.0f, vmax = 0.0f;
        for (int k = 0; k < 3; ++k) {
            corners[k] = toVertex(triangles[i][k]);
            umin = std::min(umin, corners[k].tu);
            vmin = std::min(vmin, corners[k].tv);
            umax = std::max(umax, corners[k].tu);
            vmax = std::max(vmax, corners[k].tv);
        }
        // The corners' bounding box in piece units, clamped to the grid, picks the pieces to try:
        // u from 0.3 to 1.7 gives columns 0 and 1, and a umax of exactly 2 still stops at column
        // 1.
        const int c0 = std::max(0, int(std::floor(umin)));
        const int r0 = std::max(0, int(std::floor(vmin)));
        const int c1 = std::min(mColumns, int(std::ceil(umax)));
        const int r1 = std::min(mRows, int(std::ceil(vmax)));
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c) {
                const TextureDataPiece& piece = mTextures[size_t(r) * size_t(mColumns) + size_t(c)];
                VertexBatch batch;
                for (const D3DTLVERTEX& corner : corners) {
                    D3DTLVERTEX v = corner;
                    // Shifting by the piece's column and row makes 0..1 span this piece as if it
                    // were full size.
                    v.tu -= float(c);
                    v.tv -= float(r);
                    // The last row and column have textures of other sizes than full pieces.
                    if (r == mRows - 1) v.tv *= float(first.mHeight) / float(piece.mHeight);
                    // With full pieces 256 wide and a last texture 64 wide, a local u of 0.25 (64
                    // pixels in) becomes 1.0, that texture's right edge.
                    if (c == mColumns - 1) v.tu *= float(first.mWidth) / float(piece.mWidth);
                    batch.Add(v);
                }
                // Clipping to the unit square keeps the triangle's part over this piece; two
                // vertices or fewer leave nothing to draw.
                ClipToUnitSquare(batch);
                if (batch.Size() <= 2) continue;
                D3DInterface::CheckDXResult(device->SetTexture(0, piece.mTexture), "SetTexture gTexture");
                D3DInterface::CheckDXResult(
                    device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, batch[0], DWORD(batch.Size()), 0),
                    "DrawPrimitive (Tri) 4");
            }
        }
    }
}

}  // namespace Orvo
