// ImageLibTga.cpp - the TGA reader: uncompressed 32-bit true colour with a top-left
// origin, the layout the TGA writer produces.
#include <bit>
#include <cstdio>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/TgaHeader.h"

namespace Orvo::ImageLib {

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

constexpr uint8_t TGA_HAS_COLOR_MAP = 1;

// Only raw true-colour pixels are read: a run-length or colour-mapped file read as
// raw pixels would come out as garbage, so those are refused.
bool IsReadable(const TgaHeader& header) {
    return header.anImageType == TGA_TYPE_TRUE_COLOR && header.aBitCount == TGA_BIT_COUNT &&
           header.anImageDescriptor == TGA_DESCRIPTOR_TOP_LEFT_8_ALPHA;
}

// Bytes between the header and the pixels: the image ID, then a colour map when the
// header announces one (a true-colour image may carry one it doesn't use).
long BytesBeforePixels(const TgaHeader& header) {
    long bytes = header.aHeaderIDLen;
    if (header.aColorMapType == TGA_HAS_COLOR_MAP) {
        bytes += long(header.aColorMapLen) * ((header.aColorMapEntrySize + 7) / 8);
    }
    return bytes;
}

Image* ReadTgaFile(PakFileHandle* file) {
    uint8_t bytes[TGA_HEADER_SIZE] = {};
    if (PakFRead(bytes, 1, TGA_HEADER_SIZE, file) != TGA_HEADER_SIZE) return nullptr;
    const TgaHeader header = TgaHeader::Parse(bytes);
    if (!IsReadable(header)) return nullptr;
    if (PakFSeek(file, BytesBeforePixels(header), SEEK_CUR) != 0) return nullptr;

    const int width = header.anImageWidth;
    const int height = header.anImageHeight;
    uint32_t* bits = AllocImageBits(width, height);
    if (bits == nullptr) return nullptr;
    // Pixels the file doesn't hold stay zero.
    PakFRead(bits, 4, width * height, file);
    return new Image(width, height, bits);
}

}  // namespace

Image* ReadTgaImage(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;
    Image* image = ReadTgaFile(file);
    PakFClose(file);
    return image;
}

}  // namespace Orvo::ImageLib
