// OggPak.h - opens an Ogg Vorbis stream (libvorbisidec) on a file of the pak layer, so an
// Ogg file may come from the pak archive.
#pragma once

#include <tremor/ivorbisfile.h>

namespace Orvo {

struct PakFileHandle;

// ov_open_callbacks over the pak functions; its result (negative on failure, and then
// the file is still open and the caller's to close).
int OggPakOpen(PakFileHandle* file, OggVorbis_File* state, const char* initial, long initialBytes);
// The seek callback: -1 for a null handle, else PakFSeek with the same origin.
int OggPakSeek(void* file, ogg_int64_t offset, int whence);

}  // namespace Orvo
