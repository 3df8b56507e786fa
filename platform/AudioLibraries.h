// AudioLibraries.h - the audio libraries programs load by name: "bass.dll" and
// "fmod.dll" are pseudo-modules of our own, playing tracker modules (libopenmpt), Ogg
// Vorbis and MP3 files through the DirectSound stand-in's audio device.
#pragma once

namespace win32 {

// The library loader offers both modules from its first use on. This registers them
// again, for a test that had replaced or removed them. Without an audio device they
// still load; their start-up calls then report "no device".
void RegisterAudioLibraryModules();

// The error codes of our "bass.dll", as BASS_ErrorGetCode reports them.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_NOTAVAIL = 37;

}  // namespace win32
