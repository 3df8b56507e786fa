// ImageLibPng.cpp - the PNG reader on libpng, reading through the pak-aware file
// functions. Library errors long-jump back here: nothing between the jump buffer and
// the library has a destructor, and what changes after setjmp is volatile.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"

namespace Orvo::ImageLib {

// Wider or taller images are refused by libpng before anything is allocated.
constexpr png_uint_32 PNG_MAX_SIDE = 1u << 16;

// libpng asks for a few bytes at a time (chunk headers, then image data a few KiB at a
// time); reading the file in large pieces saves a system call per request, which is a
// measurable share of a decode.
constexpr size_t PNG_READ_BUFFER_SIZE = 65536;

struct PngPakSource {
    PakFileHandle* mFile;
    std::vector<uint8_t> mBuffer;
    size_t mPos = 0;
    size_t mEnd = 0;

    // Copies length bytes out, refilling from the file; false when the file ends first.
    bool Read(uint8_t* out, size_t length) {
        while (length > 0) {
            if (mPos == mEnd && !Refill()) return false;
            const size_t part = std::min(length, mEnd - mPos);
            std::memcpy(out, mBuffer.data() + mPos, part);
            mPos += part;
            out += part;
            length -= part;
        }
        return true;
    }

    bool Refill() {
        const int count = PakFRead(mBuffer.data(), 1, int(mBuffer.size()), mFile);
        mPos = 0;
        mEnd = size_t(std::max(count, 0));
        return mEnd > 0;
    }
};

void PngPakRead(png_structp png, png_bytep data, png_size_t length) {
    PngPakSource* source = static_cast<PngPakSource*>(png_get_io_ptr(png));
    if (!source->Read(data, length)) png_error(png, "Read Error");
}

namespace {

// Every pixel arrives as 8-bit B, G, R, A whatever the file stores.
void RequestArgbRows(png_structp png, int bitDepth) {
    png_set_expand(png);
    if (bitDepth == 16) png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
}

}  // namespace

Image* ReadPngImage(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        PakFClose(file);
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        PakFClose(file);
        return nullptr;
    }
    PngPakSource source{file, std::vector<uint8_t>(PNG_READ_BUFFER_SIZE)};
    png_set_read_fn(png, &source, PngPakRead);
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);

    uint32_t* volatile bits = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] bits;
        PakFClose(file);
        return nullptr;
    }

    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlaceType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlaceType, nullptr, nullptr);
    RequestArgbRows(png, bitDepth);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) png_error(png, "Unexpected row size");
    // Left unset: each pass writes its own pixels of every row, the passes together cover
    // the image, and a read that stops short ends in png_error, which frees the array.
    bits = AllocImageBitsForOverwrite(width, height);
    if (bits == nullptr) png_error(png, "Image too large");

    for (int pass = 0; pass < passes; ++pass) {
        png_bytep row = reinterpret_cast<png_bytep>(bits);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_rows(png, &row, nullptr, 1);
            row += size_t(width) * 4;
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    PakFClose(file);
    return new Image(int(width), int(height), bits);
}

}  // namespace Orvo::ImageLib
