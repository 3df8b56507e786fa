// ImageDecodePeers.h - the image readers beside the libraries a new user would call
// directly (libjpeg-turbo, libpng, giflib), each decoding the same 1024 x 1024 file from
// disk into a fresh array of 0xAARRGGBB pixels. Part of the peer table.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include "framework/resources/ImageLib.h"
// After the platform headers: libjpeg defines TRUE and FALSE as macros.
#include "framework/resources/ImageLibJpeg.h"

namespace decodepeers {

// Every file is SIDE x SIDE. The RGB source is 1024 * 1024 * 3 = 3,145,728 bytes, and each decoded
// array is 4 MiB.
constexpr int SIDE = 1024;
constexpr int JPEG_QUALITY = 80;

// A photograph-like picture: smooth gradients, a few hard-edged discs and grain.
inline std::vector<uint8_t> PictureRgb() {
    std::vector<uint8_t> rgb(size_t(SIDE) * SIDE * 3);
    // A fixed seed gives the same picture, and so the same files, on every run.
    std::mt19937 random(4);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            // dx and dy are offsets from the centre of a 128-pixel cell, from -64 to 63.
            const int dx = x % 128 - 64, dy = y % 128 - 64;
            // A disc adds 90 inside radius 40 (40 squared = 1600) in cells where (cell x + cell y)
            // % 3 == 0. For example, pixel (64,64) is in cell (0,0) with dx = dy = 0, so disc =
            // 90.
            const int disc = (x / 128 + y / 128) % 3 == 0 && dx * dx + dy * dy < 1600 ? 90 : 0;
            // The grain ranges from -6 to 6.
            const int grain = int(random() % 13) - 6;
            uint8_t* p = &rgb[(size_t(y) * SIDE + size_t(x)) * 3];
            // Red rises with x/4, so x = 1023 gives 255 before the disc and grain are added. clamp
            // keeps every sum within 0..255.
            p[0] = uint8_t(std::clamp(x / 4 + disc + grain, 0, 255));
            p[1] = uint8_t(std::clamp(y / 4 + grain, 0, 255));
            p[2] = uint8_t(std::clamp((x + y) / 8 + 64 - disc / 2 + grain, 0, 255));
        }
    }
    return rgb;
}

inline std::string TempPath(const char* extension) {
    // The process id keeps runs in parallel from sharing files. The three files differ only in
    // extension.
    return "/tmp/orvo-decode-peer-" + std::to_string(getpid()) + extension;
}

inline bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& rgb) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // With libjpeg's standard error manager, a fatal error ends the process rather than returning
    // false.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.image_width = SIDE;
    cinfo.image_height = SIDE;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(&cinfo, JPEG_QUALITY, TRUE);
    jpeg_stdio_dest(&cinfo, fp);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows, so the const is cast away. Compression only reads the
        // input.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(cinfo.next_scanline) * SIDE * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The fclose result is returned so that a failed final flush counts as a failed write.
    return std::fclose(fp) == 0;
}

// An RGBA file: a sprite sheet's kind of PNG, the alpha a soft diagonal band.
inline bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any error. The struct and the file are released, and false is
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, SIDE, SIDE, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(SIDE) * 4);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            std::memcpy(&row[size_t(x) * 4], &rgb[(size_t(y) * SIDE + size_t(x)) * 3], 3);
            // Alpha is |x - y| - 64 clamped to 0..255. It is 0 within 64 pixels of the diagonal
            // and 255 from distance 319. For example, x = 200, y = 0 gives 136.
            row[size_t(x) * 4 + 3] = uint8_t(std::clamp(std::abs(x - y) - 64, 0, 255));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(fp) == 0;
}

// A 256-colour file: the picture's colours cut to 8 x 8 x 4 levels.
inline bool WriteGif(const std::string& path, const std::vector<uint8_t>& rgb) {
    int error = 0;
    // false lets an existing file at path be overwritten.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return false;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        // Index bits are rrrgggbb, and each level is spread over 0..255. Index 255 gives (255,
        // 255, 255) and index 0 gives black.
        colours[i] = GifColorType{uint8_t((i >> 5) * 255 / 7), uint8_t((i >> 2 & 7) * 255 / 7),
                                  uint8_t((i & 3) * 255 / 3)};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // The image sits at 0,0, is not interlaced and has no local map, so readers fall back to the
    // screen map.
    bool ok = EGifPutScreenDesc(gif, SIDE, SIDE, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, SIDE, SIDE, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(SIDE);
    for (int y = 0; ok && y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * SIDE + size_t(x)) * 3];
            // The top 3 bits of red, top 3 of green and top 2 of blue form the index. For example,
            // (200, 100, 50) gives 6<<5 | 3<<2 | 0 = 204.
            row[size_t(x)] = GifPixelType((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | p[2] >> 6);
        }
        ok = EGifPutLine(gif, row.data(), SIDE) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The file is closed even when a line failed, and both the close and every earlier step must
    // succeed.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// The decoded pixels of a peer, in a plain malloc'd array as a caller would keep them.
struct Pixels {
    // A malloc'd array is freed with std::free, so the deleter is free and not delete[].
    std::unique_ptr<uint32_t[], decltype(&std::free)> bits{nullptr, &std::free};
    int width = 0;
    int height = 0;
};

inline uint32_t* AllocPixels(Pixels& out, int width, int height) {
    // Four bytes per pixel are allocated, one uint32_t per 0xAARRGGBB pixel.
    out.bits.reset(static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4)));
    out.width = width;
    out.height = height;
    return out.bits.get();
}

// libjpeg-turbo straight to B, G, R, A bytes, all rows in one call.
inline bool PeerJpeg(const std::string& path, Pixels& out) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, fp);
    jpeg_read_header(&cinfo, TRUE);
    // The libjpeg-turbo output space is set to B, G, R, A bytes with alpha filled as 0xFF. Read as
    // a uint32_t on a little-endian machine, each pixel is 0xAARRGGBB.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    uint32_t* bits = AllocPixels(out, int(cinfo.output_width), int(cinfo.output_height));
    std::vector<JSAMPROW> rows(cinfo.output_height);
    // Each row pointer aims into the output array, so the decoder writes in place with no second
    // copy.
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = reinterpret_cast<JSAMPROW>(bits + y * cinfo.output_width);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines may return fewer rows than asked for, so each call resumes at
        // output_scanline.
        jpeg_read_scanlines(&cinfo, &rows[cinfo.output_scanline], cinfo.output_height - cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(fp);
    return true;
}

// libpng straight to B, G, R, A bytes.
inline bool PeerPng(const std::string& path, Pixels& out) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_read_info(png, info);
    // These steps work together. Expansion turns palette and low-depth pixels into 8-bit channels,
    // the filler adds an opaque alpha where the file has none, and gray becomes RGB. BGR order
    // then matches the 0xAARRGGBB layout.
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // The info is updated so the later reads see the format after these transforms.
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    uint32_t* bits = AllocPixels(out, width, height);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = reinterpret_cast<png_bytep>(bits + y * size_t(width));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return true;
}

// giflib's whole-file read, then the palette looked up per pixel.
inline bool PeerGif(const std::string& path, Pixels& out) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return false;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        return false;
    }
    const SavedImage& image = gif->SavedImages[0];
    // The image's own colour map is preferred over the file's global one.
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    // The palette is zeroed, so an index past the map's ColorCount reads as 0.
    uint32_t palette[256] = {};
    for (int i = 0; map != nullptr && i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        palette[i] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
    const int width = image.ImageDesc.Width, height = image.ImageDesc.Height;
    uint32_t* bits = AllocPixels(out, width, height);
    const size_t count = size_t(width) * size_t(height);
    // Only the first image is converted, at its own width and height.
    for (size_t i = 0; i < count; ++i) bits[i] = palette[image.RasterBits[i]];
    DGifCloseFile(gif, &error);
    return true;
}

// ours and peer hold milliseconds per call. samePixels records the single pixel comparison made
// before timing.
struct Row {
    const char* work;
    const char* peerName;
    double ours;
    double peer;
    bool samePixels;
};

using Decoder = Orvo::ImageLib::Image* (*)(const std::string&);
using PeerDecoder = bool (*)(const std::string&, Pixels&);

// Milliseconds of one call of each side: the best of many short batches taken in turn,
// so that load from other work on the machine falls on both sides alike.
inline std::pair<double, double> BestInTurn(const std::function<void()>& ours, const std::function<void()>& peer) {
    using Clock = std::chrono::steady_clock;
    // 30 rounds of 4 calls give 120 timed calls per side, alternating batch by batch.
    constexpr int ROUNDS = 30;
    constexpr int BATCH = 4;
    auto batch = [](const std::function<void()>& work) {
        const auto start = Clock::now();
        for (int i = 0; i < BATCH; ++i) work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / BATCH;
    };
    // One untimed call per side comes first, so the first timed batch does not pay for cold caches
    // or file pages.
    ours();
    peer();
    // The result is the minimum over rounds of each batch's mean. For example, batches of 8.2 ms
    // and 7.9 ms give 7.9.
    double oursBest = 1e300, peerBest = 1e300;
    for (int round = 0; round < ROUNDS; ++round) {
        oursBest = std::min(oursBest, batch(ours));
        peerBest = std::min(peerBest, batch(peer));
    }
    return {oursBest, peerBest};
}

// Times both sides on one file and checks once that they decode to the same pixels.
inline Row Compare(const char* work, const char* peerName, const std::string& path, Decoder ours,
                   PeerDecoder peer) {
    std::unique_ptr<Orvo::ImageLib::Image> image(ours(path));
    Pixels reference;
    // The peer runs for the reference only when ours returned an image.
    const bool decoded = image != nullptr && peer(path, reference);
    // The comparison needs matching size and byte-identical pixels at 4 bytes each. A mismatch
    // only marks the row, and timing still happens.
    const bool same = decoded && image->GetWidth() == reference.width && image->GetHeight() == reference.height &&
                      std::memcmp(image->GetBits(), reference.bits.get(),
                                  size_t(reference.width) * size_t(reference.height) * 4) == 0;
    // Each timed call opens, reads and decodes the file, then frees the result. The temporary
    // unique_ptr deletes the image at once.
    const auto [oursMs, peerMs] = BestInTurn([&] { std::unique_ptr<Orvo::ImageLib::Image>(ours(path)); },
                                             [&] {
                                                 Pixels pixels;
                                                 peer(path, pixels);
                                             });
    return Row{work, peerName, oursMs, peerMs, same};
}

// The decode rows under their own heading: each has one peer library.
inline void PrintTable() {
    const std::vector<uint8_t> rgb = PictureRgb();
    const std::string jpeg = TempPath(".jpg"), png = TempPath(".png"), gif = TempPath(".gif");
    // The writes short-circuit, so after the first failure the later files are not written.
    if (!WriteJpeg(jpeg, rgb) || !WritePng(png, rgb) || !WriteGif(gif, rgb)) {
        std::printf("could not write the decode files in /tmp\n");
        return;
    }
    const std::vector<Row> rows = {
        Compare("JPEG q80 1024x1024 decode", "libjpeg-turbo", jpeg, Orvo::ImageLib::ReadJpegImage, PeerJpeg),
        Compare("PNG RGBA 1024x1024 decode", "libpng", png, Orvo::ImageLib::ReadPngImage, PeerPng),
        Compare("GIF 256-colour 1024x1024", "giflib", gif, Orvo::ImageLib::ReadGifImage, PeerGif),
    };
    // The ratio is ours / peer, so above 1 means ImageLib is slower. For example, 12 ms against 8
    // ms prints 1.50x.
    std::printf("\n%-28s %-20s %10s %10s %-14s %8s\n", "work", "route", "ours ms", "peer ms", "peer", "ratio");
    for (const Row& row : rows) {
        std::printf("%-28s %-20s %10.3f %10.3f %-14s %7.2fx%s\n", row.work, "ImageLib", row.ours, row.peer,
                    row.peerName, row.ours / row.peer, row.samePixels ? "" : "  (pixels differ!)");
    }
    // The temporary files are removed only after every row is timed.
    std::remove(jpeg.c_str());
    std::remove(png.c_str());
    std::remove(gif.c_str());
}

}  // namespace decodepeers
