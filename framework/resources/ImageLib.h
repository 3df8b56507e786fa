// ImageLib.h - image files to and from plain 32-bit ARGB pixel arrays: readers for
// TGA, JPEG, PNG, GIF and JPEG-2000 (through a codec library loaded by name), the
// extension dispatch with companion alpha images, and writers for JPEG, PNG, TGA, BMP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
};

// Readers refuse images of more pixels than this; it bounds what a file's header
// can make a reader allocate.
constexpr size_t MAX_IMAGE_PIXELS = size_t(1) << 26;

// A zero-filled pixel array for width x height, or null when either is below 1 or
// the product passes MAX_IMAGE_PIXELS.
uint32_t* AllocImageBits(int64_t width, int64_t height);

extern bool gAutoLoadAlpha;
extern uint32_t gAlphaComposeColor;
extern bool gIgnoreJ2kAlpha;
extern win32::HMODULE gJ2kCodecModule;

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
