// CrashFacts.h - what a crashed process hands its report helper: the raw facts of the
// fault (signal, addresses, registers, stack frames) and of the application (names,
// settings, the demo being recorded), and their form on the wire between the two.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace Orvo {

class Buffer;
class CrashNotes;

constexpr int CRASH_MAX_FRAMES = 64;
// The registers of the report, in the order of the report's lines.
enum CrashRegister {
    CRASH_RAX, CRASH_RBX, CRASH_RCX, CRASH_RDX, CRASH_RSI, CRASH_RDI,
    CRASH_RIP, CRASH_RSP, CRASH_RBP, CRASH_FLAGS, CRASH_SEGMENTS,
    CRASH_REGISTER_COUNT
};
constexpr uint32_t CRASH_FACTS_MAGIC = 0x4F435246;  // "FRCO"
// A wire record larger than this is refused (a demo of many hours is far smaller).
constexpr uint64_t CRASH_FACTS_MAX_BYTES = uint64_t(512) << 20;

// The fixed part of the record, written as it lies in memory: both ends are built from
// this header by the same build, and the magic and size guard against anything else.
struct CrashFactsHeader {
    uint32_t mMagic = CRASH_FACTS_MAGIC;
    uint32_t mSize = sizeof(CrashFactsHeader);
    int32_t mSignal = 0;
    int32_t mSignalCode = 0;
    uint32_t mExceptionCode = 0;
    uint32_t mThreadId = 0;
    int32_t mProcessId = 0;
    uint32_t mHasRegisters = 0;
    uint64_t mInstruction = 0;
    uint64_t mRegisters[CRASH_REGISTER_COUNT] = {};
    uint32_t mFrameCount = 0;
    uint32_t mHasApp = 0;
    uint64_t mFrames[CRASH_MAX_FRAMES] = {};
    uint64_t mFrameStacks[CRASH_MAX_FRAMES] = {};
    // Settings of the reporter.
    uint32_t mShowWindow = 1;
    uint32_t mAllowUpload = 1;
    // The application's, when it has one.
    uint32_t mWindowedWanted = 1;
    uint32_t mPrimaryThreadId = 0;
    uint32_t mLoadedForMs = 0;
    uint32_t mRecordingDemo = 0;
    uint32_t mRandSeed = 0;
    int32_t mUpdateCount = 0;
    int32_t mLastDemoUpdateCount = 0;
    int32_t mDemoWriteBitPos = 0;
    int32_t mDemoDataBitSize = 0;
    uint32_t mMarkerCount = 0;
};

// Where the crash handler finds what it hands over: pointers to the reporter's settings
// and to the application's own members, read when a crash happens (the demo flags are
// then switched off). The application's pointers are null when there is none.
struct CrashSources {
    const bool* mShowWindow = nullptr;
    const bool* mAllowUpload = nullptr;
    const std::string* mReportHost = nullptr;
    const std::string* mProductName = nullptr;
    const std::string* mProductVersion = nullptr;
    const uint32_t* mTimeLoaded = nullptr;
    const bool* mWindowedWanted = nullptr;
    const uint32_t* mPrimaryThreadId = nullptr;
    bool* mCrashed = nullptr;
    bool* mRecordingDemo = nullptr;
    bool* mPlayingDemo = nullptr;
    const std::string* mDemoFileName = nullptr;
    const uint32_t* mRandSeed = nullptr;
    const int* mUpdateCount = nullptr;
    const int* mLastDemoUpdateCount = nullptr;
    const Buffer* mDemoBuffer = nullptr;
    const std::list<std::pair<std::string, int>>* mDemoMarkers = nullptr;
    // What the application said about itself, frozen at the crash.
    CrashNotes* mAppNotes = nullptr;
    // Raised at once: the sound output goes silent.
    std::atomic<bool>* mAudioSilenced = nullptr;
};
// Fills the sources; called in the signal handler, so it may only read pointers.
using CrashSourcesFunc = void (*)(CrashSources* sources);

// The record as the helper reads it. After the header come, each as a 32-bit length and
// its bytes: product name, product version, report host, demo file name, then per
// marker its name and a 32-bit number, then the demo stream's bytes, and last the
// application's notes (CrashNotes' byte form; empty when it published none).
struct CrashFacts {
    CrashFactsHeader mHeader;
    std::string mProductName;
    std::string mProductVersion;
    std::string mReportHost;
    std::string mDemoFileName;
    std::vector<std::pair<std::string, int32_t>> mMarkers;
    std::string mDemoBytes;
    std::string mAppNotes;

    // The wire form, as the crash handler writes it.
    std::string Encode() const;
    // Reads a whole record; false, with a reason, for a short, long or foreign one.
    bool Decode(const std::string& bytes, std::string* error);
};

}  // namespace Orvo
