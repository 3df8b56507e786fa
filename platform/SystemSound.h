// SystemSound.h - the multimedia call that plays a sound file or system sound by name.
#pragma once

#include "platform/Win32Types.h"

namespace win32 {

constexpr DWORD SND_SYNC = 0x00000000u;
constexpr DWORD SND_ASYNC = 0x00000001u;
constexpr DWORD SND_NODEFAULT = 0x00000002u;
constexpr DWORD SND_FILENAME = 0x00020000u;

// This system has no sound scheme and no player outside the application's own mixer, so
// no sound is played and the answer is FALSE, as when a sound cannot be found.
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

}  // namespace win32
