// AudioLibraries.cpp - registers our two audio libraries with the library loader.
#include "platform/AudioLibraries.h"

#include "platform/music/AudioLibraryExports.h"

namespace win32 {

void RegisterAudioLibraryModules() {
    RegisterModule("bass.dll", BassLibraryExports());
    RegisterModule("fmod.dll", FModLibraryExports());
}

}  // namespace win32
