// ImageLibJpeg.h - what the JPEG reader and writer share: libjpeg's error record with
// the jump buffer its error exit returns through.
#pragma once

#include <csetjmp>
#include <cstdio>

// The Windows types come first: libjpeg defines TRUE and FALSE as macros when they
// are not macros already, which would break their declarations.
#include "platform/Win32Types.h"

#include <jpeglib.h>

namespace Orvo::ImageLib {

// Ordinary progressive files have about ten scans; a file of thousands costs seconds to
// decode, so the reader stops after this many.
constexpr int MAX_JPEG_SCANS = 100;

struct JpegErrorMgr {
    jpeg_error_mgr mPub;
    std::jmp_buf mJumpBuffer;
};

// Prints the library's message, then jumps back to the reader or writer.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo);

}  // namespace Orvo::ImageLib
