// Color.h - the framework's RGBA colour value and its packed byte form.
#pragma once

#include <cstdint>

namespace Orvo {

// A colour as four bytes in memory order blue, green, red, alpha: the bytes of a
// little-endian 0xAARRGGBB word.
struct PackedRGBA {
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;
};

// Four channels, each meant to hold 0..255 (alpha 255 is opaque). Nothing clamps them:
// callers that need the range check it themselves.
class Color {
public:
    int mRed;
    int mGreen;
    int mBlue;
    int mAlpha;

    static const Color White;
    static const Color Black;

    Color() : mRed(0), mGreen(0), mBlue(0), mAlpha(255) {}
    // 0xAARRGGBB; a value without alpha bits (below 0x1000000) is opaque.
    Color(int packed);
    Color(int packed, int alpha);
    Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue), mAlpha(255) {}
    Color(int red, int green, int blue, int alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
    Color(const PackedRGBA& packed) : mRed(packed.r), mGreen(packed.g), mBlue(packed.b), mAlpha(packed.a) {}
    Color(const unsigned char* rgb) : mRed(rgb[0]), mGreen(rgb[1]), mBlue(rgb[2]), mAlpha(255) {}
    Color(const int* rgb) : mRed(rgb[0]), mGreen(rgb[1]), mBlue(rgb[2]), mAlpha(255) {}

    int GetRed() const { return mRed; }
    int GetGreen() const { return mGreen; }
    int GetBlue() const { return mBlue; }
    int GetAlpha() const { return mAlpha; }

    // 0 red, 1 green, 2 blue, 3 alpha. Any other index reaches a shared spare int
    // (mutable form) or reads 0 (read-only form).
    int& operator[](int index);
    int operator[](int index) const;

    // The members packed without masking: an out-of-range channel spills into its neighbour.
    uint32_t ToARGB() const {
        return (uint32_t(mAlpha) << 24) | (uint32_t(mRed) << 16) | (uint32_t(mGreen) << 8) | uint32_t(mBlue);
    }
    PackedRGBA ToPackedRGBA() const {
        return PackedRGBA{uint8_t(mBlue), uint8_t(mGreen), uint8_t(mRed), uint8_t(mAlpha)};
    }

    bool operator==(const Color& other) const {
        return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue && mAlpha == other.mAlpha;
    }
    bool operator!=(const Color& other) const { return !(*this == other); }
};

}  // namespace Orvo
