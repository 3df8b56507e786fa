// ImageLibWriters.cpp - JPEG, PNG, TGA and BMP files from a decoded image, written to
// disk with standard I/O. A writer reports success only when every write and the
// close succeeded; library errors long-jump back with nothing to destroy in between.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "framework/resources/TgaHeader.h"
#include "platform/Files.h"
// After the platform headers: libjpeg defines TRUE and FALSE as macros.
#include "framework/resources/ImageLibJpeg.h"

namespace Orvo::ImageLib {

namespace {

// Quality on libjpeg's 0 to 100 scale, applied by jpeg_set_quality with baseline-compatible tables
// forced.
constexpr int JPEG_QUALITY = 80;
// The TGA header holds width and height as 16-bit fields, so a larger side would be cut down by
// the uint16_t casts in WriteTgaImage; it is refused there instead.
constexpr int MAX_TGA_SIDE = 65535;

// Binary mode, so pixel and header bytes reach the file with no newline translation.
FILE* OpenForWriting(const std::string& fileName) { return win32::OpenFile(fileName.c_str(), "wb"); }

// Every writer checks this before opening the file, so a null image, missing bits or a zero or
// negative side leaves no file behind.
bool HasPixels(const Image* image) {
    return image != nullptr && image->mBits != nullptr && image->mWidth > 0 && image->mHeight > 0;
}

// Closes the file; true only when nothing failed before or at the close.
bool Finish(FILE* fp, bool ok) {
    // fclose runs before the result is combined, so the handle is released even when an earlier
    // write already failed.
    const bool closed = std::fclose(fp) == 0;
    return ok && closed;
}

// Little-endian: 0x4D42 becomes the bytes 0x42, 0x4D.
void Put16(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* out, uint32_t value) {
    Put16(out, value);
    Put16(out + 2, value >> 16);
}

// Writes one row's entries as stored in memory: B, G, R, A.
bool WriteBgraRow(FILE* fp, const uint32_t* row, int width) {
    // Staged in runs of at most 256 pixels: a 600-wide row goes out as 256, 256 and 88 entries.
    // Put32 emits each word lowest byte first, so 0xAARRGGBB becomes B, G, R, A.
    uint8_t bytes[4 * 256];
    for (int x = 0; x < width;) {
        const int run = std::min(width - x, 256);
        for (int i = 0; i < run; ++i) Put32(bytes + i * 4, row[x + i]);
        // The first short write fails the row, and the callers stop writing further rows.
        if (std::fwrite(bytes, 4, size_t(run), fp) != size_t(run)) return false;
        x += run;
    }
    return true;
}

}  // namespace

bool WriteJpegImage(const std::string& fileName, Image* image) {
    if (!HasPixels(image)) return false;
    FILE* fp = OpenForWriting(fileName);
    if (fp == nullptr) return false;

    jpeg_compress_struct cinfo;
    JpegErrorMgr err;
    cinfo.err = jpeg_std_error(&err.mPub);
    // Library errors now reach JpegErrorExit, which jumps to mJumpBuffer instead of ending the
    // process.
    err.mPub.error_exit = JpegErrorExit;
    // Made before the jump point: a longjmp back to it leaves the vector as it was.
    std::vector<JSAMPLE> row(size_t(image->mWidth) * 3);
    // Nonzero only after a jump: the compressor is destroyed and the file closed, but the partly
    // written file stays on disk.
    if (setjmp(err.mJumpBuffer)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(fp);
        return false;
    }

    jpeg_create_compress(&cinfo);
    cinfo.image_width = JDIMENSION(image->mWidth);
    cinfo.image_height = JDIMENSION(image->mHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must follow in_color_space, since the defaults are chosen from it; the quality and coding
    // settings after it override them.
    jpeg_set_defaults(&cinfo);
    // Huffman tables are computed for this image, giving a smaller file for an extra pass over the
    // data.
    cinfo.optimize_coding = TRUE;
    jpeg_set_quality(&cinfo, JPEG_QUALITY, TRUE);
    jpeg_stdio_dest(&cinfo, fp);
    jpeg_start_compress(&cinfo, TRUE);

    for (int y = 0; y < image->mHeight; ++y) {
        const uint32_t* pixels = image->mBits + size_t(y) * size_t(image->mWidth);
        for (int x = 0; x < image->mWidth; ++x) {
            // Alpha is dropped: 0xFF102030 gives R 0x10, G 0x20, B 0x30.
            row[x * 3] = JSAMPLE(pixels[x] >> 16);
            row[x * 3 + 1] = JSAMPLE(pixels[x] >> 8);
            row[x * 3 + 2] = JSAMPLE(pixels[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // ferror catches any error standard I/O recorded on the stream while libjpeg wrote through it.
    return Finish(fp, std::ferror(fp) == 0);
}

bool WritePngImage(const std::string& fileName, Image* image) {
    if (!HasPixels(image)) return false;
    FILE* fp = OpenForWriting(fileName);
    if (fp == nullptr) return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::fclose(fp);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(fp);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }

    png_init_io(png, fp);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = significant.alpha = 8;
    // Records that all four channels use their full 8 bits.
    png_set_sBIT(png, info, &significant);
    // The in-memory order B, G, R, A is swapped to PNG's R, G, B, A during writing, so rows go
    // straight from mBits without a copy.
    png_set_bgr(png);
    png_set_IHDR(png, info, png_uint_32(image->mWidth), png_uint_32(image->mHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->mHeight; ++y) {
        // Each row is mWidth words, which is exactly the 8-bit RGBA row the header declares.
        png_bytep row = reinterpret_cast<png_bytep>(image->mBits + size_t(y) * size_t(image->mWidth));
        png_write_rows(png, &row, 1);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return Finish(fp, std::ferror(fp) == 0);
}

bool WriteTgaImage(const std::string& fileName, Image* image) {
    if (!HasPixels(image) || image->mWidth > MAX_TGA_SIDE || image->mHeight > MAX_TGA_SIDE) return false;
    FILE* fp = OpenForWriting(fileName);
    if (fp == nullptr) return false;

    TgaHeader header;
    header.anImageType = TGA_TYPE_TRUE_COLOR;
    header.anImageWidth = uint16_t(image->mWidth);
    header.anImageHeight = uint16_t(image->mHeight);
    header.aBitCount = TGA_BIT_COUNT;
    // Top-left origin, so rows go out in memory order, top row first; the TGA reader accepts
    // exactly this layout.
    header.anImageDescriptor = TGA_DESCRIPTOR_TOP_LEFT_8_ALPHA;
    uint8_t bytes[TGA_HEADER_SIZE];
    header.Store(bytes);
    bool ok = std::fwrite(bytes, 1, sizeof(bytes), fp) == sizeof(bytes);
    for (int y = 0; ok && y < image->mHeight; ++y) {
        ok = WriteBgraRow(fp, image->mBits + size_t(y) * size_t(image->mWidth), image->mWidth);
    }
    return Finish(fp, ok);
}

bool WriteBmpImage(const std::string& fileName, Image* image) {
    if (!HasPixels(image)) return false;
    // Computed in 64 bits because bfSize is a 32-bit field: 32768 by 32768 pixels is 4 GiB, over
    // the limit, so it is refused before any file is opened.
    const uint64_t pixelBytes = uint64_t(image->mWidth) * uint64_t(image->mHeight) * 4;
    if (pixelBytes + 54 > UINT32_MAX) return false;
    FILE* fp = OpenForWriting(fileName);
    if (fp == nullptr) return false;

    // 14-byte file header plus 40-byte info header; the zero fill leaves compression, image size,
    // resolution and palette counts at 0.
    uint8_t header[54] = {};
    Put16(header, 0x4D42);                       // bfType "BM"
    Put32(header + 2, uint32_t(pixelBytes + 54));  // bfSize
    Put32(header + 10, 54);                      // bfOffBits
    Put32(header + 14, 40);                      // biSize
    Put32(header + 18, uint32_t(image->mWidth));   // biWidth
    Put32(header + 22, uint32_t(image->mHeight));  // biHeight: positive, rows bottom-up
    Put16(header + 26, 1);                       // biPlanes
    Put16(header + 28, 32);                      // biBitCount; biCompression BI_RGB = 0
    bool ok = std::fwrite(header, 1, sizeof(header), fp) == sizeof(header);
    // Positive biHeight means bottom-up, so the last image row goes first; 32-bit rows need no
    // padding to a multiple of 4 bytes.
    for (int y = image->mHeight - 1; ok && y >= 0; --y) {
        ok = WriteBgraRow(fp, image->mBits + size_t(y) * size_t(image->mWidth), image->mWidth);
    }
    return Finish(fp, ok);
}

}  // namespace Orvo::ImageLib
