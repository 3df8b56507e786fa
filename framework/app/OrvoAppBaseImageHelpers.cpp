// OrvoAppBaseImageHelpers.cpp - whole-image operations of the application: loading,
// copies, tint, cross-fade, mirroring, hue shift, RGB and HSL.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/Common.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/core/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "framework/widgets/WidgetManager.h"

namespace Orvo {
namespace {

// One pixel times a colour: darkening by (channel x colour) >> 8 while every colour
// channel is below 256, brightening by (channel x colour) / 255 capped at 255 otherwise.
uint32_t TintPixel(uint32_t p, const Color& c) {
    const uint32_t cr = uint32_t(c.mRed), cg = uint32_t(c.mGreen), cb = uint32_t(c.mBlue), ca = uint32_t(c.mAlpha);
    if (cr < 256 && cg < 256 && cb < 256 && ca < 256) {
        // With all four colour channels below 256 every channel is (channel x colour) >> 8. For a
        // red byte of 0x80 and a colour red of 128, 0x800000 x 128 >> 8 gives 0x400000, a red of
        // 0x40. Alpha is shifted down first so its product stays inside 32 bits. A colour channel
        // of 255 maps 255 to 254 here, since 65025 >> 8 is 254.
        return ((((p & 0xFF000000u) >> 8) * ca) & 0xFF000000u) | (((p & 0xFF0000u) * cr >> 8) & 0xFF0000u) |
               (((p & 0xFF00u) * cg >> 8) & 0xFF00u) | (((p & 0xFFu) * cb >> 8) & 0xFFu);
    }
    auto channel = [p](int shift, uint32_t colour) {
        // In this path every channel, even one whose colour is below 256, divides by 255: a
        // channel of 0x80 with a colour of 510 gives 128 x 510 / 255 = 256, capped to 255, and a
        // colour of 255 leaves the channel as it was.
        return std::min<uint32_t>(((p >> shift) & 0xFF) * colour / 255, 255) << shift;
    };
    return channel(24, ca) | channel(16, cr) | channel(8, cg) | channel(0, cb);
}

// Hue (0..256), saturation and lightness of a colour, in the integer steps of the packed
// HSL form. The tests run red first, then green, so ties go to red, then green.
void RgbToHsl(int r, int g, int b, int& h, int& s, int& l) {
    const int maxValue = std::max({r, g, b});
    const int minValue = std::min({r, g, b});
    // Lightness is the mean of the largest and smallest channel. A grey with all three equal has
    // no spread, so hue and saturation are 0.
    l = (maxValue + minValue) / 2;
    const int d = maxValue - minValue;
    if (d == 0) {
        h = 0;
        s = 0;
        return;
    }
    // Pure red (255, 0, 0) gives l = 127, d = 255 and s = 255 x 256 / 255 = 256, one past a byte;
    // ConvertRgbToHsl caps it when packing.
    s = l <= 128 ? (d * 256) / (maxValue + minValue) : (d * 256) / (512 - maxValue - minValue);
    int hue;
    // The hue is first worked out over six sectors of 256 each (0..0x600). For (255, 128, 0) red
    // is largest and green is not smallest, so hue = 0x100 - (127 x 256) / 255 = 129. For pure red
    // green equals the smallest and the result is 256 + 0x500 = 1536.
    if (r == maxValue) {
        hue = g == minValue ? ((maxValue - b) * 256) / d + 0x500 : 0x100 - ((maxValue - g) * 256) / d;
    } else if (g == maxValue) {
        hue = b == minValue ? ((maxValue - r) * 256) / d + 0x100 : 0x300 - ((maxValue - b) * 256) / d;
    } else {
        hue = r == minValue ? ((maxValue - g) * 256) / d + 0x300 : 0x500 - ((maxValue - r) * 256) / d;
    }
    // Dividing by 6 brings the hue to 0..256: 129 becomes 21 and 1536 becomes 256.
    h = hue / 6;
}

uint32_t HslToRgb(int h, int s, int l) {
    // m2 is the highest channel value and m1 the lowest, mirrored about the lightness. For l = 127
    // and s = 255, m2 = (510 x 127) / 255 = 254 and m1 = 0.
    const int m2 = l < 128 ? ((s + 255) * l) / 255 : l + s - (l * s) / 255;
    const int m1 = 2 * l - m2;
    // Sector runs 0..5 for hues below 256. A hue of 256 gives sector 6, which takes the default
    // case with t = 0 and yields the same red as a hue of 0.
    const int sector = (h * 6) / 256;
    // The offset inside the sector is scaled to roughly 0..255. A hue of 21 gives sector 0 and t =
    // 126, so rise = 254 x 126 / 255, which truncates to 125. That turns (21, 255, 127) back into
    // (254, 125, 0).
    const int t = (h - (sector * 256) / 6) * 6;
    const int rise = std::min(int(m1 + (m2 - m1) * t / 255.0), 255);
    const int fall = std::max(int(m2 - (m2 - m1) * t / 255.0), 0);
    int r, g, b;
    switch (sector) {
    case 1: r = fall, g = m2, b = m1; break;
    case 2: r = m1, g = m2, b = rise; break;
    case 3: r = m1, g = fall, b = m2; break;
    case 4: r = rise, g = m1, b = m2; break;
    case 5: r = m2, g = m1, b = fall; break;
    default: r = m2, g = rise, b = m1; break;
    }
    // Out-of-range inputs (a saturation of 256) may step outside a byte; keep each channel in it.
    auto byte = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    // The result is always fully opaque; callers that keep a pixel's own alpha mask it out.
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

// Returns nullptr when the file cannot be loaded, and otherwise a new image on each call. The
// loaded library image is freed when the function returns, after its bits have been taken.
DDImage* OrvoAppBase::LoadImageFromFile(const std::string& path, bool commitBits) {
    std::unique_ptr<ImageLib::Image> file(ImageLib::LoadImageFile(path, true));
    if (!file) return nullptr;
    auto* image = new DDImage(mDisplayInterface);
    // Taken over, not copied: a picture is never held twice while it loads.
    image->TakeBits(*file, commitBits);
    image->mFilePath = path;
    return image;
}

DDImage* OrvoAppBase::DuplicateImageArea(Image* source, const Rect& area) {
    auto* image = new DDImage(mDisplayInterface);
    image->Create(area.mWidth, area.mHeight);
    {
        Graphics g(image);
        // The source is drawn at minus the area's corner so that the area's top-left pixel lands
        // at (0, 0): an area at (10, 20) puts source pixel (10, 20) at the origin.
        g.DrawImage(source, -area.mX, -area.mY);
    }
    image->CopyCelSetup(source);
    return image;
}

DDImage* OrvoAppBase::DuplicateImage(Image* source) {
    return DuplicateImageArea(source, Rect(0, 0, source->mWidth, source->mHeight));
}

void OrvoAppBase::TintImage(Image* image, const Color& color) {
    // Images that are not memory images are left as they are, without any sign of failure.
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (memory == nullptr) return;
    if (memory->mPaletteColors != nullptr) {
        // A palettised image is tinted through its 256 palette entries, so its indices stay
        // unchanged.
        for (int i = 0; i < 256; ++i) memory->mPaletteColors[i] = TintPixel(memory->mPaletteColors[i], color);
    } else if (uint32_t* bits = memory->GetBits()) {
        const size_t count = memory->PixelCount();
        for (size_t i = 0; i < count; ++i) bits[i] = TintPixel(bits[i], color);
    }
    memory->BitsChanged();
}

DDImage* OrvoAppBase::CreateTintedImage(Image* image, const Color& color) {
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (memory == nullptr) return nullptr;
    // Both the palette and the index array must exist for the pixels to be read through the
    // palette.
    const bool palettized = memory->mPaletteColors != nullptr && memory->mPaletteIndices != nullptr;
    const size_t count = memory->PixelCount();
    // The vector starts zeroed. When the image has neither a usable palette nor bits, the new
    // image is a fully transparent black image of the source's size.
    std::vector<uint32_t> pixels(count);
    if (palettized) {
        for (size_t i = 0; i < count; ++i) pixels[i] = TintPixel(memory->mPaletteColors[memory->mPaletteIndices[i]], color);
    } else if (const uint32_t* bits = memory->GetBits()) {
        for (size_t i = 0; i < count; ++i) pixels[i] = TintPixel(bits[i], color);
    }
    auto* tinted = new DDImage(mDisplayInterface);
    tinted->SetBits(pixels.data(), memory->mWidth, memory->mHeight);
    // A tinted palette has at most as many colours as the source's, so it always fits.
    if (palettized) tinted->Palettize();
    tinted->BitsChanged();
    return tinted;
}

// The result has the size of the first area. It is a new image, or nullptr if either image is not
// a memory image, either area falls outside its image, or either image has no bits.
DDImage* OrvoAppBase::BlendImages(Image* a, const Rect& ra, Image* b, const Rect& rb, double fraction) {
    auto* first = dynamic_cast<MemoryImage*>(a);
    auto* second = dynamic_cast<MemoryImage*>(b);
    if (first == nullptr || second == nullptr) return nullptr;
    auto inside = [](const Rect& r, const MemoryImage* image, const Rect& need) {
        return r.mX >= 0 && r.mY >= 0 && need.mWidth >= 0 && need.mHeight >= 0 &&
               int64_t(r.mX) + need.mWidth <= image->mWidth && int64_t(r.mY) + need.mHeight <= image->mHeight;
    };
    // The second area is read over the first one's size, so it must have that much room.
    if (!inside(ra, first, ra) || !inside(rb, second, ra)) return nullptr;
    const uint32_t* pa = first->GetBits();
    const uint32_t* pb = second->GetBits();
    if (pa == nullptr || pb == nullptr) return nullptr;

    auto* result = new DDImage(mDisplayInterface);
    result->Create(ra.mWidth, ra.mHeight);
    uint32_t* out = result->GetBits();
    // The fraction is turned into 256ths of the second image, truncated. A fraction of 0.25 gives
    // f = 64 and g = 192, so the first image contributes three quarters.
    const uint32_t f = uint32_t(int(fraction * 256.0));
    const uint32_t g = 256 - f;
    for (int y = 0; y < ra.mHeight; ++y) {
        const uint32_t* rowA = pa + size_t(ra.mY + y) * size_t(first->mWidth) + size_t(ra.mX);
        const uint32_t* rowB = pb + size_t(rb.mY + y) * size_t(second->mWidth) + size_t(rb.mX);
        for (int x = 0; x < ra.mWidth; ++x) {
            const uint32_t p = rowA[x];
            const uint32_t q = rowB[x];
            // Alpha is blended from the byte shifted down, because the packed alpha times g could
            // overflow 32 bits. An alpha of 255 against 0 at f = 64 gives 255 x 192 = 0xBF40;
            // masking and shifting leave 0xBF, or 191.
            uint32_t mixed = ((((p >> 24) * g + (q >> 24) * f) & 0xFF00u) << 16);
            // The other three channels are blended in place, each masked back to its own byte
            // after the >> 8.
            for (uint32_t mask : {0xFFu, 0xFF00u, 0xFF0000u}) mixed |= (((p & mask) * g + (q & mask) * f) >> 8) & mask;
            out[size_t(y) * size_t(ra.mWidth) + size_t(x)] = mixed;
        }
    }
    result->BitsChanged();
    return result;
}

void OrvoAppBase::ReverseImageColumns(MemoryImage* image) {
    uint32_t* bits = image->GetBits();
    if (bits == nullptr) return;
    for (int y = 0; y < image->mHeight; ++y) {
        uint32_t* row = bits + size_t(y) * size_t(image->mWidth);
        // Reversing each row mirrors the image left to right.
        std::reverse(row, row + image->mWidth);
    }
    image->BitsChanged();
}

void OrvoAppBase::ReverseImageRows(MemoryImage* image) {
    uint32_t* bits = image->GetBits();
    if (bits == nullptr) return;
    const size_t width = size_t(image->mWidth);
    // Row y is swapped with row height - 1 - y for the top half only. On an odd height the middle
    // row stays where it is.
    for (int y = 0; y < image->mHeight / 2; ++y) {
        std::swap_ranges(bits + size_t(y) * width, bits + size_t(y + 1) * width,
                         bits + size_t(image->mHeight - 1 - y) * width);
    }
    image->BitsChanged();
}

void OrvoAppBase::ShiftImageHue(MemoryImage* image, int shift) {
    while (shift < 0) shift += 256;
    uint32_t* bits = image->GetBits();
    if (bits == nullptr) return;
    const size_t count = image->PixelCount();
    for (size_t i = 0; i < count; ++i) {
        int h, s, l;
        RgbToHsl(int((bits[i] >> 16) & 0xFF), int((bits[i] >> 8) & 0xFF), int(bits[i] & 0xFF), h, s, l);
        h += shift;
        if (h >= 256) h -= 256;
        // The pixel's own alpha is kept, and only the colour bytes come from the converted value.
        bits[i] = (bits[i] & 0xFF000000u) | (HslToRgb(h, s, l) & 0xFFFFFFu);
    }
    image->BitsChanged();
}

// A hue of 256 (pure reds) packs as 0 and a saturation of 256 as 255: each stays in its byte.
uint32_t OrvoAppBase::ConvertRgbToHsl(int r, int g, int b) {
    int h, s, l;
    RgbToHsl(r, g, b, h, s, l);
    // Lightness goes in the red byte, saturation in the green byte and hue in the blue byte.
    // ConvertHslToRgbArray reads them back in that layout.
    return 0xFF000000u | uint32_t(l & 0xFF) << 16 | uint32_t(std::min(s, 255)) << 8 | uint32_t(h & 0xFF);
}

uint32_t OrvoAppBase::ConvertHslToRgb(int h, int s, int l) { return HslToRgb(h, s, l); }

void OrvoAppBase::ConvertRgbToHslArray(const uint32_t* source, uint32_t* destination, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t p = source[i];
        // Each pixel keeps its source alpha over the packed HSL bytes.
        destination[i] = (p & 0xFF000000u) |
                         (ConvertRgbToHsl(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)) & 0xFFFFFFu);
    }
}

void OrvoAppBase::ConvertHslToRgbArray(const uint32_t* source, uint32_t* destination, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t p = source[i];
        destination[i] = (p & 0xFF000000u) |
                         (ConvertHslToRgb(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)) & 0xFFFFFFu);
    }
}

// Each of these three asks the image to build one of its alpha forms; the native and additive
// forms are also given the display.
void OrvoAppBase::PrepareNativeAlphaData(MemoryImage* image) { image->GetNativeAlphaData(mDisplayInterface); }

void OrvoAppBase::PrepareRunLengthAlpha(MemoryImage* image) { image->GetRLAlphaData(); }

void OrvoAppBase::PrepareRunLengthAdditive(MemoryImage* image) { image->GetRLAdditiveData(mDisplayInterface); }

}  // namespace Orvo
