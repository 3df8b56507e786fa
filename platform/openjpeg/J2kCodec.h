// J2kCodec.h - the "j2k-codec.dll" pseudo-module: JPEG-2000 decoding over libopenjp2
// behind the codec library's entry points. Private to the platform layer.
#pragma once

#include "platform/Backend.h"

#include <vector>

#include "platform/Library.h"

namespace win32 {

// The exports of "j2k-codec.dll", under the decorated names of the library's stdcall
// functions; the library loader registers them as one of its built-in modules.
std::vector<ModuleExport> J2kCodecExports();

}  // namespace win32
