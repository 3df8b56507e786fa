// DisplayFixture.h - a display with a primary surface of a chosen layout, and helpers to
// make surface images and read and write their raw surface pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "platform/DirectDraw.h"

namespace displaytest {

using namespace win32;

// The layouts every surface routine is checked on.
struct Layout {
    const char* name;
    DDPIXELFORMAT format;
};

inline std::vector<Layout> Layouts() {
    return {{"565", DirectDrawRgbFormat(16)},
            {"555", DirectDrawRgbFormat(16, false, true)},
            {"8888", DirectDrawRgbFormat(32)}};
}

// A display whose primary surface (64 x 48) has the given format.
class TestDisplay {
public:
    explicit TestDisplay(const DDPIXELFORMAT& format) : display(nullptr) {
        DirectDrawSetDesktop(DirectDrawDesktop{64, 48, format});
        void* object = nullptr;
        EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        display.mDD7 = static_cast<IDirectDraw7*>(object);
        display.mDD7->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&display.mDD));
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        display.CreateSurface(&desc, &display.mPrimarySurface);
        if (display.mPrimarySurface != nullptr) {
            DDSURFACEDESC primary{};
            primary.dwSize = sizeof(primary);
            display.mPrimarySurface->GetSurfaceDesc(&primary);
            display.SetPixelFormat(primary.ddpfPixelFormat);
        }
    }
    ~TestDisplay() { DirectDrawResetDesktop(); }

    // An image over a new surface, as the display makes its screen: opaque, external.
    std::unique_ptr<Orvo::DDImage> Screen(int width, int height, const DDPIXELFORMAT* format = nullptr) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format != nullptr ? DDSD_PIXELFORMAT : 0);
        desc.dwWidth = DWORD(width);
        desc.dwHeight = DWORD(height);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        if (format != nullptr) desc.ddpfPixelFormat = *format;
        IDirectDrawSurface* surface = nullptr;
        // A surface of a format other than the primary's is made directly.
        if (format != nullptr) {
            DDSURFACEDESC first{};
            first.dwSize = sizeof(first);
            first.dwFlags = desc.dwFlags;
            first.dwWidth = desc.dwWidth;
            first.dwHeight = desc.dwHeight;
            first.ddsCaps.dwCaps = desc.ddsCaps.dwCaps;
            first.ddpfPixelFormat = *format;
            EXPECT_EQ(display.mDD->CreateSurface(&first, &surface, nullptr), DD_OK);
        } else {
            EXPECT_EQ(display.CreateSurface(&desc, &surface), DD_OK);
        }
        auto image = std::make_unique<Orvo::DDImage>(&display);
        image->SetSurface(surface);
        if (surface != nullptr) surface->Release();
        image->SetAlphaFlags(false, false);
        return image;
    }

    // An image holding the given ARGB pixels, without a surface yet.
    std::unique_ptr<Orvo::DDImage> Picture(const std::vector<uint32_t>& pixels, int width, int height) {
        auto image = std::make_unique<Orvo::DDImage>(&display);
        image->SetBits(pixels.data(), width, height);
        return image;
    }

    Orvo::DDInterface display;
};

inline uint32_t Raw(Orvo::DDImage& image, int x, int y) {
    EXPECT_TRUE(image.LockSurface());
    const DDSURFACEDESC& desc = image.mLockedSurfaceDesc;
    const uint8_t* at = static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch;
    uint32_t value = 0;
    std::memcpy(&value, at + x * int(desc.ddpfPixelFormat.dwRGBBitCount / 8), desc.ddpfPixelFormat.dwRGBBitCount / 8);
    image.UnlockSurface();
    return value;
}

inline void FillRaw(Orvo::DDImage& image, uint32_t value) {
    ASSERT_TRUE(image.LockSurface());
    const DDSURFACEDESC& desc = image.mLockedSurfaceDesc;
    const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch;
        for (DWORD x = 0; x < desc.dwWidth; ++x) std::memcpy(row + x * bytes, &value, bytes);
    }
    image.UnlockSurface();
}

// One channel of a raw pixel, as stored in its field.
inline uint32_t Field(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return (pixel & mask) >> shift;
}

struct Fields {
    uint32_t red, green, blue;
    bool operator==(const Fields& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

inline Fields FieldsOf(uint32_t pixel, const DDPIXELFORMAT& format) {
    return Fields{Field(pixel, format.dwRBitMask), Field(pixel, format.dwGBitMask), Field(pixel, format.dwBBitMask)};
}

inline std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << "(" << f.red << "," << f.green << "," << f.blue << ")";
}

// A raw pixel from field values.
inline uint32_t Pack(const DDPIXELFORMAT& format, uint32_t red, uint32_t green, uint32_t blue) {
    auto place = [](uint32_t value, uint32_t mask) {
        int shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        return (value << shift) & mask;
    };
    return place(red, format.dwRBitMask) | place(green, format.dwGBitMask) | place(blue, format.dwBBitMask);
}

// The largest field value of each channel.
inline Fields Maximum(const DDPIXELFORMAT& format) { return FieldsOf(0xFFFFFFFFu, format); }

}  // namespace displaytest
