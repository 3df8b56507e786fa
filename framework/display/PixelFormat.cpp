// PixelFormat.cpp - DirectDraw records of the texture formats and the matcher that reads
// them back.
#include "framework/display/PixelFormat.h"

namespace Orvo {

using namespace win32;

namespace {

// A format with an alpha channel carries both flags, and the matcher compares flags exactly, so a
// record with any further flag bit matches no row.
constexpr DWORD RGB_ALPHA_FLAGS = DDPF_RGB | DDPF_ALPHAPIXELS;
constexpr DWORD PALETTE_FLAGS = DDPF_RGB | DDPF_PALETTEINDEXED8;

struct FormatRow {
    PixelFormat format;
    DWORD flags, bits, red, green, blue, alpha;
};

// There is one row per format, and each row is both what FillDDPixelFormat writes and what
// GetDDPixelFormatType looks for. The two 16-bit rows differ in their flags before their masks.
constexpr FormatRow FORMAT_ROWS[] = {
    {PIXELFORMAT_A8R8G8B8, RGB_ALPHA_FLAGS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {PIXELFORMAT_A4R4G4B4, RGB_ALPHA_FLAGS, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {PIXELFORMAT_R5G6B5, DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0},
    {PIXELFORMAT_PALETTE8, PALETTE_FLAGS, 8, 0, 0, 0, 0},
};

}  // namespace

void FillDDPixelFormat(PixelFormat format, DDPIXELFORMAT* pixelFormat) {
    *pixelFormat = DDPIXELFORMAT{};
    pixelFormat->dwSize = sizeof(DDPIXELFORMAT);
    // The loop does not stop at a match, but each format has a single row, so at most one row is
    // written.
    for (const FormatRow& row : FORMAT_ROWS) {
        if (row.format != format) continue;
        pixelFormat->dwFlags = row.flags;
        pixelFormat->dwRGBBitCount = row.bits;
        pixelFormat->dwRBitMask = row.red;
        pixelFormat->dwGBitMask = row.green;
        pixelFormat->dwBBitMask = row.blue;
        pixelFormat->dwRGBAlphaBitMask = row.alpha;
    }
}

PixelFormat GetDDPixelFormatType(const DDPIXELFORMAT* pixelFormat) {
    for (const FormatRow& row : FORMAT_ROWS) {
        // Flags and depth narrow the rows to one: a 16-bit record with DDPF_RGB alone can only be
        // R5G6B5, and one that also has DDPF_ALPHAPIXELS can only be A4R4G4B4.
        if (pixelFormat->dwFlags != row.flags || pixelFormat->dwRGBBitCount != row.bits) continue;
        // A palette format is known by its flags and depth; its masks mean nothing.
        if (row.format == PIXELFORMAT_PALETTE8) return row.format;
        if (pixelFormat->dwRBitMask == row.red && pixelFormat->dwGBitMask == row.green &&
            pixelFormat->dwBBitMask == row.blue && pixelFormat->dwRGBAlphaBitMask == row.alpha) {
            return row.format;
        }
    }
    // The same result comes from a right depth with a different mask, such as a 5-5-5 record.
    return PIXELFORMAT_UNKNOWN;
}

int PixelFormatBytes(PixelFormat format) {
    switch (format) {
        case PIXELFORMAT_A8R8G8B8: return 4;
        case PIXELFORMAT_A4R4G4B4:
        case PIXELFORMAT_R5G6B5: return 2;
        case PIXELFORMAT_PALETTE8: return 1;
        // Both PIXELFORMAT_UNKNOWN and any combined mask value fall through here.
        default: return 0;
    }
}

}  // namespace Orvo
