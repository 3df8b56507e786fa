// SystemSound.cpp - PlaySoundA on a system without a sound scheme or a player of its own.
#include "platform/SystemSound.h"

namespace win32 {

BOOL PlaySoundA(LPCSTR, HMODULE, DWORD) { return FALSE; }

}  // namespace win32
