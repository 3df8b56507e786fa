// CritSect.h - the framework's lock: a wrapper that owns one Windows critical section and
// a guard that holds it for the length of a scope.
#pragma once

#include "platform/Threads.h"

namespace Orvo {

class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    win32::CRITICAL_SECTION mCriticalSection;
};

// Enters the section on construction and leaves it on every way out of the scope.
// The section may be entered again by the thread that holds it.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection* section);
    ~CriticalSectionGuard();
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection* mSection;
};

}  // namespace Orvo
