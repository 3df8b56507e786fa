// J2kCodec.h - the "j2k-codec.dll" pseudo-module: JPEG-2000 decoding over libopenjp2
// behind the codec library's entry points. Private to the platform layer.
#pragma once

namespace win32 {

// Registers the module under "j2k-codec.dll" (once per process).
void RegisterJ2kCodecModule();

}  // namespace win32
