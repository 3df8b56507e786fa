// D3DTestImage.cpp - the self-test's pictures: fills, stripes, upload into a texture,
// drawing as screen quads and the colour checks of the read-back.
#include "framework/display/D3DTestImage.h"

#include <algorithm>
#include <cstring>

#include "framework/display/D3DTester.h"

namespace Orvo {

using namespace win32;

namespace {

constexpr int TEXTURE_SIDE = 64;
constexpr int WRONG_DISTANCE = 768;  // up to 16 levels off in every channel still passes

}  // namespace

D3DTestImage::D3DTestImage(int width, int height) { Resize(width, height); }

D3DTestImage::~D3DTestImage() { Clear(); }

D3DTestImage::D3DTestImage(const D3DTestImage& other) { *this = other; }

D3DTestImage& D3DTestImage::operator=(const D3DTestImage& other) {
    // The self-check is required because Resize frees this image's buffer first, which would
    // destroy the source before it is copied.
    if (this == &other) return *this;
    Resize(other.mWidth, other.mHeight);
    // An empty source leaves mBits null after Resize, so nothing is copied and both images are 0 x
    // 0.
    if (mBits != nullptr) std::memcpy(mBits, other.mBits, size_t(mWidth) * size_t(mHeight) * 4);
    return *this;
}

bool D3DTestImage::operator==(const D3DTestImage& other) const {
    if (mWidth != other.mWidth || mHeight != other.mHeight) return false;
    // Two empty images compare equal; with equal nonzero sizes both buffers exist, and all bytes
    // are compared, alpha included.
    return mBits == nullptr || std::memcmp(mBits, other.mBits, size_t(mWidth) * size_t(mHeight) * 4) == 0;
}

// Old pixels are always discarded and the new buffer is left uninitialised; a side below 1 leaves
// an empty 0 x 0 image.
void D3DTestImage::Resize(int width, int height) {
    Clear();
    if (width < 1 || height < 1) return;
    mBits = new uint32_t[size_t(width) * size_t(height)];
    mWidth = width;
    mHeight = height;
}

void D3DTestImage::Clear() {
    delete[] mBits;
    mBits = nullptr;
    mWidth = mHeight = 0;
}

void D3DTestImage::FillRect(int x, int y, int width, int height, uint32_t color) {
    // No clipping is done: each row writes `width` pixels from column x straight into the buffer.
    for (int row = y; row < y + height; ++row) {
        std::fill(mBits + size_t(row) * size_t(mWidth) + size_t(x), mBits + size_t(row) * size_t(mWidth) + size_t(x + width),
                  color);
    }
}

void D3DTestImage::FillStripes() {
    for (int row = 0; row < mHeight; ++row) {
        for (int x = 0; x < mWidth; ++x) mBits[size_t(row) * size_t(mWidth) + size_t(x)] = x % 2 == 0 ? 0xFF000000 : 0xFFFFFFFF;
    }
}

template <typename Convert>
void D3DTestImage::CopyToTexture(IDirectDrawSurface7* texture, int x, int y, int width, int height, int bytes,
                                 Convert convert) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    D3DTester::CheckDXError(texture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), "Lock Texture");
    // A piece may reach past the image edge: for a 100-wide image, a 64-wide piece at x = 64 clips
    // to 36 columns.
    const int clippedWidth = std::min(width, mWidth - x);
    const int clippedHeight = std::min(height, mHeight - y);
    auto* surface = static_cast<uint8_t*>(desc.lpSurface);
    // When clipped, the whole locked surface is zeroed first, so the texels beyond the image read
    // as 0.
    if (clippedWidth != width || clippedHeight != height) {
        std::memset(surface, 0, size_t(desc.lPitch) * size_t(desc.dwHeight));
    }
    // The width guard stops any copy when the piece starts at or past the right edge, leaving only
    // the cleared surface.
    for (int row = 0; row < clippedHeight && clippedWidth > 0; ++row) {
        const uint32_t* in = mBits + size_t(y + row) * size_t(mWidth) + size_t(x);
        // Rows advance by the surface pitch, which can be wider than width times bytes.
        uint8_t* out = surface + size_t(row) * size_t(desc.lPitch);
        for (int col = 0; col < clippedWidth; ++col) {
            const uint32_t texel = convert(in[col]);
            // Only the first `bytes` bytes of the converted value are stored, which on this
            // little-endian platform are its low bits.
            std::memcpy(out + size_t(col) * size_t(bytes), &texel, size_t(bytes));
        }
    }
    D3DTester::CheckDXError(texture->Unlock(nullptr), "Texture Unlock");
}

void D3DTestImage::CopyToTexture32(IDirectDrawSurface7* texture, int x, int y, int width, int height) {
    CopyToTexture(texture, x, y, width, height, 4, [](uint32_t c) { return c; });
}

void D3DTestImage::CopyToTexture16(IDirectDrawSurface7* texture, int x, int y, int width, int height) {
    CopyToTexture(texture, x, y, width, height, 2, [](uint32_t c) {
        // Each 8-bit channel keeps its top 4 bits: 0xFF804020 packs to 0xF842.
        return ((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F);
    });
}

void D3DTestImage::DrawPiece(IDirect3DDevice7* device, IDirectDrawSurface7* texture, float x, float y, int srcX,
                             int srcY, int width, int height, uint32_t color) {
    // The quad's texture coordinates cover only the piece's share of the 64-texel texture; a full
    // 64-wide piece gives u = 1.
    const float u = float(width) / float(TEXTURE_SIDE);
    const float v = float(height) / float(TEXTURE_SIDE);
    // The upload format must match the one the texture surfaces were made with, which CreateScene
    // fixes through this global.
    if (gTestTexturesA8R8G8B8) {
        CopyToTexture32(texture, srcX, srcY, width, height);
    } else {
        CopyToTexture16(texture, srcX, srcY, width, height);
    }
    // The half-pixel shift lines texel centres up with pixel centres for pretransformed vertices.
    x -= 0.5f;
    y -= 0.5f;
    const float w = float(width);
    const float h = float(height);
    // Strip order is top-left, bottom-left, top-right, bottom-right, giving two triangles; each
    // vertex has rhw 1, the diffuse colour and no specular.
    D3DTLVERTEX vertices[4] = {
        {x, y, 0, 1, color, 0, 0, 0},
        {x, y + h, 0, 1, color, 0, 0, v},
        {x + w, y, 0, 1, color, 0, u, 0},
        {x + w, y + h, 0, 1, color, 0, u, v},
    };
    // The one texture surface is reused for every piece: each piece is uploaded, drawn and unbound
    // before the next overwrites it.
    D3DTester::CheckDXError(device->SetTexture(0, texture), "SetTexture theTexture");
    D3DTester::CheckDXError(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 4, D3DDP_WAIT),
                            "DrawPrimitive");
    D3DTester::CheckDXError(device->SetTexture(0, nullptr), "SetTexture NULL");
}

void D3DTestImage::Draw(IDirect3DDevice7* device, IDirectDrawSurface7* texture, float x, float y, uint32_t color) {
    // The image is tiled in 64 x 64 pieces: a 100 x 100 image draws four, and the right and bottom
    // ones carry 36 real texels plus zeroed padding.
    for (int y0 = 0; y0 < mHeight; y0 += TEXTURE_SIDE) {
        for (int x0 = 0; x0 < mWidth; x0 += TEXTURE_SIDE) {
            DrawPiece(device, texture, x + float(x0), y + float(y0), x0, y0, TEXTURE_SIDE, TEXTURE_SIDE, color);
        }
    }
}

bool D3DTestImage::CheckColor(uint32_t color, int& count, int width, int height) const {
    // The image must be non-empty, since mBits[0] is read, and the area must fit inside it; the
    // count ignores alpha, but uniformity compares all 32 bits.
    count = 0;
    bool uniform = true;
    const uint32_t first = mBits[0];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = mBits[size_t(y) * size_t(mWidth) + size_t(x)];
            if (ColorDistance(pixel, color) > WRONG_DISTANCE) ++count;
            if (pixel != first) uniform = false;
        }
    }
    return uniform;
}

int D3DTestImage::CountStripeErrors(int width, int height, int x, int y) const {
    int errors = 0;
    for (int row = y; row < y + height; ++row) {
        for (int j = 0; j < width; ++j) {
            // Parity is counted from the area's left edge x, not from absolute columns; the
            // expected colours carry no alpha, which ColorDistance ignores anyway.
            const uint32_t want = j % 2 == 0 ? 0x000000 : 0xFFFFFF;
            if (ColorDistance(mBits[size_t(row) * size_t(mWidth) + size_t(x + j)], want) > WRONG_DISTANCE) ++errors;
        }
    }
    return errors;
}

int ColorDistance(uint32_t a, uint32_t b) {
    // For 0x808080 against 0x909090 each channel is 16 off, giving 3 × 256 = 768, which is exactly
    // WRONG_DISTANCE and still passes.
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

}  // namespace Orvo
