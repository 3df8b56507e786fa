// FontTestSupport.h - an application that records error boxes, and glyph sheets written
// as PNG files for the bitmap-font tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/resources/ImageLib.h"

struct RecordingApp : Orvo::OrvoAppBase {
    void ShowErrorBoxA(const std::string& text) override { mErrors.push_back(text); }
    std::vector<std::string> mErrors;
};

// Writes a width x height PNG whose pixels come from pixel(x, y); returns its path.
inline std::string WriteSheet(const std::string& path, int width, int height,
                              const std::function<uint32_t(int, int)>& pixel) {
    uint32_t* bits = Orvo::ImageLib::AllocImageBits(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bits[y * width + x] = pixel(x, y);
    }
    Orvo::ImageLib::Image image(width, height, bits);
    Orvo::ImageLib::WritePngImage(path, &image);
    return path;
}
