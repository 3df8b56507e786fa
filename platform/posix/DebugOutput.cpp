// DebugOutput.cpp - debugger output to stderr or a test sink; counted assertions.
#include "platform/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace win32 {
namespace {

// Routes debugger text to a sink function installed by tests, or to stderr when none is set, and
// counts failed assertions. Each failed assertion is written out as a line and then passed to an
// optional hook. One function-local mutex guards both the sink and the hook, and accessor
// functions create the statics on first use.
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

DebugOutputSink& Sink() {
    static DebugOutputSink sink;
    return sink;
}

DebugAssertHook& AssertHook() {
    static DebugAssertHook hook;
    return hook;
}

std::atomic<int> gAssertCount{0};

}  // namespace

void OutputDebugStringA(const char* text) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
        // The sink runs while the mutex is held, so it must not call OutputDebugStringA or either
        // setter itself.
        Sink()(text);
        return;
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugOutputSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void DebugAssertFailed(const char* file, int line, const char* text) {
    gAssertCount.fetch_add(1, std::memory_order_relaxed);
    std::string message = std::string(file ? file : "?") + "(" + std::to_string(line) +
                          ") : Assertion failed: " + (text ? text : "") + "\n";
    OutputDebugStringA(message.c_str());
    // The hook is copied under the lock and called after the lock is released, so a hook may log
    // or replace itself without deadlocking.
    DebugAssertHook hook;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        hook = AssertHook();
    }
    if (hook) hook(file, line, text);
}

int DebugAssertCount() { return gAssertCount.load(std::memory_order_relaxed); }

DebugAssertHook SetDebugAssertHook(DebugAssertHook hook) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    DebugAssertHook previous = std::move(AssertHook());
    AssertHook() = std::move(hook);
    return previous;
}

}  // namespace win32
