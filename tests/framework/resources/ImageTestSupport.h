// ImageTestSupport.h - small image files made in the tests: PNG and JPEG variants
// written with the libraries directly, GIF files assembled byte by byte (their code
// streams written by hand or by a small LZW encoder).
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "framework/resources/ImageLibJpeg.h"

namespace ImageTest {

using Orvo::ImageLib::Image;

inline std::vector<uint32_t> Pixels(const Image* image) {
    if (image == nullptr) return {};
    return std::vector<uint32_t>(image->mBits, image->mBits + size_t(image->mWidth) * size_t(image->mHeight));
}

// An image that owns a copy of the pixels.
inline Image* MakeImage(int width, int height, const std::vector<uint32_t>& pixels) {
    uint32_t* bits = new uint32_t[pixels.size()];
    std::copy(pixels.begin(), pixels.end(), bits);
    return new Image(width, height, bits);
}

struct PngRecipe {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    int interlace = PNG_INTERLACE_NONE;
    std::vector<std::string> rows;      // raw row bytes as stored
    std::vector<png_color> palette;     // for palette images
    std::vector<png_byte> transparency;  // tRNS alpha per palette entry
};

inline bool WritePng(const std::string& path, const PngRecipe& recipe) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, png_uint_32(recipe.width), png_uint_32(recipe.height), recipe.bitDepth, recipe.colorType,
                 recipe.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!recipe.palette.empty()) png_set_PLTE(png, info, recipe.palette.data(), int(recipe.palette.size()));
    if (!recipe.transparency.empty()) {
        png_set_tRNS(png, info, recipe.transparency.data(), int(recipe.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (const std::string& row : recipe.rows) {
            png_bytep bytes = reinterpret_cast<png_bytep>(const_cast<char*>(row.data()));
            png_write_rows(png, &bytes, 1);
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(fp) == 0;
}

// A JPEG of the given colour space from raw samples (components per pixel as the
// colour space has them).
inline bool WriteJpeg(const std::string& path, int width, int height, J_COLOR_SPACE space, int components,
                      const std::string& samples) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_stdio_dest(&cinfo, fp);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(samples.data()) + size_t(y * width * components));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(fp) == 0;
}

// Packs LZW codes least-significant bit first with the widths the decoder expects,
// as data sub-blocks ending in an empty one.
inline std::string GifCodeStream(int dataSize, const std::vector<int>& codes) {
    const int clear = 1 << dataSize;
    int width = dataSize + 1;
    int next = clear + 2;
    bool first = true;
    std::string bytes;
    uint32_t accumulator = 0;
    int bits = 0;
    for (int code : codes) {
        accumulator |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes += char(accumulator & 0xFF);
            accumulator >>= 8;
            bits -= 8;
        }
        if (code == clear) {
            width = dataSize + 1;
            next = clear + 2;
            first = true;
        } else if (first) {
            first = false;
        } else if (next < 4096) {
            ++next;
            if ((next & ((1 << width) - 1)) == 0 && next < 4096) ++width;
        }
    }
    if (bits > 0) bytes += char(accumulator & 0xFF);
    std::string blocks;
    for (size_t i = 0; i < bytes.size(); i += 255) {
        const std::string part = bytes.substr(i, 255);
        blocks += char(part.size());
        blocks += part;
    }
    return blocks + '\0';
}

// When an LZW encoder whose code table is full sends its clear code: at once, after
// a number of codes sent with the full table, or never.
struct GifClearTiming {
    int codesWhileFull = 0;  // -1: never
};

// An LZW encoder as GIF writers have it: a clear code, the codes of the longest known
// strings of indices, then the end code. Each code sent adds its string plus the next
// index to the table while there is room (the decoder adds it one code later).
inline std::vector<int> GifLzwCodes(int dataSize, const std::vector<uint8_t>& indices, GifClearTiming timing) {
    const int clear = 1 << dataSize;
    std::unordered_map<int, int> table;  // (prefix code << 8 | index) -> code
    int next = clear + 2;
    int sentWhileFull = 0;
    std::vector<int> codes = {clear};
    int current = -1;
    for (uint8_t index : indices) {
        if (current < 0) {
            current = index;
            continue;
        }
        const auto known = table.find(current << 8 | index);
        if (known != table.end()) {
            current = known->second;
            continue;
        }
        codes.push_back(current);
        if (next < 4096) {
            table[current << 8 | index] = next++;
        } else if (timing.codesWhileFull >= 0 && sentWhileFull++ == timing.codesWhileFull) {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
            sentWhileFull = 0;
        }
        current = index;
    }
    if (current >= 0) codes.push_back(current);
    codes.push_back(clear + 1);
    return codes;
}

struct GifRecipe {
    std::string header = "GIF89a";
    int width = 2;
    int height = 1;
    std::vector<uint32_t> globalTable = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};  // RGB entries
    bool interlaced = false;
    std::string extensions;  // blocks placed before the image descriptor
    int dataSize = 2;
    std::vector<int> codes;  // the LZW codes of the image data
    std::string after = ";";
};

inline std::string ColorTable(const std::vector<uint32_t>& table) {
    std::string bytes;
    for (uint32_t rgb : table) {
        bytes += char(rgb >> 16);
        bytes += char(rgb >> 8);
        bytes += char(rgb);
    }
    return bytes;
}

inline std::string Le16(int value) { return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)}; }

// A table of 2^n entries: its size field is n - 1.
inline int TableSizeField(size_t entries) {
    int field = 0;
    while ((size_t(2) << field) < entries) ++field;
    return field;
}

inline std::string Gif(const GifRecipe& recipe) {
    std::string out = recipe.header + Le16(recipe.width) + Le16(recipe.height);
    const bool hasTable = !recipe.globalTable.empty();
    out += char(hasTable ? 0x80 | TableSizeField(recipe.globalTable.size()) : 0);
    out += std::string("\0\0", 2);
    if (hasTable) out += ColorTable(recipe.globalTable);
    out += recipe.extensions;
    out += char(0x2C) + Le16(0) + Le16(0) + Le16(recipe.width) + Le16(recipe.height);
    out += char(recipe.interlaced ? 0x40 : 0);
    out += char(recipe.dataSize);
    out += GifCodeStream(recipe.dataSize, recipe.codes);
    return out + recipe.after;
}

// A one-row GIF of the default 4-colour table decoding the given codes.
inline GifRecipe SmallGif(int width, const std::vector<int>& codes) {
    GifRecipe recipe;
    recipe.width = width;
    recipe.codes = codes;
    return recipe;
}

// A graphic control extension; bit 0 of its flags marks the transparent index.
inline std::string GraphicControl(int flags, int index) {
    return std::string{char(0x21), char(0xF9), char(4), char(flags), 0, 0, char(index), 0};
}

}  // namespace ImageTest
