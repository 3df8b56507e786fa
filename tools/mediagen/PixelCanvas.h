// PixelCanvas.h - a plain ARGB picture that the media painters draw into, with
// "over" blending of straight-alpha colours and writing as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MediaGen {

// A colour with straight (not premultiplied) alpha, channels 0..1.
struct Rgba {
    float mRed = 0.0f;
    float mGreen = 0.0f;
    float mBlue = 0.0f;
    float mAlpha = 1.0f;
};

// Byte channels 0..255 into an opaque Rgba, so palettes read like the usual notation.
Rgba FromBytes(int red, int green, int blue, float alpha = 1.0f);
// a + (b - a) x t for every channel, alpha included.
Rgba Mix(const Rgba& a, const Rgba& b, float t);
// The colour channels times a factor (alpha kept), so one base tone gives light and shade.
Rgba Shade(const Rgba& colour, float factor);

class PixelCanvas {
public:
    // A width x height canvas, fully transparent.
    PixelCanvas(int width, int height);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    // 0xAARRGGBB; outside the canvas reads as transparent black.
    uint32_t Get(int x, int y) const;
    // Replaces the pixel; outside the canvas is ignored.
    void Set(int x, int y, const Rgba& colour);
    // Lays the colour over the pixel, weighted by its alpha times coverage (0..1).
    void Blend(int x, int y, const Rgba& colour, float coverage = 1.0f);

    // Writes the canvas as a 32-bit RGBA PNG; false when the file can't be written.
    bool WritePng(const std::string& path) const;

private:
    int mWidth;
    int mHeight;
    std::vector<uint32_t> mPixels;
};

}  // namespace MediaGen
