// MemoryImage.h - a picture held in ordinary memory: 32-bit ARGB pixels (or palette
// indices, or only the display-layout table, or only textures), the tables derived from
// them, and the software drawing routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/ImageLimits.h"
#include "framework/graphics/Image.h"

namespace Orvo {

class ImageRegistry;
class NativeDisplay;

namespace ImageLib {
class Image;
}
struct TexturePieceGrid;

// Stored after the last pixel of mBits; a drawing that wrote past the image changes it.
constexpr uint32_t MEMORYCHECK_ID = 0x4BEEFADE;

// An image may have at most MAX_IMAGE_PIXELS pixels; larger requests leave an empty image.

// Bits of mTextureFlags, read by the texture code of the display.
enum ImageTextureFlag {
    TEXTURE_MIN_SUBDIVISIONS = 1,
    TEXTURE_64X64_PIECES = 2,
    TEXTURE_PREFER_A4R4G4B4 = 4,
    TEXTURE_PREFER_A8R8G8B8 = 8,
};

// Builds an exact palette of at most 256 colours in order of first appearance; false on
// a 257th distinct colour. Entries past the colours found repeat colour 0.
bool BuildExactPalette(const uint32_t* pixels, int width, int height, uint8_t* indices, uint32_t* colors);

class MemoryImage : public Image {
public:
    uint32_t* mBits = nullptr;            // owned; mWidth x mHeight + 1 words, the last MEMORYCHECK_ID
    int32_t mChangeCount = 0;             // raised by every BitsChanged
    TexturePieceGrid* mTextureData = nullptr;  // the display's textures of this image
    int32_t mTextureFlags = 0;
    uint32_t* mPaletteColors = nullptr;   // owned; 256 ARGB colours of a palettized image
    uint8_t* mPaletteIndices = nullptr;   // owned; one index per pixel
    bool mAlphaFlagsForced = false;
    bool mHasTrans = false;               // some pixel has alpha 0
    bool mHasAlpha = false;               // some pixel has alpha 1..254
    bool mIsVolatile = false;
    bool mPurgeRequested = false;
    bool mPalettizeRequested = false;
    uint32_t* mNativeAlphaData = nullptr; // owned; premultiplied, in the display's layout
    uint8_t* mRLAlphaData = nullptr;      // owned; run lengths of alpha classes
    uint8_t* mRLAdditiveData = nullptr;   // owned; run lengths of black / non-black
    bool mBitsChanged = false;
    ImageRegistry* mApp = nullptr;  // the registry the image joins; not owned

    MemoryImage();
    explicit MemoryImage(ImageRegistry* app);
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // Drawing slots (software, on the 32-bit pixels; none of them clips).
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* coverage,
                           int coverX, int coverY, int coverWidth, int coverHeight) override;
    void Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BlitAtFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int drawMode) override;

    // Transformed blits (MemoryImageRotate.cpp, MemoryImageStretch.cpp,
    // MemoryImageSlowStretch.cpp, MemoryImageMatrix.cpp). Unlike the slots above they clip
    // themselves against the clip rectangle they are given.
    void BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int drawMode, double angle, float centreX, float centreY) override;
    void BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, int drawMode, bool fastStretch) override;
    void BlitMatrix(Image* source, float x, float y, const OrvoMatrix3& matrix, const Rect& clip, const Color& color,
                    int drawMode, const Rect& srcRect, bool blend) override;
    void BlitTriangles(Image* texture, const TriangleVertex triangles[][3], int count, const Rect& clip,
                       const Color& color, int drawMode, float tx, float ty, bool blend) override;

    // The destination bounds of a rotated source, clipped; false when nothing is left.
    static bool GetRotatedCorners(float* x, float* y, const Rect& srcRect, const Rect& clip, double angle,
                                  DoubleRect* bounds, float centreX, float centreY);
    // The destination cut to the clip and the matching part of the source; false when
    // nothing is left. The mirrored form takes what is cut off on the right of the
    // destination from the left of the source.
    static bool ClipStretchRects(const Rect& srcRect, const Rect& clip, const Rect& destRect, DoubleRect* srcOut,
                                 Rect* destOut);
    static bool ClipStretchRectsMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                                         DoubleRect* srcOut, Rect* destOut);
    // The two stretches of already clipped rectangles: area-weighted and nearest pixel.
    void SlowStretchBlit(Image* source, const Rect& destRect, const DoubleRect& srcRect, const Color& color,
                         int drawMode);
    void FastStretchBlit(Image* source, const Rect& destRect, const DoubleRect& srcRect, const Color& color,
                         int drawMode);
    // Matrix and triangle drawing into any 32-bit pixels, through the triangle rasterizer.
    void BlitMatrixTo(Image* source, float x, float y, const OrvoMatrix3& matrix, const Rect& clip,
                      const Color& color, int drawMode, const Rect& srcRect, uint32_t* pixels, int pitch,
                      int pixelFormat, bool blend);
    void BlitTrianglesTo(Image* texture, const TriangleVertex triangles[][3], int count, const Rect& clip,
                         const Color& color, int drawMode, uint32_t* pixels, int pitch, int pixelFormat, float tx,
                         float ty, bool blend);

    // Storage slots.
    virtual uint32_t* GetNativeAlphaData(NativeDisplay* display);
    virtual uint8_t* GetRLAlphaData();
    virtual uint8_t* GetRLAdditiveData(NativeDisplay* display);
    virtual void PurgeBits();
    virtual void DropSoftwareTables();
    virtual void DropTextureData();
    virtual void DropAllCaches();
    virtual void ReapplyStorageFlags();
    virtual void BitsChanged();
    virtual void CommitBits();
    virtual void DropNativeData();
    virtual void Clear();
    virtual void SetBits(const uint32_t* bits, int width, int height, bool commitBits = true);
    // SetBits with a decoded image's pixels, taken over instead of copied when its array has
    // room for the guard word (a decoded picture is then never held twice); the decoded
    // image is left without pixels either way.
    void TakeBits(ImageLib::Image& decoded, bool commitBits = true);
    virtual void Create(int width, int height);
    virtual uint32_t* GetBits();
    virtual void SetAlphaFlags(bool hasTrans, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    virtual bool Palettize();

    // The number of pixels, width x height.
    size_t PixelCount() const { return size_t(mWidth) * size_t(mHeight); }

protected:
    // The application's saturate table, or the same table built in when there is none.
    const uint8_t* SaturateTable() const;

private:
    void InitStorage();
    void FreeBits();
    void FreeTables();
    void FreePalette();
    // Sets the size when width x height is a valid pixel count, else makes the image 0 x 0.
    bool SetSizeChecked(int width, int height);
    // Allocates mBits for the current size with the guard word stored; false leaves the
    // image empty (0 x 0) with a one-word guard-only buffer.
    void AllocateBits();
    // Fills the just-allocated bits from the image's textures through the display; false
    // when there are none or they cannot be read.
    bool ReadBackTextures();

    template <typename Source>
    void BlitNormal(const MemoryImage& source, const Source& pixels, int x, int y, const Rect& srcRect,
                    const Color& color);
    template <typename Source>
    void BlitAdditive(const MemoryImage& source, const Source& pixels, int x, int y, const Rect& srcRect,
                      const Color& color);
    void DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color);
    void DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    void DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color);
    void DrawLineAAAdditive(double x1, double y1, double x2, double y2, const Color& color);
};

}  // namespace Orvo
