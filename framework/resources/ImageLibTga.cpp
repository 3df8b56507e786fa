// ImageLibTga.cpp - the TGA reader: uncompressed 32-bit true colour with a top-left
// origin, the layout the TGA writer produces.
#include <bit>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"

namespace Orvo::ImageLib {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

namespace {

constexpr int TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_BIT_COUNT = 32;
constexpr uint8_t TGA_DESCRIPTOR_TOP_LEFT_8_ALPHA = 0x28;

uint16_t Field16(const uint8_t* header, int offset) {
    return uint16_t(header[offset] | header[offset + 1] << 8);
}

}  // namespace

Image* ReadTgaImage(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;

    uint8_t header[TGA_HEADER_SIZE] = {};
    const bool headerRead = PakFRead(header, 1, TGA_HEADER_SIZE, file) == TGA_HEADER_SIZE;
    const int width = Field16(header, 12);   // anImageWidth
    const int height = Field16(header, 14);  // anImageHeight
    const uint8_t bitCount = header[16];     // aBitCount
    const uint8_t descriptor = header[17];   // anImageDescriptor
    if (!headerRead || bitCount != TGA_BIT_COUNT || descriptor != TGA_DESCRIPTOR_TOP_LEFT_8_ALPHA) {
        PakFClose(file);
        return nullptr;
    }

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
