// MemoryImageMatrix.cpp - matrix-transformed images and textured triangle lists of
// MemoryImage: both become vertices for the software triangle rasterizer, which draws
// only with the draw functions an application has registered.
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/graphics/SWTriStrip.h"
#include "framework/swtri/SWTri.h"

namespace Orvo {

namespace {

// Images whose alpha flags were forced to "wholly opaque" are drawn as opaque pixels.
int OwnPixelFormat(const MemoryImage& image) {
    // Only an image whose flags were forced and report neither alpha nor transparency is written
    // as 888; any other image, forced or not, gets 8888.
    return image.mAlphaFlagsForced && !image.mHasAlpha && !image.mHasTrans ? SWTRI_FORMAT_888 : SWTRI_FORMAT_8888;
}

}  // namespace

// Draws into this image's own pixels through BlitMatrixTo, with a pitch of four bytes per 32-bit
// pixel, then reports the change through BitsChanged.
void MemoryImage::BlitMatrix(Image* source, float x, float y, const OrvoMatrix3& matrix, const Rect& clip,
                             const Color& color, int drawMode, const Rect& srcRect, bool blend) {
    source->mDrawn = true;
    uint32_t* pixels = GetBits();
    if (pixels == nullptr) return;
    // The caller's clip is cut to this image: on a 32x32 image, clip (-10, -10, 50, 50) becomes
    // (0, 0, 32, 32).
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    BlitMatrixTo(source, x, y, matrix, destClip, color, drawMode, srcRect, pixels, mWidth * 4, OwnPixelFormat(*this),
                 blend);
    BitsChanged();
}

void MemoryImage::BlitMatrixTo(Image* source, float x, float y, const OrvoMatrix3& matrix, const Rect& clip,
                               const Color& color, int drawMode, const Rect& srcRect, uint32_t* pixels, int pitch,
                               int pixelFormat, bool blend) {
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    // A source that is not a memory image, or a source rectangle not inside it, draws nothing.
    if (src == nullptr || !SourceRectInside(srcRect, src->mWidth, src->mHeight)) return;
    // Corners sit at plus and minus half the rectangle's size, so the matrix turns and scales
    // about the rectangle's centre.
    const float hw = srcRect.mWidth / 2.0f;
    const float hh = srcRect.mHeight / 2.0f;
    const float width = float(src->mWidth);
    const float height = float(src->mHeight);
    // Texture coordinates are fractions of the whole source: x 16 and width 16 in a 64-wide source
    // give u from 0.25 to 0.5.
    const float uLeft = srcRect.mX / width;
    const float uRight = (srcRect.mX + srcRect.mWidth) / width;
    const float vTop = srcRect.mY / height;
    const float vBottom = (srcRect.mY + srcRect.mHeight) / height;
    // In strip order the corners make two triangles that share the diagonal; the vertex colours
    // are white and the vertex-colour flag is off.
    TriangleVertex strip[4] = {
        TriangleVertex(-hw, -hh, uLeft, vTop, 0xFFFFFFFF),
        TriangleVertex(hw, -hh, uRight, vTop, 0xFFFFFFFF),
        TriangleVertex(-hw, hh, uLeft, vBottom, 0xFFFFFFFF),
        TriangleVertex(hw, hh, uRight, vBottom, 0xFFFFFFFF),
    };
    for (TriangleVertex& v : strip) {
        const Vector3 p = matrix * Vector3(v.x, v.y, 1.0f);
        // (x, y) is where the rectangle's centre lands, less half a pixel: with an identity
        // matrix, x 10 and width 8 put the corners at 5.5 and 13.5.
        v.x = p.x + x - 0.5f;
        v.y = p.y + y - 0.5f;
    }
    SWTri_DrawTriStrip(strip, 4, src, color, drawMode, clip, pixels, pitch, pixelFormat, blend, false);
}

void MemoryImage::BlitTriangles(Image* texture, const TriangleVertex triangles[][3], int count, const Rect& clip,
                                const Color& color, int drawMode, float tx, float ty, bool blend) {
    if (texture != nullptr) texture->mDrawn = true;
    uint32_t* pixels = GetBits();
    if (pixels == nullptr) return;
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    BlitTrianglesTo(texture, triangles, count, destClip, color, drawMode, pixels, mWidth * 4, OwnPixelFormat(*this),
                    tx, ty, blend);
    BitsChanged();
}

void MemoryImage::BlitTrianglesTo(Image* texture, const TriangleVertex triangles[][3], int count, const Rect& clip,
                                  const Color& color, int drawMode, uint32_t* pixels, int pitch, int pixelFormat,
                                  float tx, float ty, bool blend) {
    // A texture that is not a memory image is drawn as none: the triangles untextured.
    MemoryImage* tex = dynamic_cast<MemoryImage*>(texture);
    // Each triangle is drawn on its own as a three-vertex strip from a moved copy, so the caller's
    // array is left unchanged.
    for (int k = 0; k < count; ++k) {
        TriangleVertex moved[3];
        bool vertexColors = false;
        for (int corner = 0; corner < 3; ++corner) {
            moved[corner] = triangles[k][corner];
            moved[corner].x += tx;
            moved[corner].y += ty;
            // Vertex colours are used for this triangle only when some corner has a nonzero
            // colour.
            vertexColors = vertexColors || moved[corner].color != 0;
        }
        SWTri_DrawTriStrip(moved, 3, tex, color, drawMode, clip, pixels, pitch, pixelFormat, blend, vertexColors);
    }
}

}  // namespace Orvo
