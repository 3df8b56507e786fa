// TexturePieceGridTest.cpp - the piece size rule and layouts, the format choice, upload
// with edge padding and read-back through real memory textures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "D3DTestHost.h"
#include "FakeD3DDevice.h"
#include "framework/display/TexturePieceGrid.h"
#include "framework/graphics/MemoryImage.h"

namespace {

using namespace displaytest;
using namespace Orvo;

// Each entry is a power of two, but not always the next one up. For example, 129 maps to 128, 400
// to 128 and 600 to 64, while 1000 maps to 1024.
TEST(TexturePieceGridTest, PieceSizeTableKeepsPaddingSmall) {
    struct Case {
        int side, want;
    } cases[] = {{0, 1},     {1, 1},     {3, 4},     {63, 64},   {65, 128}, {129, 128},
                 {192, 256}, {300, 256}, {400, 128}, {600, 64},  {800, 256}, {1000, 1024}};
    for (const Case& c : cases) EXPECT_EQ(PieceSizeTableEntry(c.side), c.want) << c.side;
    // Zero rounds up to 1, yet zero is not a power of two.
    EXPECT_EQ(NextPowerOfTwo(0), 1);
    EXPECT_EQ(NextPowerOfTwo(65), 128);
    EXPECT_FALSE(IsPowerOfTwo(0));
    EXPECT_TRUE(IsPowerOfTwo(64));
    EXPECT_FALSE(IsPowerOfTwo(96));
}

// Expected outcome of laying out one image. It gives the grid shape, the piece size, the sizes of
// the last piece in the first row, of the first piece in the last row and of the last piece, and
// the largest texture coordinates.
struct LayoutCase {
    const char* what;
    int width, height, flags;
    int maxSide, aspect;
    int columns, rows;
    int pieceW, pieceH, lastColW, lastColH, lastRowW, lastRowH, cornerW, cornerH;
    // The maximum U is the image width over the piece width, and V is the height over the piece
    // height. For example, 300 / 256 = 1.171875 and 200 / 256 = 0.78125.
    float maxU, maxV;
};

TEST(TexturePieceGridTest, LaysImagesOutInPieces) {
    // Worked case 800x600: the table gives 256 x 64 pieces. 800 needs 4 columns (3 x 256 = 768,
    // leaving 32) and 600 needs 10 rows (9 x 64 = 576, leaving 24, padded to 32), so the corner is
    // 32 x 32.
    const LayoutCase cases[] = {
        {"100x100", 100, 100, 0, 1024, 65536, 1, 1, 128, 128, 128, 128, 128, 128, 128, 128, 0.78125f, 0.78125f},
        {"64x64 one piece", 64, 64, 0, 1024, 65536, 1, 1, 64, 64, 64, 64, 64, 64, 64, 64, 1.0f, 1.0f},
        {"300x200", 300, 200, 0, 1024, 65536, 2, 1, 256, 256, 64, 256, 64, 256, 64, 256, 1.171875f, 0.78125f},
        {"800x600", 800, 600, 0, 1024, 65536, 4, 10, 256, 64, 32, 64, 256, 32, 32, 32, 3.125f, 9.375f},
        {"800x600 min subdivisions", 800, 600, TEXTURE_MIN_SUBDIVISIONS, 1024, 65536, 1, 1, 1024, 1024, 1024, 1024,
         1024, 1024, 1024, 1024, 0.78125f, 0.5859375f},
        {"800x600 64x64 pieces", 800, 600, TEXTURE_64X64_PIECES, 1024, 65536, 13, 10, 64, 64, 64, 64, 64, 64, 64,
         64, 12.5f, 9.375f},
        {"300x200 aspect 1 max 256", 300, 200, 0, 256, 1, 2, 1, 256, 256, 256, 256, 256, 256, 256, 256, 1.171875f,
         0.78125f},
    };
    for (const LayoutCase& c : cases) {
        RoomyLimits limits;
        // Both side limits take the case's maxSide, so the last case caps pieces at 256 x 256.
        RoomyLimits::Set(1, 1, c.maxSide, c.maxSide, c.aspect, 0);
        MemoryImage image(nullptr);
        image.Create(c.width, c.height);
        TexturePieceGrid grid;
        // Layout flags are set on the grid here, while format choice reads them from the image's
        // mTextureFlags.
        grid.mImageFlags = c.flags;
        grid.LayoutPieces(&image);
        ASSERT_EQ(grid.mColumns, c.columns) << c.what;
        ASSERT_EQ(grid.mRows, c.rows) << c.what;
        EXPECT_EQ(grid.mPieceWidth, c.pieceW) << c.what;
        EXPECT_EQ(grid.mPieceHeight, c.pieceH) << c.what;
        // Pieces are stored row by row. The last piece of the first row is at columns - 1, the
        // first piece of the last row is at (rows - 1) * columns, and the last element is the
        // corner.
        const TextureDataPiece& lastColumn = grid.mTextures[size_t(c.columns - 1)];
        const TextureDataPiece& lastRow = grid.mTextures[size_t((c.rows - 1) * c.columns)];
        const TextureDataPiece& corner = grid.mTextures.back();
        // With one column, lastColumn is the corner itself, so it is checked only through the
        // corner.
        if (c.columns > 1) {
            EXPECT_EQ(lastColumn.mWidth, c.lastColW) << c.what;
            EXPECT_EQ(lastColumn.mHeight, c.lastColH) << c.what;
        }
        if (c.rows > 1) {
            EXPECT_EQ(lastRow.mWidth, c.lastRowW) << c.what;
            EXPECT_EQ(lastRow.mHeight, c.lastRowH) << c.what;
        }
        EXPECT_EQ(corner.mWidth, c.cornerW) << c.what;
        EXPECT_EQ(corner.mHeight, c.cornerH) << c.what;
        if (c.columns > 1 && c.rows > 1) {
            EXPECT_EQ(grid.mTextures[0].mWidth, c.pieceW) << c.what;
            EXPECT_EQ(grid.mTextures[0].mHeight, c.pieceH) << c.what;
        }
        EXPECT_FLOAT_EQ(grid.mMaxTotalU, c.maxU) << c.what;
        EXPECT_FLOAT_EQ(grid.mMaxTotalV, c.maxV) << c.what;
    }
}

// A device, a DirectDraw object making real memory textures, and an image to texture.
struct TextureRig {
    // Members are built in declaration order, so the device exists before direct3D takes its
    // address, and direct3D exists before dd.
    FakeD3DDevice device;
    FakeDirect3D direct3D{&device};
    FakeDirectDraw7 dd{&direct3D};
};

// BitsChanged follows the raw writes so the image records the new contents.
void FillImage(MemoryImage& image, uint32_t argb) {
    uint32_t* bits = image.GetBits();
    for (size_t i = 0; i < image.PixelCount(); ++i) bits[i] = argb;
    image.BitsChanged();
}

// An image with only opaque pixels on a 16-bit display gets R5G6B5. Any translucent pixel needs an
// alpha format. A preference flag is honoured only when the device's format mask allows it, and
// otherwise the choice falls back.
TEST(TexturePieceGridTest, ChoosesTheFormatFromTransparencyFlagsAndDevice) {
    struct Case {
        const char* what;
        uint32_t pixel;
        int flags;
        int supported;
        int displayBits;
        PixelFormat want;
    } cases[] = {
        {"opaque on a 16-bit display", 0xFF102030, 0, 7, 16, PIXELFORMAT_R5G6B5},
        {"opaque on a 32-bit display", 0xFF102030, 0, 7, 32, PIXELFORMAT_A8R8G8B8},
        {"opaque prefers 8888", 0xFF102030, TEXTURE_PREFER_A8R8G8B8, 7, 16, PIXELFORMAT_A8R8G8B8},
        {"transparent", 0x00102030, 0, 7, 16, PIXELFORMAT_A8R8G8B8},
        {"transparent prefers 4444", 0x00102030, TEXTURE_PREFER_A4R4G4B4, 7, 32, PIXELFORMAT_A4R4G4B4},
        {"prefers 4444 without it", 0x00102030, TEXTURE_PREFER_A4R4G4B4, 5, 32, PIXELFORMAT_A8R8G8B8},
        {"no 8888 on the device", 0x80102030, 0, 6, 32, PIXELFORMAT_A4R4G4B4},
        {"opaque without 565", 0xFF102030, 0, 3, 16, PIXELFORMAT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        // The case's format mask becomes the supported set for this iteration only.
        RoomyLimits limits(c.supported);
        TextureRig rig;
        MemoryImage image(nullptr);
        image.Create(8, 8);
        FillImage(image, c.pixel);
        image.mTextureFlags = c.flags;
        TexturePieceGrid grid;
        IDirectDrawPalette* palette = nullptr;
        // Display depth is global state, so it is set just for the call and restored to 32 before
        // the next case.
        gDisplayBitsPerPixel = c.displayBits;
        EXPECT_EQ(grid.ChooseFormat(&image, &rig.dd, &palette), c.want) << c.what;
        gDisplayBitsPerPixel = 32;
        // No case here yields a palette, so the out-parameter stays null.
        EXPECT_EQ(palette, nullptr);
    }
}

// The image is palettized and PALETTE8 is allowed, so Upload asks DirectDraw for a palette.
TEST(TexturePieceGridTest, PaletteThatCannotBeMadeIsDroppedForGood) {
    RoomyLimits limits(PIXELFORMAT_A8R8G8B8 | PIXELFORMAT_PALETTE8);
    TextureRig rig;
    MemoryImage image(nullptr);
    image.Create(4, 4);
    FillImage(image, 0xFF336699);
    ASSERT_TRUE(image.Palettize());
    ASSERT_NE(image.mPaletteIndices, nullptr);
    TexturePieceGrid grid;
    // The asserts require exactly one palette request, a fall back to A8R8G8B8, and PALETTE8
    // cleared from the global supported set so later uploads skip it.
    grid.Upload(&image, &rig.device, &rig.dd);
    EXPECT_EQ(rig.dd.palettesAsked, 1);
    EXPECT_EQ(grid.mPixelFormat, PIXELFORMAT_A8R8G8B8);
    EXPECT_EQ(gSupportedPixelFormats & PIXELFORMAT_PALETTE8, 0);
}

// Reads texel (x, y) of a piece's texture.
uint32_t Texel(IDirectDrawSurface7* texture, int x, int y) {
    // Locks read-only and derives bytes per texel from the bit count. It copies that many bytes
    // from row y, using the pitch, into the low bytes of value, so 16-bit texels leave the upper
    // half zero.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(texture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    uint32_t value = 0;
    std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, size_t(bytes));
    texture->Unlock(nullptr);
    return value;
}

// Width 3 becomes a 4-texel piece, with column 3 as padding, and height 2 stays 2.
TEST(TexturePieceGridTest, UploadsConvertsAndPadsOneTexelPastThePart) {
    RoomyLimits limits;
    TextureRig rig;
    MemoryImage image(nullptr);
    image.Create(3, 2);
    uint32_t* bits = image.GetBits();
    // Every pixel has alpha 0x80, so the image is translucent and the A4R4G4B4 preference takes
    // effect.
    const uint32_t pixels[6] = {0x80FF0000, 0x8000FF00, 0x800000FF, 0x80123456, 0x80ABCDEF, 0x80F0F0F0};
    std::memcpy(bits, pixels, sizeof(pixels));
    image.BitsChanged();
    image.mTextureFlags = TEXTURE_PREFER_A4R4G4B4;
    TexturePieceGrid grid;
    grid.Upload(&image, &rig.device, &rig.dd);
    ASSERT_EQ(grid.mPixelFormat, PIXELFORMAT_A4R4G4B4);
    ASSERT_EQ(grid.mTextures.size(), 1u);
    IDirectDrawSurface7* texture = grid.mTextures[0].mTexture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(grid.mTextures[0].mWidth, 4);
    EXPECT_EQ(grid.mTextures[0].mHeight, 2);
    struct Case {
        int x, y;
        uint32_t want;
    } cases[] = {
        {0, 0, 0x8F00}, {1, 0, 0x80F0}, {2, 0, 0x800F},
        {3, 0, 0x800F},  // the padding column repeats the last texel
        {0, 1, 0x8135}, {1, 1, 0x8ACE}, {2, 1, 0x8FFF}, {3, 1, 0x8FFF},
    };
    for (const Case& c : cases) EXPECT_EQ(Texel(texture, c.x, c.y), c.want) << c.x << "," << c.y;
    // 4 x 2 texels at two bytes each gives 16 bytes.
    EXPECT_EQ(grid.mTexMemSize, 4 * 2 * 2);
    // Upload records which image change it reflects.
    EXPECT_EQ(grid.mUploadedChangeCount, image.mChangeCount);

    // Read back: each nibble comes back at the top of its byte.
    std::memset(bits, 0, sizeof(pixels));
    // Each nibble n returns as n << 4. For example, 0x8135 reads back as 0x80103050, so the low
    // bits of every original channel are lost.
    ASSERT_TRUE(grid.ReadBack(&image));
    const uint32_t back[6] = {0x80F00000, 0x8000F000, 0x800000F0, 0x80103050, 0x80A0C0E0, 0x80F0F0F0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.GetBits()[i], back[i]) << i;
}

// Height 3 becomes a 4-row piece, and row 3 copies row 2.
TEST(TexturePieceGridTest, PadsOneRowBelowAShortPartAndReadsBack565Opaque) {
    RoomyLimits limits;
    TextureRig rig;
    MemoryImage image(nullptr);
    image.Create(2, 3);
    FillImage(image, 0xFFFFFFFF);
    image.GetBits()[4] = 0xFF00FF00;  // row 2, column 0
    image.BitsChanged();
    TexturePieceGrid grid;
    // An opaque image on a 16-bit display is uploaded as R5G6B5. The depth is restored right
    // after.
    gDisplayBitsPerPixel = 16;
    grid.Upload(&image, &rig.device, &rig.dd);
    gDisplayBitsPerPixel = 32;
    ASSERT_EQ(grid.mPixelFormat, PIXELFORMAT_R5G6B5);
    IDirectDrawSurface7* texture = grid.mTextures[0].mTexture;
    EXPECT_EQ(grid.mTextures[0].mHeight, 4);
    // Pure green sets all six green bits, giving 0x07E0, while white gives 0xFFFF.
    EXPECT_EQ(Texel(texture, 0, 2), 0x07E0u);
    EXPECT_EQ(Texel(texture, 0, 3), 0x07E0u);  // the padding row repeats the last row
    EXPECT_EQ(Texel(texture, 1, 3), 0xFFFFu);
    ASSERT_TRUE(grid.ReadBack(&image));
    // Read back shifts 5-bit red and blue left by 3 and 6-bit green left by 2. White therefore
    // returns as F8 FC F8, green as FC, and alpha as opaque.
    EXPECT_EQ(image.GetBits()[4], 0xFF00FC00u);
    EXPECT_EQ(image.GetBits()[0], 0xFFF8FCF8u);
}

}  // namespace
