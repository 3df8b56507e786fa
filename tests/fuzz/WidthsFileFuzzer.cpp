// WidthsFileFuzzer.cpp - arbitrary legacy widths files for a small glyph image; the font
// is then measured and drawn.
#include <memory>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Fuzz::WriteInput("widths.txt", data, size);
    Orvo::MemoryImage sheet(nullptr);
    sheet.Create(24, 6);
    Orvo::ImageFont font(&sheet, path);
    Orvo::MemoryImage target(nullptr);
    target.Create(48, 16);
    Orvo::Graphics g(&target);
    const std::string text = "AbZz 09!~";
    font.StringWidth(text);
    font.DrawString(&g, 0, 10, text, Orvo::Color::White, Orvo::Rect(0, 0, 48, 16));
    font.SetPointSize(3);
    font.DrawString(&g, 0, 10, text, Orvo::Color::White, Orvo::Rect(0, 0, 48, 16));
    return 0;
}
