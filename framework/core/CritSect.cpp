// CritSect.cpp - the critical-section wrapper and its scoped guard.
#include "framework/core/CritSect.h"

namespace Orvo {

// The section must outlive every guard that uses it, because the guard leaves it through a stored
// pointer.
CriticalSection::CriticalSection() { win32::InitializeCriticalSection(&mCriticalSection); }

CriticalSection::~CriticalSection() { win32::DeleteCriticalSection(&mCriticalSection); }

// The pointer is dereferenced without a check and must not be null. The call blocks until this
// thread holds the section.
CriticalSectionGuard::CriticalSectionGuard(CriticalSection* section) : mSection(section) {
    win32::EnterCriticalSection(&mSection->mCriticalSection);
}

// This leaves the same section the constructor entered.
CriticalSectionGuard::~CriticalSectionGuard() { win32::LeaveCriticalSection(&mSection->mCriticalSection); }

}  // namespace Orvo
