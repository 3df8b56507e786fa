// J2kReaderFuzzer.cpp - feeds arbitrary bytes to ImageLib::ReadJ2kImage with the
// platform's JPEG-2000 codec loaded.
#include <memory>

#include "framework/resources/ImageLib.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = (Orvo::ImageLib::LoadJ2kCodec(), Orvo::ImageLib::gJ2kCodecModule != nullptr);
    if (!loaded) return 0;
    const std::string path = Fuzz::WriteInput("input.j2k", data, size);
    std::unique_ptr<Orvo::ImageLib::Image> image(Orvo::ImageLib::ReadJ2kImage(path));
    if (image != nullptr) {
        // Touch every pixel so a short allocation shows.
        const size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
        volatile uint32_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum = sum + image->GetBits()[i];
    }
    return 0;
}
