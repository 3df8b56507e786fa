// CommandLine.h - the process command line as Windows hands it over: one text with the
// program path in double quotes, then the arguments, each quoted when it holds blanks.
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace win32 {

// The text set by SetCommandLineFromArguments (the program path alone before that).
LPSTR GetCommandLineA();

}  // namespace win32

namespace platform {

// Joins argv into the Windows form; main calls this before the application reads it.
std::string JoinCommandLine(int argc, const char* const* argv);
void SetCommandLineFromArguments(int argc, const char* const* argv);
void SetCommandLineText(const std::string& text);

}  // namespace platform
