// Registered.h - the one registered implementation of an interface that a lower layer
// declares and the application implements: the application registers itself when it is
// made, and code that has no pointer of its own asks for the current one.
#pragma once

namespace Orvo {

template <typename Interface>
class Registered {
public:
    // Null while nothing is registered (no application, or tests without one).
    static Interface* Current() { return sCurrent; }
    static void SetCurrent(Interface* current) { sCurrent = current; }

private:
    static inline Interface* sCurrent = nullptr;
};

}  // namespace Orvo
