// CrashRawFacts.h - what a crashed process leaves by itself when no report helper took
// its crash: a short text of the fault on stderr and in "crash.txt", and the demo it was
// recording, all written with async-signal-safe calls from the fault handler.
#pragma once

#include "framework/app/CrashFacts.h"

namespace Orvo {

class CrashRawFacts {
public:
    // Writes the text and saves the demo. helperPath names the helper that was tried
    // (empty when none was found).
    static void Write(const CrashFactsHeader& header, const CrashSources& sources, const char* helperPath);
    // The text alone, into the memory given; its length (cut at the memory's end).
    static size_t FormatText(const CrashFactsHeader& header, const CrashSources& sources, const char* helperPath,
                             char* out, size_t capacity);
    // Saves the demo being recorded to the file it names, ended by a padding command as
    // the helper would; false when none was recorded or the file cannot be written.
    static bool SaveDemo(const CrashFactsHeader& header, const CrashSources& sources);
};

}  // namespace Orvo
