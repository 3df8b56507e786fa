// Backend.h - included first by every header private to the platform's backends. The
// build defines ORVO_PLATFORM_BACKEND only for platform/ itself and for the tests of its
// seams, so the framework, the game and the tools cannot include a backend header.
#pragma once

#ifndef ORVO_PLATFORM_BACKEND
#error "a platform backend header: only platform/ and the tests of its seams may include it"
#endif
