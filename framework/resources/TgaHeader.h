// TgaHeader.h - the 18-byte header of a TGA file, field by field as the TGA reader
// reads it and the TGA writer writes it (little-endian, no padding in the file).
#pragma once

#include <cstdint>

namespace Orvo::ImageLib {

constexpr int TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_TYPE_TRUE_COLOR = 2;  // uncompressed true colour
constexpr uint8_t TGA_BIT_COUNT = 32;
constexpr uint8_t TGA_DESCRIPTOR_TOP_LEFT_8_ALPHA = 0x28;  // 8 attribute bits, top-left origin

struct TgaHeader {
    uint8_t aHeaderIDLen = 0;
    uint8_t aColorMapType = 0;
    uint8_t anImageType = 0;
    uint16_t aFirstEntryIdx = 0;
    uint16_t aColorMapLen = 0;
    uint8_t aColorMapEntrySize = 0;
    uint16_t anXOrigin = 0;
    uint16_t aYOrigin = 0;
    uint16_t anImageWidth = 0;
    uint16_t anImageHeight = 0;
    uint8_t aBitCount = 0;
    uint8_t anImageDescriptor = 0;

    // The fields from TGA_HEADER_SIZE bytes of a file.
    static TgaHeader Parse(const uint8_t* bytes);
    // The fields into TGA_HEADER_SIZE bytes.
    void Store(uint8_t* bytes) const;
};

}  // namespace Orvo::ImageLib
