// DebugCapture.h - collects debugger output and debug assertions for one test's scope.
#pragma once

#include <string>
#include <vector>

#include "platform/DebugOutput.h"

// While alive, it collects debug output into one string and each assertion's text into a list. On
// destruction it puts back the sink and hook it replaced. Copying is deleted because both
// installed lambdas capture this.
class DebugCapture {
public:
    DebugCapture() {
        mPrevSink = win32::SetDebugOutputSink([this](const std::string& text) { mOutput += text; });
        mPrevHook = win32::SetDebugAssertHook(
            [this](const char*, int, const char* text) { mAssertions.push_back(text ? text : ""); });
    }
    ~DebugCapture() {
        win32::SetDebugOutputSink(mPrevSink);
        win32::SetDebugAssertHook(mPrevHook);
    }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::string& Output() const { return mOutput; }
    const std::vector<std::string>& Assertions() const { return mAssertions; }

private:
    std::string mOutput;
    std::vector<std::string> mAssertions;
    win32::DebugOutputSink mPrevSink;
    win32::DebugAssertHook mPrevHook;
};
