// OrvoAppBaseCommandLine.cpp - the command-line options and the numbered demo files.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <set>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"

namespace Orvo {
namespace {

// atoi without its overflow: no number gives 0; false for a number outside int's range.
bool ToInt(const std::string& text, int* out) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    *out = 0;
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
    *out = int(value);
    return true;
}

// The number in "<prefix><N>..." (sign and leading blanks allowed, as a scanned %d
// takes them); false when the name does not start with the prefix and a number.
bool NumberAfterPrefix(const std::string& name, const std::string& prefix, int* number) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    size_t at = prefix.size();
    while (at < name.size() && (name[at] == ' ' || name[at] == '\t')) ++at;
    size_t digits = at;
    if (digits < name.size() && (name[digits] == '-' || name[digits] == '+')) ++digits;
    if (digits >= name.size() || name[digits] < '0' || name[digits] > '9') return false;
    // A number too large for int does not parse.
    return ToInt(name.substr(at), number);
}

// GetSharedDataFolder in front of a name unless it is absolute already: a drive or a
// root-relative Windows path, or a path from this system's root.
std::string MakeDemoNameAbsolute(const std::string& name, const std::string& sharedFolder) {
    if (name.size() >= 2 && name[1] == ':') return name;
    if (name.size() >= 3 && name[2] == '\\') return name;
    if (!name.empty() && name[0] == '/') return name;
    return sharedFolder + name;
}

}  // namespace

void OrvoAppBase::ReadCommandLine() {
    mCommandLineParsed = true;
    const std::string line = win32::GetCommandLineA();
    size_t pathEnd = 0;
    if (!line.empty() && line[0] == '"') {
        const size_t closing = line.find('"', 1);
        // A quoted program path that never closes leaves nothing to read.
        if (closing == std::string::npos) return;
        pathEnd = closing + 1;
    }
    const size_t blank = line.find(' ', pathEnd);
    if (blank == std::string::npos) return;
    SplitCommandLine(line.substr(blank + 1));
}

void OrvoAppBase::SplitCommandLine(const std::string& text) {
    std::string name;
    std::string value;
    bool inQuotes = false;
    bool afterEquals = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool itemEnds = false;
        if (c == '"') {
            inQuotes = !inQuotes;
            itemEnds = !inQuotes;
        } else if (c == ' ' && !inQuotes) {
            itemEnds = true;
        } else if (c == '=') {
            afterEquals = true;
        } else if (afterEquals) {
            value += c;
        } else {
            name += c;
        }
        if (i + 1 == text.size()) itemEnds = true;
        // An item without a name is dropped, and what it gathered carries on.
        if (!itemEnds || name.empty()) continue;
        ApplyCommandLineParam(name, value);
        name.clear();
        value.clear();
        afterEquals = false;
    }
}

void OrvoAppBase::ApplyCommandLineParam(const std::string& name, const std::string& value) {
    const auto refuse = [&] {
        ShowErrorBoxA(GetStringProperty("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        // A refused option is a failed start, so the exit code says so.
        ExitApp(1);
    };
    if (name == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-record") {
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-demofile") {
        mDemoFileName = MakeDemoNameAbsolute(value, GetSharedDataFolder());
    } else if (name == "-recnum") {
        int keep = 0;
        if (!ToInt(value, &keep)) return refuse();
        if (keep < 1) keep = 5;
        const int newest = DeleteOldDemoFiles(mDemoFilePrefix, keep, true);
        // The next number would pass int's range.
        if (newest == INT_MAX) return refuse();
        mDemoFileName = MakeDemoNameAbsolute(mDemoFilePrefix + std::to_string(newest + 1) + ".dmo",
                                             GetSharedDataFolder());
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (name == "-playnum") {
        int count = 0;
        if (!ToInt(value, &count)) return refuse();
        const int back = count > 1 ? count - 1 : 0;
        const int newest = DeleteOldDemoFiles(mDemoFilePrefix, back, false);
        // Counting back would pass int's range.
        if (newest < INT_MIN + back) return refuse();
        mDemoFileName = mDemoFilePrefix + std::to_string(newest - back) + ".dmo";
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (name == "-crash") {
        // A deliberate fault, so that the crash reporter can be tried out.
        std::raise(SIGSEGV);
    } else if (name == "-screensaver") {
        mScreenSaverMode = true;
    } else if (name == "-changedir") {
        mChangeDirTo = value;
    } else {
        refuse();
    }
}

int OrvoAppBase::DeleteOldDemoFiles(const std::string& prefix, int keep, bool deleteOldest) {
    win32::WIN32_FIND_DATAA found{};
    const std::string pattern = prefix + "*.dmo";
    win32::HANDLE find = win32::FindFirstFileA(pattern.c_str(), &found);
    if (find == win32::INVALID_HANDLE_VALUE) return 0;
    // The enumeration lists names only; the prefix's folder part is matched against them
    // as given, so a prefix with a folder finds nothing numbered.
    std::set<int> numbers;
    do {
        int number = 0;
        if (NumberAfterPrefix(found.cFileName, prefix, &number)) numbers.insert(number);
    } while (win32::FindNextFileA(find, &found));
    win32::FindClose(find);
    if (numbers.empty()) return 0;
    const int newest = *numbers.rbegin();
    if (keep - 1 < int(numbers.size()) && deleteOldest) {
        const std::string oldest = prefix + std::to_string(*numbers.begin()) + ".dmo";
        win32::DeleteFileA(oldest.c_str());
    }
    return newest;
}

}  // namespace Orvo
