// SystemSound.h - the multimedia call that plays a sound file or system sound by name.
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace win32 {

constexpr DWORD SND_SYNC = 0x00000000u;
constexpr DWORD SND_ASYNC = 0x00000001u;
constexpr DWORD SND_NODEFAULT = 0x00000002u;
constexpr DWORD SND_FILENAME = 0x00020000u;

// Plays a sound file (WAV, Ogg Vorbis or MP3) once through the audio device, replacing
// the sound this call played before; a null name stops it. A file of the system's media
// folder ("C:\Windows\Media\...") plays the system's confirmation sound, whatever its
// name. With SND_ASYNC the call returns at once, else when the sound has ended. The name
// is always taken as a file (there is no table of sound aliases). FALSE when the file
// cannot be read or no audio device can be opened.
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
// Whether a path names a file directly in a drive's Windows\Media folder (either slash,
// any case).
bool IsSystemMediaPath(const std::string& path);

}  // namespace win32
