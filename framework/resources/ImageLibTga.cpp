// ImageLibTga.cpp - the TGA reader: uncompressed 32-bit true colour with a top-left
// origin, the layout the TGA writer produces.
#include <bit>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/TgaHeader.h"

namespace Orvo::ImageLib {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

Image* ReadTgaImage(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;

    uint8_t bytes[TGA_HEADER_SIZE] = {};
    const bool headerRead = PakFRead(bytes, 1, TGA_HEADER_SIZE, file) == TGA_HEADER_SIZE;
    // The image ID, colour map and image type are not looked at.
    const TgaHeader header = TgaHeader::Parse(bytes);
    if (!headerRead || header.aBitCount != TGA_BIT_COUNT ||
        header.anImageDescriptor != TGA_DESCRIPTOR_TOP_LEFT_8_ALPHA) {
        PakFClose(file);
        return nullptr;
    }
    const int width = header.anImageWidth;
    const int height = header.anImageHeight;

    uint32_t* bits = AllocImageBits(width, height);
    if (bits == nullptr) {
        PakFClose(file);
        return nullptr;
    }
    // Pixels the file doesn't hold stay zero.
    PakFRead(bits, 4, width * height, file);
    PakFClose(file);
    return new Image(width, height, bits);
}

}  // namespace Orvo::ImageLib
