// OggPak.cpp - the callbacks libvorbisidec reads through. Its callback types take size_t
// counts, 64-bit offsets and void* sources, the pak functions int counts, long offsets
// and pak handles, so each callback converts its arguments instead of the functions being
// cast to the library's types.
#include "framework/sound/OggPak.h"

#include <algorithm>
#include <climits>

#include "framework/resources/PakInterface.h"

namespace Orvo {

namespace {

size_t OggPakRead(void* buffer, size_t elementSize, size_t count, void* file) {
    if (file == nullptr || elementSize == 0 || elementSize > size_t(INT_MAX)) return 0;
    const size_t fitting = std::min(count, size_t(INT_MAX) / elementSize);
    const int read = PakFRead(buffer, int(elementSize), int(fitting), static_cast<PakFileHandle*>(file));
    return read > 0 ? size_t(read) : 0;
}

int OggPakClose(void* file) { return file == nullptr ? -1 : PakFClose(static_cast<PakFileHandle*>(file)); }

long OggPakTell(void* file) { return file == nullptr ? -1 : PakFTell(static_cast<PakFileHandle*>(file)); }

}  // namespace

int OggPakSeek(void* file, ogg_int64_t offset, int whence) {
    if (file == nullptr) return -1;
    // long is 64 bits here, so the whole offset is kept.
    return PakFSeek(static_cast<PakFileHandle*>(file), long(offset), whence);
}

int OggPakOpen(PakFileHandle* file, OggVorbis_File* state, const char* initial, long initialBytes) {
    ov_callbacks callbacks{};
    callbacks.read_func = &OggPakRead;
    callbacks.seek_func = &OggPakSeek;
    callbacks.close_func = &OggPakClose;
    callbacks.tell_func = &OggPakTell;
    return ov_open_callbacks(file, state, initial, initialBytes, callbacks);
}

}  // namespace Orvo
