// TexturePieceGrid.cpp - the piece rule, layout, format choice, upload with edge padding,
// refresh and read-back of an image's texture pieces.
#include "framework/display/TexturePieceGrid.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "framework/display/D3DInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/ComRef.h"

namespace Orvo {

using namespace win32;

// Splits an image into a grid of textures within the device's limits, chooses a texel format, and
// copies pixels in both directions. LayoutPieces sizes the full pieces, the last column, the
// bottom row and the corner through ChoosePieceSize. Upload creates textures when the image's
// size, format or flags changed, then fills every piece through UploadPiece. Refresh calls Upload
// only when the image differs from what was last uploaded, and ReadBack converts texels back into
// the image's pixels. GetPieceTexCoords maps an image rectangle to one piece's texture and
// coordinates. The device limits and supported formats sit in the globals below, read by
// ChoosePieceSize and ChooseFormat.
int gMinTextureWidth = 64;
int gMinTextureHeight = 64;
int gMaxTextureWidth = 64;
int gMaxTextureHeight = 64;
// Longest side allowed as a multiple of the shorter; at 1 every piece is made square.
int gMaxTextureAspectRatio = 1;
// Bit set of PixelFormat values; ChooseFormat clears the palette bit when creating a palette
// fails, so later images stop asking for one.
int gSupportedPixelFormats = 0;
int gDisplayBitsPerPixel = 32;

namespace {

constexpr int PIECE_TABLE_SIZE = 1024;

// For a side length i, gives the piece size that covers it. c is the smallest power of two at
// least i, taken whole when it wastes at most 64 texels. Otherwise d halves from c/2 until the
// remainder i % d is under 64 or a power of two. Examples: 200 gives 256 (waste 56), 300 gives 256
// (remainder 44), 400 gives 128 after 256 leaves 144, and 384 stops at 256 since its remainder 128
// is a power of two.
std::array<int, PIECE_TABLE_SIZE> BuildPieceSizeTable() {
    std::array<int, PIECE_TABLE_SIZE> table{};
    int c = 1;
    for (int i = 0; i < PIECE_TABLE_SIZE; ++i) {
        // i grows by one, so a single doubling keeps c the smallest power of two not below i.
        if (i > c) c *= 2;
        if (c - i <= 64) {
            table[size_t(i)] = c;
            continue;
        }
        // Here c exceeds i by more than 64, so c is at least 128 and d starts at 64 or more. At d
        // = 64 every remainder is under 64, which ends the loop.
        int d = c / 2;
        while (i % d >= 64 && !IsPowerOfTwo(i % d)) d /= 2;
        table[size_t(i)] = d;
    }
    return table;
}

// The device maximum wins first. A caller asking for a power of two gets one whole power, other
// sides use the table, and negative sides read entry 0.
int ChooseSide(int side, int maxSide, bool nextPowerOfTwo) {
    if (side >= maxSide) return maxSide;
    // Sides beyond the table (a device maximum above 1024 is clamped away) take the
    // next power of two rather than reading past it.
    if (nextPowerOfTwo || side >= PIECE_TABLE_SIZE) return NextPowerOfTwo(side);
    return PieceSizeTableEntry(std::max(side, 0));
}

// A source of ARGB pixels for one image, palettized or not.
struct ImagePixels {
    const uint32_t* bits;
    const uint32_t* palette;
    const uint8_t* indices;
    int stride;

    // stride is in pixels; when indices are present the colour comes from the palette and bits is
    // not read.
    uint32_t At(int x, int y) const {
        const size_t at = size_t(y) * size_t(stride) + size_t(x);
        return indices != nullptr ? palette[indices[at]] : bits[at];
    }
};

// Keeps the top bits of each channel: 0xFF8040C0 becomes 0xF84C in A4R4G4B4 and 0x8218 in R5G6B5,
// which drops alpha. Other formats take the pixel unchanged.
uint32_t ToTexel(PixelFormat format, uint32_t c) {
    switch (format) {
        case PIXELFORMAT_A4R4G4B4:
            return ((c >> 16) & 0xF000) | ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF);
        case PIXELFORMAT_R5G6B5: return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F);
        default: return c;
    }
}

// The reverse leaves the dropped low bits zero, so 0xF84C reads back as 0xF08040C0. R5G6B5 reads
// back opaque, and palette texels are looked up in the given table.
uint32_t FromTexel(PixelFormat format, uint32_t t, const uint32_t* palette) {
    switch (format) {
        case PIXELFORMAT_A4R4G4B4:
            return ((t & 0xF000) << 16) | ((t & 0xF00) << 12) | ((t & 0xF0) << 8) | ((t & 0xF) << 4);
        case PIXELFORMAT_R5G6B5: return 0xFF000000 | ((t & 0xF800) << 8) | ((t & 0x7E0) << 5) | ((t & 0x1F) << 3);
        case PIXELFORMAT_PALETTE8: return palette[t & 0xFF];
        default: return t;
    }
}

// Byte counts 4 and 2 go through memcpy, which works at any row alignment; any other count stores
// one byte.
void StoreTexel(uint8_t* row, int x, int bytes, uint32_t texel) {
    switch (bytes) {
        case 4: std::memcpy(row + size_t(x) * 4, &texel, 4); break;
        case 2: {
            const uint16_t value = uint16_t(texel);
            std::memcpy(row + size_t(x) * 2, &value, 2);
            break;
        }
        default: row[x] = uint8_t(texel); break;
    }
}

// Mirrors StoreTexel for the same byte counts.
uint32_t LoadTexel(const uint8_t* row, int x, int bytes) {
    switch (bytes) {
        case 4: {
            uint32_t value;
            std::memcpy(&value, row + size_t(x) * 4, 4);
            return value;
        }
        case 2: {
            uint16_t value;
            std::memcpy(&value, row + size_t(x) * 2, 2);
            return value;
        }
        default: return row[x];
    }
}

// PALETTEENTRY bytes are red, green, blue and alpha: ARGB with red and blue exchanged.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00) | ((c >> 16) & 0xFF) | ((c << 16) & 0xFF0000); }

// Copies the image part starting at x, y into a pw by ph piece, clipped to the image; palette
// textures get the raw indices, others the converted colour. A true result from CheckDXResult is
// taken as failure and leaves the texture unwritten.
void UploadPiece(IDirectDrawSurface7* texture, MemoryImage* image, int x, int y, int pw, int ph,
                 PixelFormat format) {
    if (texture == nullptr) return;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    if (D3DInterface::CheckDXResult(texture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr),
                                    "Lock Texture")) {
        return;
    }
    // At the image's right or bottom edge the part is smaller than the piece, and it is empty when
    // x or y lies past the image.
    const int w = std::min(pw, image->GetWidth() - x);
    const int h = std::min(ph, image->GetHeight() - y);
    const bool padRight = w < pw;
    const bool padBottom = h < ph;
    if (w > 0 && h > 0) {
        const ImagePixels pixels{image->mPaletteIndices != nullptr ? nullptr : image->GetBits(), image->mPaletteColors,
                                 image->mPaletteIndices, image->GetWidth()};
        const int bytes = PixelFormatBytes(format);
        auto* surface = static_cast<uint8_t*>(desc.lpSurface);
        for (int row = 0; row < h; ++row) {
            uint8_t* out = surface + size_t(row) * size_t(desc.lPitch);
            for (int col = 0; col < w; ++col) {
                const size_t at = size_t(y + row) * size_t(pixels.stride) + size_t(x + col);
                const uint32_t texel = format == PIXELFORMAT_PALETTE8 ? pixels.indices[at]
                                                                      : ToTexel(format, pixels.At(x + col, y + row));
                StoreTexel(out, col, bytes, texel);
            }
            // One duplicated texel past the part keeps filtering at its edge from reaching
            // into stale padding.
            if (padRight) StoreTexel(out, w, bytes, LoadTexel(out, w - 1, bytes));
        }
        // The bottom row is copied after the right-hand padding was written, so the duplicated row
        // includes that corner texel. padBottom means h < ph, so row h exists in the piece.
        if (padBottom) {
            std::memcpy(surface + size_t(h) * size_t(desc.lPitch), surface + size_t(h - 1) * size_t(desc.lPitch),
                        size_t(desc.lPitch));
        }
    }
    D3DInterface::CheckDXResult(texture->Unlock(nullptr), "Texture Unlock");
}

}  // namespace

// Returns 1 for n of 1 or less; 100 gives 128.
int NextPowerOfTwo(int n) {
    int r = 1;
    while (r < n) r *= 2;
    return r;
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The table is built once, on the first call, and indices outside it are clamped to its ends.
int PieceSizeTableEntry(int i) {
    static const std::array<int, PIECE_TABLE_SIZE> gPieceSizeTable = BuildPieceSizeTable();
    return gPieceSizeTable[size_t(std::clamp(i, 0, PIECE_TABLE_SIZE - 1))];
}

// Turns an image side length into a piece side. Remainder requests and TEXTURE_MIN_SUBDIVISIONS
// use one power of two instead of the table. Results are raised to the device minimum, then the
// shorter side doubles until the aspect limit holds. Example with limit 2: 512 by 64 becomes 512
// by 256.
void ChoosePieceSize(int& w, int& h, bool remainder, int flags) {
    if ((flags & TEXTURE_64X64_PIECES) != 0) {
        w = h = 64;
        return;
    }
    const bool nextPowerOfTwo = remainder || (flags & TEXTURE_MIN_SUBDIVISIONS) != 0;
    w = ChooseSide(w, gMaxTextureWidth, nextPowerOfTwo);
    h = ChooseSide(h, gMaxTextureHeight, nextPowerOfTwo);
    w = std::max(w, gMinTextureWidth);
    h = std::max(h, gMinTextureHeight);
    if (h < w) {
        while (w > gMaxTextureAspectRatio * h) h *= 2;
    } else if (w < h) {
        while (h > gMaxTextureAspectRatio * w) w *= 2;
    }
}

IDirectDrawSurface7* CreateTextureSurface(IDirect3DDevice7* device, IDirectDraw7* dd, int width, int height,
                                          PixelFormat format) {
    if (D3DInterface::CheckDXResult(device->SetTexture(0, nullptr), "SetTexture NULL")) return nullptr;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
    FillDDPixelFormat(format, &desc.ddpfPixelFormat);
    IDirectDrawSurface7* texture = nullptr;
    if (dd->CreateSurface(&desc, &texture, nullptr) < 0) return nullptr;
    return texture;
}

TexturePieceGrid::~TexturePieceGrid() { ReleaseTextures(); }

void TexturePieceGrid::ReleaseTextures() {
    for (TextureDataPiece& piece : mTextures) platform::ReleaseInto(piece.mTexture);
    mTextures.clear();
    mTexMemSize = 0;
    platform::ReleaseInto(mPalette);
}

// Full pieces come from the whole image size. The last column takes its width from the leftover
// width, the bottom row its height from the leftover height, and the corner combines both. Example
// with maximum 256, minimum 64 and aspect limit 2: 300 by 100 gives full pieces of 256 by 128. The
// last column is 64 wide (44 left over, rounded up) and the corner is 64 by 128, in 2 columns and
// 1 row.
void TexturePieceGrid::LayoutPieces(MemoryImage* image) {
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    mPieceWidth = width;
    mPieceHeight = height;
    ChoosePieceSize(mPieceWidth, mPieceHeight, false, mImageFlags);

    int columnWidth = mPieceWidth, columnHeight = mPieceHeight;
    const int restWidth = width % mPieceWidth;
    if (restWidth >= 1) {
        columnWidth = restWidth;
        ChoosePieceSize(columnWidth, columnHeight, true, mImageFlags);
    }
    int rowWidth = mPieceWidth, rowHeight = mPieceHeight;
    const int restHeight = height % mPieceHeight;
    if (restHeight >= 1) {
        rowHeight = restHeight;
        ChoosePieceSize(rowWidth, rowHeight, true, mImageFlags);
    }
    int cornerWidth = columnWidth;
    int cornerHeight = rowHeight;
    ChoosePieceSize(cornerWidth, cornerHeight, true, mImageFlags);

    mColumns = (width + mPieceWidth - 1) / mPieceWidth;
    mRows = (height + mPieceHeight - 1) / mPieceHeight;
    mTextures.assign(size_t(mColumns) * size_t(mRows), TextureDataPiece{nullptr, mPieceWidth, mPieceHeight});
    for (int row = 0; row < mRows; ++row) {
        TextureDataPiece& last = mTextures[size_t(row) * size_t(mColumns) + size_t(mColumns - 1)];
        last.mWidth = columnWidth;
        last.mHeight = columnHeight;
    }
    // The bottom row is written after the last column, so the bottom-right piece takes the row
    // size until the corner size replaces it below.
    for (int column = 0; column < mColumns; ++column) {
        TextureDataPiece& last = mTextures[size_t(mRows - 1) * size_t(mColumns) + size_t(column)];
        last.mWidth = rowWidth;
        last.mHeight = rowHeight;
    }
    mTextures.back().mWidth = cornerWidth;
    mTextures.back().mHeight = cornerHeight;
    // The image's extent measured in full pieces, for example 300 / 256 = 1.17 across.
    mMaxTotalU = float(width) / float(mPieceWidth);
    mMaxTotalV = float(height) / float(mPieceHeight);
}

// Hands back a palette reference only when the result is PIXELFORMAT_PALETTE8. A supported palette
// beats R5G6B5, and R5G6B5 needs an image without alpha or transparency on a display of 16 bits or
// fewer. A4R4G4B4 replaces A8R8G8B8 on request, and it is also the fallback when A8R8G8B8 is
// unsupported.
PixelFormat TexturePieceGrid::ChooseFormat(MemoryImage* image, IDirectDraw7* dd, IDirectDrawPalette** palette) {
    *palette = nullptr;
    image->DropSoftwareTables();
    image->CommitBits();
    const int flags = image->mTextureFlags;
    PixelFormat format = PIXELFORMAT_A8R8G8B8;
    if (!image->mHasAlpha && !image->mHasTrans && (gSupportedPixelFormats & PIXELFORMAT_R5G6B5) != 0 &&
        (flags & TEXTURE_PREFER_A8R8G8B8) == 0 && gDisplayBitsPerPixel <= 16) {
        format = PIXELFORMAT_R5G6B5;
    }
    if (image->mPaletteIndices != nullptr && image->mPaletteColors != nullptr &&
        (gSupportedPixelFormats & PIXELFORMAT_PALETTE8) != 0) {
        // The image's palette is read as 256 colours and put into entry byte order.
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = SwapRedBlue(image->mPaletteColors[i]);
            std::memcpy(&entries[i], &c, 4);
        }
        if (dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, palette, nullptr) >= 0 &&
            *palette != nullptr) {
            format = PIXELFORMAT_PALETTE8;
        } else {
            *palette = nullptr;
            gSupportedPixelFormats &= ~PIXELFORMAT_PALETTE8;
        }
    }
    if ((flags & TEXTURE_PREFER_A4R4G4B4) != 0 && format == PIXELFORMAT_A8R8G8B8 &&
        (gSupportedPixelFormats & PIXELFORMAT_A4R4G4B4) != 0) {
        format = PIXELFORMAT_A4R4G4B4;
    }
    if (format == PIXELFORMAT_A8R8G8B8 && (gSupportedPixelFormats & PIXELFORMAT_A8R8G8B8) == 0) {
        format = PIXELFORMAT_A4R4G4B4;
    }
    return format;
}

void TexturePieceGrid::Upload(MemoryImage* image, IDirect3DDevice7* device, IDirectDraw7* dd) {
    // Upload takes ownership of the palette reference ChooseFormat returns.
    IDirectDrawPalette* palette = nullptr;
    const PixelFormat format = ChooseFormat(image, dd, &palette);
    // Textures are rebuilt only when size, format or flags changed or none exist; otherwise the
    // existing pieces are refilled in place.
    const bool makePieces = mWidth != image->GetWidth() || mHeight != image->GetHeight() || mPixelFormat != format ||
                            mImageFlags != image->mTextureFlags || mTextures.empty();
    if (makePieces) {
        ReleaseTextures();
        mPixelFormat = format;
        mImageFlags = image->mTextureFlags;
        LayoutPieces(image);
    }
    // A re-upload that keeps its pieces gives them the new palette and lets the old one go,
    // so a palette is never leaked nor counted twice.
    if (palette != nullptr) {
        // A palette counts as 1024 bytes, 256 entries of 4. It is added once when the grid gains a
        // palette and removed when the grid loses it.
        if (mPalette == nullptr) mTexMemSize += 1024;
        platform::ReleaseInto(mPalette);
        mPalette = palette;
        if (!makePieces) {
            for (TextureDataPiece& piece : mTextures) {
                if (piece.mTexture != nullptr) piece.mTexture->SetPalette(mPalette);
            }
        }
    } else if (mPalette != nullptr) {
        mTexMemSize -= 1024;
        platform::ReleaseInto(mPalette);
    }
    for (int row = 0; row < mRows; ++row) {
        for (int column = 0; column < mColumns; ++column) {
            TextureDataPiece& piece = mTextures[size_t(row) * size_t(mColumns) + size_t(column)];
            if (makePieces) {
                piece.mTexture = CreateTextureSurface(device, dd, piece.mWidth, piece.mHeight, format);
                // On a failed creation the format is marked unknown so that Refresh uploads again.
                // That next upload sees a format mismatch and releases the pieces made so far.
                if (piece.mTexture == nullptr) {
                    mPixelFormat = PIXELFORMAT_UNKNOWN;
                    return;
                }
                if (mPalette != nullptr) piece.mTexture->SetPalette(mPalette);
                // Counted at the piece's full size including padding: a 256 by 128 piece in
                // A8R8G8B8 adds 131072 bytes.
                mTexMemSize += piece.mWidth * piece.mHeight * PixelFormatBytes(format);
            }
            UploadPiece(piece.mTexture, image, column * mPieceWidth, row * mPieceHeight, piece.mWidth, piece.mHeight,
                        format);
        }
    }
    // Recorded last, so Refresh skips uploads until the image's size, change count or flags move
    // again.
    mWidth = image->GetWidth();
    mHeight = image->GetHeight();
    mUploadedChangeCount = image->mChangeCount;
    mPixelFormat = format;
}

void TexturePieceGrid::Refresh(MemoryImage* image, IDirect3DDevice7* device, IDirectDraw7* dd) {
    // This also uploads after a failed creation, which left the format unknown.
    if (mPixelFormat == PIXELFORMAT_UNKNOWN || image->GetWidth() != mWidth || image->GetHeight() != mHeight ||
        image->mChangeCount != mUploadedChangeCount || image->mTextureFlags != mImageFlags) {
        Upload(image, device, dd);
    }
}

// Copies each piece's part back into the image, clipped to the image so padding texels are
// skipped. The palette is read once per piece, and if that read fails the table stays zero. A
// missing texture or a failed lock returns false, with earlier pieces already written into the
// image.
bool TexturePieceGrid::ReadBack(MemoryImage* image) {
    uint32_t* bits = image->GetBits();
    if (bits == nullptr) return false;
    const int bytes = PixelFormatBytes(mPixelFormat);
    for (int i = 0; i < mRows; ++i) {
        for (int j = 0; j < mColumns; ++j) {
            const TextureDataPiece& piece = mTextures[size_t(i) * size_t(mColumns) + size_t(j)];
            if (piece.mTexture == nullptr) return false;
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof(desc);
            if (D3DInterface::CheckDXResult(piece.mTexture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr),
                                            "Lock Texture")) {
                return false;
            }
            uint32_t palette[256] = {};
            if (mPixelFormat == PIXELFORMAT_PALETTE8 && mPalette != nullptr) {
                PALETTEENTRY entries[256];
                if (mPalette->GetEntries(0, 0, 256, entries) >= 0) {
                    for (int k = 0; k < 256; ++k) {
                        uint32_t c;
                        std::memcpy(&c, &entries[k], 4);
                        palette[k] = SwapRedBlue(c);
                    }
                }
            }
            const int x = j * mPieceWidth;
            const int y = i * mPieceHeight;
            const int w = std::min(piece.mWidth, image->GetWidth() - x);
            const int h = std::min(piece.mHeight, image->GetHeight() - y);
            const auto* surface = static_cast<const uint8_t*>(desc.lpSurface);
            for (int row = 0; row < h; ++row) {
                const uint8_t* in = surface + size_t(row) * size_t(desc.lPitch);
                uint32_t* out = bits + size_t(y + row) * size_t(image->GetWidth()) + size_t(x);
                for (int col = 0; col < w; ++col) out[col] = FromTexel(mPixelFormat, LoadTexel(in, col, bytes), palette);
            }
            D3DInterface::CheckDXResult(piece.mTexture->Unlock(nullptr), "Texture Unlock");
        }
    }
    return true;
}

// x, y and the in/out w, h are image coordinates. The rectangle is cut at the end of the piece
// holding x, y, and the UVs are fractions of that piece's full texture size. Example with pieces
// 256 wide and a last column 64 wide: x = 260, w = 100 picks column 1 with ox = 4 and ex = 64, so
// w becomes 60 and u runs from 0.0625 to 1.
IDirectDrawSurface7* TexturePieceGrid::GetPieceTexCoords(int x, int y, int& w, int& h, float& uLeft, float& vTop,
                                                         float& uRight, float& vBottom) const {
    const TextureDataPiece& piece = mTextures[size_t(x / mPieceWidth + (y / mPieceHeight) * mColumns)];
    const int ox = x % mPieceWidth;
    const int oy = y % mPieceHeight;
    const int ex = std::min(ox + w, piece.mWidth);
    const int ey = std::min(oy + h, piece.mHeight);
    w = ex - ox;
    h = ey - oy;
    uLeft = float(ox) / float(piece.mWidth);
    vTop = float(oy) / float(piece.mHeight);
    uRight = float(ex) / float(piece.mWidth);
    vBottom = float(ey) / float(piece.mHeight);
    return piece.mTexture;
}

}  // namespace Orvo
