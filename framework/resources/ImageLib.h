// ImageLib.h - image files to and from plain 32-bit ARGB pixel arrays: readers for
// TGA, JPEG, PNG, GIF and JPEG-2000 (through a codec library loaded by name), the
// extension dispatch with companion alpha images, and writers for JPEG, PNG, TGA, BMP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/ImageLimits.h"
#include "platform/Win32Types.h"

namespace Orvo {

struct PakFileHandle;

namespace ImageLib {

// A decoded image: mWidth x mHeight entries 0xAARRGGBB, rows from the top.
class Image {
public:
    Image() = default;
    Image(int width, int height, uint32_t* bits) : mWidth(width), mHeight(height), mBits(bits) {}
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() const { return mBits; }

    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr;  // allocated with new[]; a lender sets it back to null
    // mBits has one word past the last pixel (the readers' arrays do), so an image may
    // take it over as its own pixels, guard word included, instead of copying it.
    bool mGuardRoom = false;
};

// Readers refuse images of more pixels than this; it bounds what a file's header can make
// a reader allocate.
using Orvo::MAX_IMAGE_PIXELS;

// The pixels the readers on this thread may still allocate: MAX_IMAGE_PIXELS unless a
// PixelBudgetScope says less. Decoders that need work space besides the pixel array
// (progressive JPEG) fit it into the same budget, counted as 4 bytes a pixel.
size_t PixelBudget();

// Lowers the readers' budget on this thread for its life, so that an image and its
// alpha companion together stay within one image's bound.
class PixelBudgetScope {
public:
    explicit PixelBudgetScope(size_t pixels);
    ~PixelBudgetScope();
    PixelBudgetScope(const PixelBudgetScope&) = delete;
    PixelBudgetScope& operator=(const PixelBudgetScope&) = delete;

private:
    size_t mSaved;
};

// A zero-filled pixel array for width x height, or null when either is below 1 or the
// product passes PixelBudget(). One word more is allocated (not counted in the budget):
// room for the guard word of an image that takes the array over.
uint32_t* AllocImageBits(int64_t width, int64_t height);

// The same array left unset, for a reader that writes every pixel itself: clearing
// megabytes only to overwrite them costs as much as a fast decoder's colour conversion.
uint32_t* AllocImageBitsForOverwrite(int64_t width, int64_t height);

extern bool gAutoLoadAlpha;
// Per thread: an image loading on one thread never sees the colour set on another.
extern thread_local uint32_t gAlphaComposeColor;
extern bool gIgnoreJ2kAlpha;
extern win32::HMODULE gJ2kCodecModule;

// The image of a file by its extension (or of the first file found when the name has
// none), with the alpha of a companion image ("_name" or "name_") when asked. The image
// and its companion share one budget: the companion may have no more pixels than the
// budget leaves, and is not read at all when it has more.
Image* LoadImageFile(const std::string& fileName, bool lookForAlphaImage);

Image* ReadTgaImage(const std::string& fileName);
Image* ReadJpegImage(const std::string& fileName);
Image* ReadPngImage(const std::string& fileName);
Image* ReadGifImage(const std::string& fileName);
Image* ReadJ2kImage(const std::string& fileName);

// Reads one GIF data sub-block into a 256-byte buffer; its count, 0 when not even the
// count byte could be read.
int ReadGifDataBlock(PakFileHandle* file, uint8_t* buffer);

void LoadJ2kCodec();
void FreeJ2kCodec();

bool WriteJpegImage(const std::string& fileName, Image* image);
bool WritePngImage(const std::string& fileName, Image* image);
bool WriteTgaImage(const std::string& fileName, Image* image);
bool WriteBmpImage(const std::string& fileName, Image* image);

}  // namespace ImageLib
}  // namespace Orvo
