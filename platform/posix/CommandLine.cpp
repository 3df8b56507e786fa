// CommandLine.cpp - the stored command-line text.
#include "platform/CommandLine.h"

#include <mutex>

namespace platform {
namespace {

// Keeps one process-wide command-line string behind a mutex. Startup code sets it, either as ready
// text or by joining argc and argv, and GetCommandLineA hands out a pointer into it. If nothing
// was set before the first GetCommandLineA, that call stores a quoted placeholder name instead.
std::mutex gMutex;
std::string gCommandLine;
bool gSet = false;

std::string Quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t") == std::string::npos) return argument;
    return "\"" + argument + "\"";
}

}  // namespace

// Arguments are joined by single spaces, and later ones are quoted only when empty or holding a
// space or tab. For example, {"/bin/app", "a b", "x"} gives "/bin/app" and "a b" each in quotes,
// then x bare.
std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        // The program path is always quoted, as the shell of Windows starts programs.
        if (i > 0) text += ' ';
        text += i == 0 ? "\"" + argument + "\"" : Quoted(argument);
    }
    return text;
}

void SetCommandLineFromArguments(int argc, const char* const* argv) { SetCommandLineText(JoinCommandLine(argc, argv)); }

void SetCommandLineText(const std::string& text) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCommandLine = text;
    gSet = true;
}

}  // namespace platform

namespace win32 {

LPSTR GetCommandLineA() {
    std::lock_guard<std::mutex> lock(platform::gMutex);
    if (!platform::gSet) {
        platform::gCommandLine = "\"program\"";
        platform::gSet = true;
    }
    return platform::gCommandLine.data();
}

}  // namespace win32
