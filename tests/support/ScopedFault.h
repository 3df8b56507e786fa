// ScopedFault.h - a fault injected into a platform stand-in for one scope: set when the
// guard is made, cleared when it goes, so an assertion that ends a test early cannot
// leave the fault behind for the next test.
#pragma once

#include "platform/DirectDraw.h"
#include "platform/DirectSound.h"
#include "platform/Win32Types.h"

template <typename Operation, void (*SetFault)(Operation, win32::HRESULT)>
class ScopedFault {
public:
    ScopedFault(Operation operation, win32::HRESULT result) : mOperation(operation) { SetFault(operation, result); }
    ~ScopedFault() { SetFault(mOperation, win32::S_OK); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    Operation mOperation;
};

using ScopedDirectDrawFault = ScopedFault<win32::DirectDrawFault, &win32::DirectDrawSetFault>;
using ScopedDirectSoundFault = ScopedFault<win32::DirectSoundFault, &win32::DirectSoundSetFault>;
