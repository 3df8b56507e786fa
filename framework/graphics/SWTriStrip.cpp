// SWTriStrip.cpp - the strip entry for memory images: walks a triangle strip, clips each
// triangle, converts the clipped polygon to fixed point and dispatches every triangle of its fan.
#include "framework/graphics/SWTriStrip.h"

#include <cmath>
#include <limits>

#include "framework/graphics/MemoryImage.h"
#include "framework/swtri/SWTri.h"

namespace Orvo {

namespace {

// 16.16 value of a float, truncated toward zero; values beyond the 32-bit range (far
// outside any texture or destination) saturate instead of wrapping.
int32_t Fixed(double value) {
    if (std::isnan(value)) return 0;
    const double scaled = std::trunc(value * 65536.0);
    if (scaled >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

bool Finite(const TriangleVertex& v, bool textured) {
    return std::isfinite(v.x) && std::isfinite(v.y) && (!textured || (std::isfinite(v.u) && std::isfinite(v.v)));
}

int WidthShift(int width) {
    int shift = 16;
    for (unsigned rest = unsigned(width) >> 1; rest != 0; rest >>= 1) --shift;
    return shift;
}

struct StripJob {
    bool textured, blend, vertexColor, modulate, linearFilter;
    MemoryImage* texture;
    SWTri_TextureInfo textureInfo;
    SWTri_ColorInfo colorInfo;
    uint32_t* pixels;
    int pitch;
    int pixelFormat;
    float left, right, top, bottom;
    int32_t fixedLeft, fixedRight, fixedTop, fixedBottom;
};

// The clipper's rounding may leave a cut vertex a hair beyond its edge; pulling it onto
// the bound keeps every span of the fan inside the clip rectangle.
int32_t Within(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

SWTri_Vertex Convert(const TriangleVertex& in, StripJob& job) {
    SWTri_Vertex out{};
    out.x = Within(Fixed(in.x), job.fixedLeft, job.fixedRight);
    out.y = Within(Fixed(in.y), job.fixedTop, job.fixedBottom);
    if (job.textured) {
        out.u = Fixed(float(job.texture->mWidth) * in.u);
        out.v = Fixed(float(job.texture->mHeight) * in.v);
    }
    if (job.vertexColor) {
        out.a = int32_t(((in.color >> 24) & 0xFF) << 16);
        out.r = int32_t(((in.color >> 16) & 0xFF) << 16);
        out.g = int32_t(((in.color >> 8) & 0xFF) << 16);
        out.b = int32_t((in.color & 0xFF) << 16);
    }
    return out;
}

void FillTextureInfo(StripJob& job) {
    MemoryImage* tex = job.texture;
    job.textureInfo.texels = tex->GetBits();
    job.textureInfo.width = tex->mWidth;
    job.textureInfo.height = tex->mHeight;
    job.textureInfo.texelCount = tex->mWidth * tex->mHeight;
    job.textureInfo.maxU = int32_t(uint32_t(tex->mWidth - 1) << 16);
    job.textureInfo.maxV = int32_t(uint32_t(tex->mHeight - 1) << 16);
    job.textureInfo.widthShift = WidthShift(tex->mWidth);
}

void DrawOne(StripJob& job, const SWTri_Vertex* records) {
    SWTri_DrawTriangle(job.textured, job.blend, job.vertexColor, job.modulate, records, job.pixels, job.pitch,
                       &job.textureInfo, &job.colorInfo, job.pixelFormat, job.linearFilter);
}

void DrawClipped(StripJob& job, TriangleVertex* a, TriangleVertex* b, TriangleVertex* c) {
    // Vertices that are not finite numbers have no place on the destination: skipped.
    if (!Finite(*a, job.textured) || !Finite(*b, job.textured) || !Finite(*c, job.textured)) return;
    TriangleVertex* triangle[3] = {a, b, c};
    TriangleVertex* polygon[SWTRI_MAX_CLIP_VERTICES];
    const int n = SWTri_ClipTriangle(polygon, triangle, job.left, job.right, job.top, job.bottom);
    if (n < 3) return;
    SWTri_Vertex records[SWTRI_MAX_CLIP_VERTICES];
    for (int k = 0; k < n; ++k) records[k] = Convert(*polygon[k], job);
    if (job.textured) {
        FillTextureInfo(job);
        if (job.textureInfo.texels == nullptr) return;  // a texture whose pixels cannot be read
    }
    // A fan around record 0: (0, 1, 2), (0, 2, 3), ...
    SWTri_Vertex fan[3] = {records[0], records[1], records[2]};
    DrawOne(job, fan);
    for (int m = 2; m <= n - 2; ++m) {
        fan[1] = records[m];
        fan[2] = records[m + 1];
        DrawOne(job, fan);
    }
}

}  // namespace

int SWTri_DrawTriStrip(const TriangleVertex* vertices, int count, MemoryImage* texture, const Color& color, int,
                       const Rect& clip, uint32_t* pixels, int pitch, int pixelFormat, bool linearFilter,
                       bool vertexColors) {
    StripJob job{};
    // Right and bottom are the clip rectangle's last column and row themselves, and the scan
    // leaves a span's right end and a triangle's bottom row out: that column and row are
    // never written, and a rectangle one pixel wide or high draws nothing.
    job.left = float(clip.mX);
    job.top = float(clip.mY);
    job.right = float(double(clip.mX) + clip.mWidth - 1);
    job.bottom = float(double(clip.mY) + clip.mHeight - 1);
    job.fixedLeft = Fixed(job.left);
    job.fixedRight = Fixed(job.right);
    job.fixedTop = Fixed(job.top);
    job.fixedBottom = Fixed(job.bottom);
    job.colorInfo = SWTri_ColorInfo{color.mAlpha, color.mRed, color.mGreen, color.mBlue};
    job.modulate = color != Color::White;
    job.texture = texture;
    job.textured = texture != nullptr;
    if (texture != nullptr) texture->CommitBits();
    job.blend = job.textured && (texture->mHasAlpha || texture->mHasTrans || linearFilter);
    job.vertexColor = vertexColors;
    job.linearFilter = linearFilter;
    job.pixels = pixels;
    job.pitch = pitch;
    job.pixelFormat = pixelFormat;

    int k = 0;
    for (; k + 3 <= count; ++k) {
        // The clipper takes writable pointers but only reads the caller's own vertices.
        TriangleVertex* v0 = const_cast<TriangleVertex*>(&vertices[k]);
        TriangleVertex* v1 = const_cast<TriangleVertex*>(&vertices[k + 1]);
        TriangleVertex* v2 = const_cast<TriangleVertex*>(&vertices[k + 2]);
        if (k % 2 == 0) {
            DrawClipped(job, v0, v1, v2);
        } else {
            DrawClipped(job, v0, v2, v1);
        }
    }
    return k + 3;
}

}  // namespace Orvo
