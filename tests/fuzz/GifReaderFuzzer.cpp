// GifReaderFuzzer.cpp - feeds arbitrary bytes to ImageLib::ReadGifImage.
#include <memory>

#include "framework/resources/ImageLib.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Fuzz::WriteInput("input.gif", data, size);
    std::unique_ptr<Orvo::ImageLib::Image> image(Orvo::ImageLib::ReadGifImage(path));
    if (image != nullptr) {
        // Touch every pixel so a short allocation shows.
        const size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
        volatile uint32_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum = sum + image->GetBits()[i];
    }
    return 0;
}
