// FontDescriptionFuzzer.cpp - arbitrary font descriptions after a fixed start that makes a
// layer with an image, so every command has something to work on; the font is then
// measured and drawn at a few sizes, scales and tags.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "framework/app/OrvoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A 16 x 8 glyph sheet in the scratch folder, written once.
void WriteSheet() {
    static const bool written = [] {
        uint32_t* bits = Orvo::ImageLib::AllocImageBits(16, 8);
        for (int i = 0; i < 16 * 8; ++i) bits[i] = (i % 3 == 0) ? 0xFFFFFFFFu : 0x00000000u;
        Orvo::ImageLib::Image image(16, 8, bits);
        return Orvo::ImageLib::WritePngImage(Fuzz::ScratchFolder() + "/sheet.png", &image);
    }();
    (void)written;
}

constexpr const char* START =
    "CreateLayer main;\nLayerSetImage main 'sheet.png';\n"
    "LayerSetImageMap main ('a' 'b' 'c') ((0 0 4 8) (4 0 4 8) (8 0 8 8));\n"
    "LayerSetCharWidths main ('a' 'b' 'c') (4 5 8);\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteSheet();
    FuzzedDataProvider input(data, size);
    const int pointSize = input.ConsumeIntegralInRange<int>(-40, 80);
    const double scale = input.ConsumeFloatingPointInRange(0.0, 3.0);
    const std::string tag = input.ConsumeRandomLengthString(8);
    const std::string text = input.ConsumeRandomLengthString(40);
    const std::string path = Fuzz::WriteText("font.txt", START + input.ConsumeRemainingBytesAsString());

    // Layer images are the application's shared images; those the font let go are freed
    // after each input, as an application's update would.
    static Orvo::OrvoAppBase* const app = new Orvo::OrvoAppBase();
    struct FreeUnused {
        ~FreeUnused() { app->ReleaseUnusedSharedImages(); }
    } freeUnused;
    Orvo::ImageFont font(app, path);
    Orvo::MemoryImage target(nullptr);
    target.Create(64, 32);
    for (int round = 0; round < 3; ++round) {
        Orvo::Graphics g(&target);
        font.StringWidth(text);
        font.DrawString(&g, 2, 20, text, Orvo::Color::White, Orvo::Rect(0, 0, 64, 32));
        if (round == 0) {
            font.SetPointSize(pointSize);
            font.AddTag(tag);
        } else {
            font.SetScale(scale);
            font.RemoveTag(tag);
        }
    }
    std::unique_ptr<Orvo::Font> copy(font.Duplicate());
    copy->StringWidth(text);
    font.GetDefine("A");
    return 0;
}
