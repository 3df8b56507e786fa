// PixelCanvas.cpp - pixel storage, straight-alpha blending and PNG output of the canvas.
#include "tools/mediagen/PixelCanvas.h"

#include <algorithm>
#include <cmath>

#include "framework/resources/ImageLib.h"

namespace MediaGen {

namespace {

// Clamps to 0..1, then rounds half away from zero: 0.5 gives 127.5, which becomes 128.
uint32_t ToByte(float value) {
    return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Packs into 0xAARRGGBB; opaque red becomes 0xFFFF0000.
uint32_t Pack(const Rgba& colour) {
    return ToByte(colour.mAlpha) << 24 | ToByte(colour.mRed) << 16 | ToByte(colour.mGreen) << 8 | ToByte(colour.mBlue);
}

// Undoes Pack, apart from rounding to bytes.
Rgba Unpack(uint32_t argb) {
    return Rgba{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                float(argb >> 24) / 255.0f};
}

}  // namespace

// The alpha argument is already on the 0..1 scale, not in bytes.
Rgba FromBytes(int red, int green, int blue, float alpha) {
    return Rgba{float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, alpha};
}

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return Rgba{a.mRed + (b.mRed - a.mRed) * t, a.mGreen + (b.mGreen - a.mGreen) * t,
                a.mBlue + (b.mBlue - a.mBlue) * t, a.mAlpha + (b.mAlpha - a.mAlpha) * t};
}

Rgba Shade(const Rgba& colour, float factor) {
    return Rgba{colour.mRed * factor, colour.mGreen * factor, colour.mBlue * factor, colour.mAlpha};
}

// Every pixel starts as 0, which is transparent black.
PixelCanvas::PixelCanvas(int width, int height)
    : mWidth(width), mHeight(height), mPixels(size_t(width) * size_t(height), 0u) {}

uint32_t PixelCanvas::Get(int x, int y) const {
    // Reading 0 outside the canvas lets Blend run on edge pixels without a special case.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    return mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
}

void PixelCanvas::Set(int x, int y, const Rgba& colour) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[size_t(y) * size_t(mWidth) + size_t(x)] = Pack(colour);
}

void PixelCanvas::Blend(int x, int y, const Rgba& colour, float coverage) {
    // The effective alpha of the new colour; at zero or below, the pixel is left as it is.
    const float top = std::clamp(colour.mAlpha * coverage, 0.0f, 1.0f);
    if (top <= 0.0f) return;
    const Rgba under = Unpack(Get(x, y));
    // Straight-alpha "over": the colours are weighted by their own alphas, then divided
    // by the alpha of the result, so a half-clear edge keeps its true colour.
    const float below = under.mAlpha * (1.0f - top);
    // Example: opaque red at coverage 0.5 over a clear pixel gives top 0.5, below 0 and alpha 0.5,
    // and red = 1 x 0.5 / 0.5 = 1, so the result is full red at half alpha.
    const float alpha = top + below;
    // When both the new colour and the pixel under it are fully clear, nothing is written.
    if (alpha <= 0.0f) return;
    Set(x, y, Rgba{(colour.mRed * top + under.mRed * below) / alpha, (colour.mGreen * top + under.mGreen * below) / alpha,
                   (colour.mBlue * top + under.mBlue * below) / alpha, alpha});
}

bool PixelCanvas::WritePng(const std::string& path) const {
    // The pixels are copied unchanged as 0xAARRGGBB words into a buffer taken from the image
    // library's allocator.
    uint32_t* bits = Orvo::ImageLib::AllocImageBits(mWidth, mHeight);
    if (bits == nullptr) return false;
    std::copy(mPixels.begin(), mPixels.end(), bits);
    Orvo::ImageLib::Image image(mWidth, mHeight, bits);
    return Orvo::ImageLib::WritePngImage(path, &image);
}

}  // namespace MediaGen
