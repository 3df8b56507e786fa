// CrashHandler.cpp - the fault handler. A fault may strike anywhere, inside the allocator
// or with any lock held, so the handler calls only async-signal-safe functions on memory
// prepared at start-up: it gathers the facts, starts the report helper with _Fork and
// execve, writes the facts to it over a socket and waits (bounded until the helper says
// its window is up); when no helper stored the report it writes the raw facts itself;
// then it ends the process by the signal.
#include "framework/app/CrashHandler.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/app/CrashNotes.h"
#include "framework/app/CrashRawFacts.h"
#include "framework/core/Buffer.h"

extern char** environ;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the fault handler stores and loads these atomics");

namespace Orvo {
namespace {

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SIGNAL_COUNT = int(sizeof(FAULT_SIGNALS) / sizeof(FAULT_SIGNALS[0]));
constexpr int WAIT_STEP_MS = 50;
// What abort() raises on Windows; it has no name in the table.
constexpr uint32_t FATAL_APP_EXIT = 0x40000015;

struct sigaction gPreviousActions[SIGNAL_COUNT];
bool gInstalled = false;
CrashSourcesFunc gSources = nullptr;
char gHelperPath[PATH_MAX] = {};
char* gHelperArgv[2] = {gHelperPath, nullptr};
// The handler's working memory: the stack walk and the header it fills.
CrashFactsHeader gHeader;
uint64_t gWalkFrames[CRASH_MAX_FRAMES + 8];
uint64_t gWalkStacks[CRASH_MAX_FRAMES + 8];
// The thread that reports; a fault on another thread meanwhile waits for it to end us.
std::atomic<int> gReportingThread{0};

}  // namespace

uint32_t CrashHandler::ExceptionCodeOf(int signal, int signalCode) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS: return 0xC0000005;
    case SIGILL: return signalCode == ILL_PRVOPC ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        default: return 0xC0000090;
        }
    default: return FATAL_APP_EXIT;
    }
}

namespace {

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    const timespec pause{ms / 1000, long(ms % 1000) * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// --- Stack walk: libgcc's unwinder allocates nothing once it has been used, and it
// walks through the signal frame into the faulting function.

struct Walk {
    int count = 0;
};

_Unwind_Reason_Code TakeFrame(_Unwind_Context* context, void* argument) {
    auto* walk = static_cast<Walk*>(argument);
    if (walk->count >= int(sizeof(gWalkFrames) / sizeof(gWalkFrames[0]))) return _URC_END_OF_STACK;
    int beforeInstruction = 0;
    gWalkFrames[walk->count] = uint64_t(_Unwind_GetIPInfo(context, &beforeInstruction));
    gWalkStacks[walk->count] = uint64_t(_Unwind_GetCFA(context));
    ++walk->count;
    return _URC_NO_REASON;
}

// The frames from the faulting instruction on; the handler's own frames are left out.
void WalkStack(CrashFactsHeader* header) {
    Walk walk;
    _Unwind_Backtrace(&TakeFrame, &walk);
    int first = 0;
    for (int i = 0; i < walk.count; ++i) {
        if (header->mInstruction != 0 && gWalkFrames[i] == header->mInstruction) {
            first = i;
            break;
        }
    }
    header->mFrameCount = 0;
    for (int i = first; i < walk.count && header->mFrameCount < uint32_t(CRASH_MAX_FRAMES); ++i) {
        if (gWalkFrames[i] == 0) break;
        header->mFrames[header->mFrameCount] = gWalkFrames[i];
        header->mFrameStacks[header->mFrameCount] = gWalkStacks[i];
        ++header->mFrameCount;
    }
}

void TakeRegisters(const void* context, CrashFactsHeader* header) {
#if defined(__x86_64__)
    if (context == nullptr) return;
    const greg_t* r = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    const int order[CRASH_REGISTER_COUNT] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI,
                                             REG_RIP, REG_RSP, REG_RBP, REG_EFL, REG_CSGSFS};
    for (int i = 0; i < CRASH_REGISTER_COUNT; ++i) header->mRegisters[i] = uint64_t(r[order[i]]);
    header->mInstruction = uint64_t(r[REG_RIP]);
    header->mHasRegisters = 1;
#else
    (void)context;
    (void)header;
#endif
}

size_t DemoByteCount(const Buffer& demo) {
    const size_t bytes = size_t(demo.mDataBitSize < 0 ? 0 : (demo.mDataBitSize + 7) / 8);
    return bytes < demo.mData.size() ? bytes : demo.mData.size();
}

// The application's facts; the demo flags go off, as no more is recorded or played.
void TakeApplication(const CrashSources& sources, CrashFactsHeader* header) {
    header->mShowWindow = sources.mShowWindow == nullptr || *sources.mShowWindow ? 1 : 0;
    header->mAllowUpload = sources.mAllowUpload == nullptr || *sources.mAllowUpload ? 1 : 0;
    header->mHasApp = sources.mProductName != nullptr ? 1 : 0;
    if (header->mHasApp == 0) return;
    if (sources.mCrashed != nullptr) *sources.mCrashed = true;
    if (sources.mWindowedWanted != nullptr) header->mWindowedWanted = *sources.mWindowedWanted ? 1 : 0;
    if (sources.mPrimaryThreadId != nullptr) header->mPrimaryThreadId = *sources.mPrimaryThreadId;
    if (sources.mTimeLoaded != nullptr) header->mLoadedForMs = uint32_t(NowMs()) - *sources.mTimeLoaded;
    header->mRecordingDemo = sources.mRecordingDemo != nullptr && *sources.mRecordingDemo &&
                                     sources.mDemoBuffer != nullptr && sources.mDemoFileName != nullptr
                                 ? 1
                                 : 0;
    if (sources.mRecordingDemo != nullptr) *sources.mRecordingDemo = false;
    if (sources.mPlayingDemo != nullptr) *sources.mPlayingDemo = false;
    if (header->mRecordingDemo == 0) return;
    if (sources.mRandSeed != nullptr) header->mRandSeed = *sources.mRandSeed;
    if (sources.mUpdateCount != nullptr) header->mUpdateCount = *sources.mUpdateCount;
    if (sources.mLastDemoUpdateCount != nullptr) header->mLastDemoUpdateCount = *sources.mLastDemoUpdateCount;
    header->mDemoWriteBitPos = sources.mDemoBuffer->mWriteBitPos;
    header->mDemoDataBitSize = sources.mDemoBuffer->mDataBitSize;
    header->mMarkerCount = 0;
    if (sources.mDemoMarkers != nullptr) {
        for (auto it = sources.mDemoMarkers->begin(); it != sources.mDemoMarkers->end(); ++it) ++header->mMarkerCount;
    }
}

// --- Writing the record: send() with a time limit, never a signal for a closed peer.

struct Sender {
    int fd;
    int64_t deadline;
    bool ok = true;

    void Bytes(const void* data, size_t size) {
        const char* cursor = static_cast<const char*>(data);
        while (ok && size > 0) {
            if (NowMs() >= deadline) {
                ok = false;
                return;
            }
            const ssize_t sent = send(fd, cursor, size, MSG_NOSIGNAL);
            if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (sent <= 0) {
                ok = false;
                return;
            }
            cursor += sent;
            size -= size_t(sent);
        }
    }
    void U32(uint32_t value) {
        unsigned char bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        Bytes(bytes, sizeof(bytes));
    }
    void Blob(const char* data, size_t size) {
        U32(uint32_t(size));
        Bytes(data, size);
    }
    void Text(const std::string* text) {
        if (text == nullptr) {
            U32(0);
        } else {
            Blob(text->data(), text->size());
        }
    }
};

void SendFacts(int fd, int64_t deadline, const CrashSources& sources) {
    // A send that blocks wakes up now and then to look at the deadline.
    const timeval step{0, WAIT_STEP_MS * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &step, sizeof(step));
    Sender sender{fd, deadline};
    sender.Bytes(&gHeader, sizeof(gHeader));
    const bool app = gHeader.mHasApp != 0;
    sender.Text(app ? sources.mProductName : nullptr);
    sender.Text(app ? sources.mProductVersion : nullptr);
    sender.Text(sources.mReportHost);
    const bool demo = gHeader.mRecordingDemo != 0;
    sender.Text(demo ? sources.mDemoFileName : nullptr);
    if (demo && sources.mDemoMarkers != nullptr) {
        uint32_t left = gHeader.mMarkerCount;
        for (auto it = sources.mDemoMarkers->begin(); it != sources.mDemoMarkers->end() && left > 0; ++it, --left) {
            sender.Blob(it->first.data(), it->first.size());
            sender.U32(uint32_t(it->second));
        }
    }
    if (demo) {
        sender.Blob(reinterpret_cast<const char*>(sources.mDemoBuffer->mData.data()), DemoByteCount(*sources.mDemoBuffer));
    } else {
        sender.U32(0);
    }
    sender.Text(gHeader.mHasApp != 0 && sources.mAppNotes != nullptr ? sources.mAppNotes->Freeze() : nullptr);
    shutdown(fd, SHUT_WR);
}

pid_t StartHelper(int channel) {
    const pid_t helper = _Fork();
    if (helper != 0) return helper;
    // The helper reads the facts from its standard input.
    if (channel == 0) {
        fcntl(0, F_SETFD, 0);
    } else if (dup2(channel, 0) < 0) {
        _exit(127);
    }
    execve(gHelperPath, gHelperArgv, environ);
    _exit(127);
}

// What became of the helper: whether it stored the report, and the user's choice.
struct HelperOutcome {
    bool stored = false;
    bool debugChosen = false;
};

// Reads one word of the helper from the channel, if one waits.
void TakeHelperWord(int channel, bool* channelOpen, bool* stored, bool* windowShown) {
    pollfd entry{channel, POLLIN, 0};
    if (poll(&entry, 1, WAIT_STEP_MS) <= 0) return;
    char word = 0;
    const ssize_t got = read(channel, &word, 1);
    if (got == 0) *channelOpen = false;
    if (got != 1) return;
    if (word == CrashHandler::REPORT_STORED) *stored = true;
    if (word == CrashHandler::WINDOW_SHOWN) *windowShown = true;
}

// Waits for the helper: until the deadline while it stores the report (a helper that
// cannot is ended), then as long as the user keeps its window.
HelperOutcome AwaitHelper(pid_t helper, int channel, int64_t deadline) {
    HelperOutcome outcome;
    bool windowShown = false;
    bool channelOpen = true;
    while (windowShown || NowMs() < deadline) {
        int status = 0;
        const pid_t ended = waitpid(helper, &status, windowShown ? 0 : WNOHANG);
        if (ended == helper) {
            outcome.debugChosen = WIFEXITED(status) && WEXITSTATUS(status) == CrashHandler::HELPER_DEBUG_CHOSEN;
            // A word sent just before the helper ended may still wait in the channel.
            while (channelOpen && !outcome.stored) TakeHelperWord(channel, &channelOpen, &outcome.stored, &windowShown);
            return outcome;
        }
        if (ended < 0 && errno != EINTR) return outcome;
        if (windowShown) continue;
        if (!channelOpen) {
            SleepMs(WAIT_STEP_MS);
            continue;
        }
        TakeHelperWord(channel, &channelOpen, &outcome.stored, &windowShown);
    }
    kill(helper, SIGKILL);
    int status = 0;
    waitpid(helper, &status, 0);
    return outcome;
}

// Starts the helper, hands it the facts and waits for it.
HelperOutcome RunHelper(int64_t deadline, const CrashSources& sources) {
    HelperOutcome outcome;
    if (gHelperPath[0] == '\0') return outcome;
    int channel[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return outcome;
    const pid_t helper = StartHelper(channel[1]);
    close(channel[1]);
    if (helper > 0) {
        SendFacts(channel[0], deadline, sources);
        outcome = AwaitHelper(helper, channel[0], deadline);
    }
    close(channel[0]);
    return outcome;
}

// Hands the fault over to the helper. Unless the helper says it stored the report, the
// raw facts and the demo are written here. True when the user chose "Debug".
bool Report(int signal, const siginfo_t* info, const void* context) {
    const int64_t deadline = NowMs() + CrashHandler::HELPER_BOUND_MS;
    gHeader = CrashFactsHeader();
    gHeader.mSignal = signal;
    gHeader.mSignalCode = info != nullptr ? info->si_code : 0;
    gHeader.mExceptionCode = CrashHandler::ExceptionCodeOf(signal, gHeader.mSignalCode);
    gHeader.mThreadId = uint32_t(syscall(SYS_gettid));
    gHeader.mProcessId = int32_t(getpid());
    TakeRegisters(context, &gHeader);
    WalkStack(&gHeader);
    CrashSources sources;
    if (gSources != nullptr) gSources(&sources);
    if (sources.mAudioSilenced != nullptr) sources.mAudioSilenced->store(true);
    TakeApplication(sources, &gHeader);
    const HelperOutcome outcome = RunHelper(deadline, sources);
    if (!outcome.stored) CrashRawFacts::Write(gHeader, sources, gHelperPath);
    return outcome.debugChosen;
}

void FaultHandler(int signal, siginfo_t* info, void* context) {
    const int self = int(syscall(SYS_gettid));
    int expected = 0;
    bool debugChosen = false;
    if (gReportingThread.compare_exchange_strong(expected, self)) {
        debugChosen = Report(signal, info, context);
    } else if (expected != self) {
        // Another thread is reporting and will end the process.
        while (true) SleepMs(1000);
    }
    // Unless the user asked to debug, no core file: the report has told of the fault.
    if (!debugChosen) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }
    // The default action ends the process by this signal once the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// The helper beside the running program, or the one the environment names; none when
// neither is an executable file.
void FindHelper() {
    gHelperPath[0] = '\0';
    const char* named = std::getenv(CrashHandler::HELPER_ENVIRONMENT);
    if (named != nullptr && named[0] == '/' && std::strlen(named) < sizeof(gHelperPath)) {
        std::memcpy(gHelperPath, named, std::strlen(named) + 1);
    } else {
        char self[PATH_MAX] = {};
        const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length <= 0) return;
        char* slash = std::strrchr(self, '/');
        const size_t folder = slash != nullptr ? size_t(slash - self) + 1 : 0;
        if (folder + sizeof(CrashHandler::HELPER_NAME) > sizeof(gHelperPath)) return;
        std::memcpy(gHelperPath, self, folder);
        std::memcpy(gHelperPath + folder, CrashHandler::HELPER_NAME, sizeof(CrashHandler::HELPER_NAME));
    }
    if (access(gHelperPath, X_OK) != 0) gHelperPath[0] = '\0';
}

void* gAlternateStack = nullptr;
// The handler's frames, the unwinder and the socket calls fit well within this.
const size_t ALTERNATE_STACK_BYTES = size_t(SIGSTKSZ) * 4;

// Gives the calling thread an alternate stack of fresh memory; null when it has one
// already or none can be had.
void* AddAlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return nullptr;
    stack_t alternate{};
    alternate.ss_size = ALTERNATE_STACK_BYTES;
    alternate.ss_sp = std::malloc(alternate.ss_size);
    if (alternate.ss_sp == nullptr) return nullptr;
    if (sigaltstack(&alternate, nullptr) != 0) {
        std::free(alternate.ss_sp);
        return nullptr;
    }
    return alternate.ss_sp;
}

}  // namespace

void CrashHandler::Install(CrashSourcesFunc sources) {
    gSources = sources;
    FindHelper();
    // The unwinder sets itself up on first use, which must not happen in the handler.
    Walk warmUp;
    _Unwind_Backtrace(&TakeFrame, &warmUp);
    if (gAlternateStack == nullptr) gAlternateStack = AddAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = &FaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(FAULT_SIGNALS[i], &action, &gPreviousActions[i]);
    gInstalled = true;
}

void CrashHandler::Uninstall() {
    if (!gInstalled) return;
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(FAULT_SIGNALS[i], &gPreviousActions[i], nullptr);
    gInstalled = false;
}

CrashHandler::ThreadStack::ThreadStack() : mMemory(AddAlternateStack()) {}

CrashHandler::ThreadStack::~ThreadStack() {
    if (mMemory == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    std::free(mMemory);
}

}  // namespace Orvo
