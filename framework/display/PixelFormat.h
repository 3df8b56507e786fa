// PixelFormat.h - the texture formats Direct3D drawing uses, as single bits so that sets
// of them are masks, and their DirectDraw pixel format records.
#pragma once

#include "platform/DirectDrawTypes.h"

namespace Orvo {

enum PixelFormat {
    PIXELFORMAT_UNKNOWN = 0,
    PIXELFORMAT_A8R8G8B8 = 1,
    PIXELFORMAT_A4R4G4B4 = 2,
    PIXELFORMAT_R5G6B5 = 4,
    PIXELFORMAT_PALETTE8 = 8,
};

// Zeroes the record, sets its size and fills the format's row; any other value leaves
// only the size.
void FillDDPixelFormat(PixelFormat format, win32::DDPIXELFORMAT* pixelFormat);
// The inverse, comparing exactly; 0 for a record that is none of the four.
PixelFormat GetDDPixelFormatType(const win32::DDPIXELFORMAT* pixelFormat);
// Bytes per texel of a format (0 for none).
int PixelFormatBytes(PixelFormat format);

}  // namespace Orvo
