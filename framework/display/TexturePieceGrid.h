// TexturePieceGrid.h - an image's grid of power-of-two texture pieces: the piece rule, the
// layout, format choice, upload with edge padding, read-back, and drawing with the pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Rect.h"
#include "framework/core/TriangleVertex.h"
#include "framework/display/PixelFormat.h"
#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"

namespace Orvo {

class MemoryImage;
class OrvoMatrix3;
class VertexBatch;

// The device's texture limits and accepted formats, one set for the whole program.
extern int gMinTextureWidth;
extern int gMinTextureHeight;
extern int gMaxTextureWidth;
extern int gMaxTextureHeight;
extern int gMaxTextureAspectRatio;
extern int gSupportedPixelFormats;
// Bits per pixel of the display the textures are drawn on (32 until a device says): an
// opaque image gets a 5-6-5 texture only where the display keeps no more than that.
extern int gDisplayBitsPerPixel;

int NextPowerOfTwo(int n);
bool IsPowerOfTwo(int n);
// The full-piece size for a side of i pixels (0..1023): at most 64 pixels of padding, or
// pieces leaving a remainder below 64 or of an exact power of two.
int PieceSizeTableEntry(int i);
// Changes w and h in place to a piece size within the device's limits.
void ChoosePieceSize(int& w, int& h, bool remainder, int flags);
// A managed texture of the format; null when it cannot be made.
win32::IDirectDrawSurface7* CreateTextureSurface(win32::IDirect3DDevice7* device, win32::IDirectDraw7* dd, int width,
                                                 int height, PixelFormat format);
// Draws the polygon clipped to the rectangle as one fan, with the texture already bound.
void DrawClippedPolygon(win32::IDirect3DDevice7* device, const Rect& clip, const VertexBatch& polygon);

struct TextureDataPiece {
    win32::IDirectDrawSurface7* mTexture = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};

struct TexturePieceGrid {
    std::vector<TextureDataPiece> mTextures;
    win32::IDirectDrawPalette* mPalette = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mPieceWidth = 64;
    int mPieceHeight = 64;
    int mUploadedChangeCount = 0;
    int mTexMemSize = 0;
    float mMaxTotalU = 0.0f;
    float mMaxTotalV = 0.0f;
    PixelFormat mPixelFormat = PIXELFORMAT_UNKNOWN;
    int mImageFlags = 0;

    TexturePieceGrid() = default;
    ~TexturePieceGrid();
    TexturePieceGrid(const TexturePieceGrid&) = delete;
    TexturePieceGrid& operator=(const TexturePieceGrid&) = delete;

    void ReleaseTextures();
    void LayoutPieces(MemoryImage* image);
    // The format the image's pixels go into; may make this upload's palette.
    PixelFormat ChooseFormat(MemoryImage* image, win32::IDirectDraw7* dd, win32::IDirectDrawPalette** palette);
    void Upload(MemoryImage* image, win32::IDirect3DDevice7* device, win32::IDirectDraw7* dd);
    void Refresh(MemoryImage* image, win32::IDirect3DDevice7* device, win32::IDirectDraw7* dd);
    // Copies the textures back into the image's 32-bit pixels; false at the first texture
    // that cannot be locked.
    bool ReadBack(MemoryImage* image);
    // The piece holding pixel (x, y), with w and h cut to what fits in it and the texture
    // coordinates of that part.
    win32::IDirectDrawSurface7* GetPieceTexCoords(int x, int y, int& w, int& h, float& uLeft, float& vTop,
                                                  float& uRight, float& vBottom) const;

    // Drawing with the pieces.
    void BlitQuads(win32::IDirect3DDevice7* device, float x, float y, const Rect& src, uint32_t color) const;
    void BlitTransformedQuads(win32::IDirect3DDevice7* device, const OrvoMatrix3& m, const Rect& src, uint32_t color,
                              const Rect* clip, float x, float y, bool center) const;
    void DrawTriangles(win32::IDirect3DDevice7* device, const TriangleVertex (*triangles)[3], int count,
                       uint32_t color, float tx, float ty) const;
};

}  // namespace Orvo
