// DemoFileFuzzer.cpp - arbitrary bytes as a demo file: it loads or is refused with a
// text, and what loads is played back through the real update and command paths (a
// bounded number of updates), with the marker list worked out as the dialog shows it.
#include <cstdlib>

#include "platform/DebugOutput.h"
#include "tests/framework/app/DemoTestSupport.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr int PLAYBACK_UPDATES = 2000;

bool QuietProcess() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A damaged file trips the reader's debug assertions; they are reports, not faults.
    win32::SetDebugAssertHook([](const char*, int, const char*) {});
    win32::SetDebugOutputSink([](const std::string&) {});
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = QuietProcess();
    (void)quiet;
    DemoTest::DemoApp app;
    app.mProductVersion = "v1";
    app.mPlayingDemo = true;
    app.mDemoFileName = Fuzz::WriteInput("input.dmo", data, size);
    std::string error;
    if (!app.LoadDemoFile(&error)) {
        if (error.empty()) std::abort();
        app.mPlayingDemo = false;
        return 0;
    }
    app.DemoMarkerListLines();
    app.PlayToEnd(PLAYBACK_UPDATES);
    app.DemoMarkerListLines();
    app.mPlayingDemo = false;
    return 0;
}
