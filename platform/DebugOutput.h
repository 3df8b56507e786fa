// DebugOutput.h - the debugger output channel and the debug-assertion facility.
// Both write to stderr by default; tests install a sink or hook to observe them.
#pragma once

#include <functional>
#include <string>

namespace win32 {

// Sends text to the debugger output (stderr unless a sink is installed).
void OutputDebugStringA(const char* text);

// Replaces where debugger output goes; an empty function restores stderr.
// Returns the previous sink.
using DebugOutputSink = std::function<void(const std::string&)>;
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// A failed debug assertion: logged to the debugger output, counted, never fatal.
// The hook, when set, is called after the text is logged.
void DebugAssertFailed(const char* file, int line, const char* text);
int DebugAssertCount();
using DebugAssertHook = std::function<void(const char* file, int line, const char* text)>;
DebugAssertHook SetDebugAssertHook(DebugAssertHook hook);

}  // namespace win32

// Raises a debug assertion with a text when cond is false.
#define ORVO_ASSERT(cond, text)                                         \
    do {                                                                \
        if (!(cond)) ::win32::DebugAssertFailed(__FILE__, __LINE__, text); \
    } while (0)
// Raises a debug assertion unconditionally.
#define ORVO_ASSERT_FAIL(text) ::win32::DebugAssertFailed(__FILE__, __LINE__, text)
