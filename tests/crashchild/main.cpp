// crashchild - a program that crashes on purpose, for the crash reporter's tests. It is
// built optimised and without sanitizers, so that a fault inside the allocator meets the
// system's own allocator with its locks, as in a shipped program. It installs the crash
// handler with a stand-in application that records a demo, then:
//   crashchild null-write DEMOFILE   writes through a null pointer on a second thread
//   crashchild heap DEMOFILE         corrupts the heap and frees, while a second thread
//                                    keeps allocating
//   crashchild overflow DEMOFILE     overflows the stack of a second thread that holds
//                                    a handler stack of its own, as the framework's do
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "framework/app/CrashHandler.h"
#include "framework/core/Buffer.h"

namespace {

using namespace Orvo;

struct StandInApp {
    bool showWindow = true;
    bool allowUpload = true;
    std::string host;
    std::string product = "Crash Child";
    std::string version = "1.0";
    uint32_t timeLoaded = 0;
    bool windowed = true;
    uint32_t primaryThread = 0x1234;
    bool crashed = false;
    bool recording = true;
    bool playing = false;
    std::string demoFile;
    uint32_t seed = 77;
    int updateCount = 40;
    int lastDemoUpdate = 3;
    Buffer demo;
    std::list<std::pair<std::string, int>> markers{{"start", 1}};
    // Lies in the file "silenced.flag", so that the test sees the handler raise it.
    std::atomic<bool>* silenced = nullptr;
};

StandInApp* gApp = nullptr;

void Sources(CrashSources* sources) {
    StandInApp& app = *gApp;
    sources->mShowWindow = &app.showWindow;
    sources->mAllowUpload = &app.allowUpload;
    sources->mReportHost = &app.host;
    sources->mProductName = &app.product;
    sources->mProductVersion = &app.version;
    sources->mTimeLoaded = &app.timeLoaded;
    sources->mWindowedWanted = &app.windowed;
    sources->mPrimaryThreadId = &app.primaryThread;
    sources->mCrashed = &app.crashed;
    sources->mRecordingDemo = &app.recording;
    sources->mPlayingDemo = &app.playing;
    sources->mDemoFileName = &app.demoFile;
    sources->mRandSeed = &app.seed;
    sources->mUpdateCount = &app.updateCount;
    sources->mLastDemoUpdateCount = &app.lastDemoUpdate;
    sources->mDemoBuffer = &app.demo;
    sources->mDemoMarkers = &app.markers;
    sources->mAudioSilenced = app.silenced;
}

// The flag in a one-byte file shared with whoever reads it after the crash.
std::atomic<bool>* FlagInFile(const char* name) {
    const int fd = open(name, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, 1) != 0) return nullptr;
    void* place = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return place == MAP_FAILED ? nullptr : new (place) std::atomic<bool>(false);
}

__attribute__((noinline)) void WriteThroughNull(volatile int* target) { *target = 1; }

// Where the blocks go, so that the compiler keeps every allocation and write.
void* volatile gKept[2];

__attribute__((noinline)) void CorruptAndFree() {
    // Two blocks too large for the per-thread caches: freeing the first takes the arena's
    // lock and finds the size of the next one overwritten, and glibc aborts holding it.
    gKept[0] = std::malloc(4096);
    gKept[1] = std::malloc(4096);
    auto* past = static_cast<unsigned char*>(gKept[0]);
    std::memset(past + 4096, 0xFF, 16);
    std::free(gKept[0]);
    std::free(gKept[1]);
}

// Each call keeps a page of its own on the stack until the stack runs out: the recursion
// without an end is the point, so the compiler's warning about it is turned off here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(int depth) {
    volatile char page[4096];
    page[0] = char(depth);
    return Recurse(depth + 1) + page[0];
}
#pragma GCC diagnostic pop

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: crashchild null-write|heap|overflow DEMOFILE\n");
        return 2;
    }
    static StandInApp app;
    app.demoFile = argv[2];
    // Three bytes of a demo stream with 20 bits written.
    app.demo.mData = {0x12, 0x34, 0x05};
    app.demo.mDataBitSize = 20;
    app.demo.mWriteBitPos = 20;
    app.silenced = FlagInFile("silenced.flag");
    gApp = &app;
    CrashHandler::Install(&Sources);

    const std::string mode = argv[1];
    if (mode == "null-write") {
        static volatile int* nowhere = nullptr;
        std::thread([] { WriteThroughNull(nowhere); }).join();
    } else if (mode == "overflow") {
        std::thread([] {
            const CrashHandler::ThreadStack handlerStack;
            Recurse(0);
        }).join();
    } else if (mode == "heap") {
        std::thread busy([] {
            while (true) {
                void* block = std::malloc(size_t(64 + std::rand() % 8192));
                std::free(block);
            }
        });
        CorruptAndFree();
        busy.join();
    }
    std::fprintf(stderr, "crashchild: no crash\n");
    return 3;
}
