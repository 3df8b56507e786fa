// CrashReporter.cpp - fault signals handed to a helper process that writes the crash
// report, copies it to the clipboard, flushes the demo and shows the crash window, and the
// texts of the report and of its upload.
#include "framework/app/CrashReporter.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "framework/app/DemoCommand.h"
#include "framework/app/HTTPTransfer.h"
#include "framework/app/OrvoAppBase.h"
#include "platform/Library.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"

namespace Orvo {

const ExceptionName ExceptionNameTable[30] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

bool gCrashAttachFile = false;
bool gShowCrashWindow = true;
bool gAllowCrashUpload = true;

namespace {

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SIGNAL_COUNT = int(sizeof(FAULT_SIGNALS) / sizeof(FAULT_SIGNALS[0]));
// How long the faulting process waits for its report helper to store the report before it
// ends anyway; once the crash window is up, it waits for the user as long as it takes.
constexpr int HELPER_WAIT_STEPS = 200;
constexpr int HELPER_WAIT_STEP_MS = 50;
// The helper's exit status when the user chose "Debug".
constexpr int HELPER_DEBUG_CHOSEN = 2;
// How much of a module's file name goes into a DirectX version line.
constexpr int MODULE_NAME_SIZE = 256;
// What abort() raises on Windows; it has no name in the table.
constexpr uint32_t FATAL_APP_EXIT = 0x40000015;
constexpr int MAX_FRAMES = 64;

struct sigaction gPreviousActions[SIGNAL_COUNT];
bool gInstalled = false;
void* gAlternateStack = nullptr;
// In the helper: the pipe on which it says that the crash window is up.
int gWindowShownFd = -1;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

const void* InstructionPointer(const void* context) {
#if defined(__x86_64__)
    if (context != nullptr) {
        return reinterpret_cast<const void*>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    }
#endif
    (void)context;
    return nullptr;
}

std::string RegisterText(const void* context) {
#if defined(__x86_64__)
    if (context == nullptr) return "";
    const greg_t* r = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    return Format("RAX:%016llX RBX:%016llX RCX:%016llX\r\nRDX:%016llX RSI:%016llX RDI:%016llX\r\n",
                  (unsigned long long)r[REG_RAX], (unsigned long long)r[REG_RBX], (unsigned long long)r[REG_RCX],
                  (unsigned long long)r[REG_RDX], (unsigned long long)r[REG_RSI], (unsigned long long)r[REG_RDI]) +
           Format("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", (unsigned long long)r[REG_RIP],
                  (unsigned long long)r[REG_RSP], (unsigned long long)r[REG_RBP]) +
           Format("Flags:%08llX\r\n", (unsigned long long)r[REG_EFL]) + "\r\n";
#else
    (void)context;
    return "";
#endif
}

// The module of an address and the address's offset in it; false when it lies in none.
bool LogicalAddress(const void* address, std::string* module, uintptr_t* offset) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
    *module = info.dli_fname;
    *offset = uintptr_t(address) - uintptr_t(info.dli_fbase);
    return true;
}

std::string StackText() {
    void* frames[MAX_FRAMES];
    const int count = backtrace(frames, MAX_FRAMES);
    std::string text;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        const bool found = dladdr(frames[i], &info) != 0;
        if (found && info.dli_sname != nullptr) {
            int status = -1;
            std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status),
                                                             &std::free);
            text += Format("%016" PRIXPTR " %s+0x%" PRIXPTR "\r\n", uintptr_t(frames[i]),
                           status == 0 && name ? name.get() : info.dli_sname,
                           uintptr_t(frames[i]) - uintptr_t(info.dli_saddr));
        } else if (found && info.dli_fname != nullptr) {
            // Section 1 is the module's image, so that a map file can name the address.
            text += Format("%016" PRIXPTR " %04X:%08" PRIXPTR " %s\r\n", uintptr_t(frames[i]), 1,
                           uintptr_t(frames[i]) - uintptr_t(info.dli_fbase),
                           CrashReporter::StripFolder(info.dli_fname).c_str());
        } else {
            text += Format("%016" PRIXPTR "\r\n", uintptr_t(frames[i]));
        }
    }
    return text;
}

// Waits up to one step for the helper's word that its window is up; without the pipe it
// only sleeps.
bool WaitForWindowShown(int fd) {
    if (fd < 0) {
        const timespec pause{0, long(HELPER_WAIT_STEP_MS) * 1000 * 1000};
        nanosleep(&pause, nullptr);
        return false;
    }
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, HELPER_WAIT_STEP_MS) <= 0) return false;
    char word = 0;
    if (read(fd, &word, 1) == 1) return true;
    // The helper closed the pipe without a word: it is ending; pause so as not to spin.
    const timespec pause{0, long(HELPER_WAIT_STEP_MS) * 1000 * 1000};
    nanosleep(&pause, nullptr);
    return false;
}

// Waits for the helper: a bounded time until it has stored the report (a helper that hangs
// on a lock the fault left taken is ended), then as long as the user keeps its window.
// True when the user chose "Debug".
bool AwaitHelper(pid_t helper, int windowShownFd) {
    bool windowShown = false;
    for (int step = 0; windowShown || step < HELPER_WAIT_STEPS; ++step) {
        int status = 0;
        const pid_t ended = waitpid(helper, &status, windowShown ? 0 : WNOHANG);
        if (ended == helper) return WIFEXITED(status) && WEXITSTATUS(status) == HELPER_DEBUG_CHOSEN;
        if (ended < 0 && errno != EINTR) return false;
        if (!windowShown) windowShown = WaitForWindowShown(windowShownFd);
    }
    kill(helper, SIGKILL);
    int status = 0;
    waitpid(helper, &status, 0);
    return false;
}

// The helper's part: the whole report sequence, then its answer as the exit status.
[[noreturn]] void RunHelper(uint32_t code, const void* address, const void* context, uint32_t threadId,
                            bool onWindowThread, int windowShownFd) {
    gWindowShownFd = windowShownFd;
    // The faulting process keeps running its window thread when another thread faulted:
    // the helper must then leave the display connection they share alone.
    if (!onWindowThread) platform::DetachFromDisplay();
    const bool debugChosen = CrashReporter::HandleCrash(code, address, context, threadId);
    _exit(debugChosen ? HELPER_DEBUG_CHOSEN : 0);
}

// Only async-signal-safe calls here: the report is built in a forked helper, which may use
// everything (a lock the fault left taken can only hang the helper, and it is ended).
void FaultHandler(int signal, siginfo_t* info, void* context) {
    static volatile sig_atomic_t handling = 0;
    bool debugChosen = false;
    if (handling == 0) {
        handling = 1;
        const uint32_t code = CrashReporter::ExceptionCodeOf(signal, info != nullptr ? info->si_code : 0);
        const void* address = InstructionPointer(context);
        const auto threadId = uint32_t(syscall(SYS_gettid));
        const bool onWindowThread = pid_t(threadId) == getpid();
        int channel[2] = {-1, -1};
        if (pipe2(channel, O_CLOEXEC) != 0) channel[0] = channel[1] = -1;
        const pid_t helper = fork();
        if (helper == 0) {
            if (channel[0] >= 0) close(channel[0]);
            RunHelper(code, address, context, threadId, onWindowThread, channel[1]);
        }
        if (channel[1] >= 0) close(channel[1]);
        if (helper > 0) debugChosen = AwaitHelper(helper, channel[0]);
        if (channel[0] >= 0) close(channel[0]);
    }
    // Unless the user asked to debug, the system's own crash handling (a core file) is
    // left out, as the crash window has already reported the fault.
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

}  // namespace

CrashReporter::CrashReporter() {
    // backtrace loads its unwinder on first use, which must not happen in a handler.
    void* warmUp[1];
    backtrace(warmUp, 1);
    stack_t alternate{};
    alternate.ss_size = size_t(SIGSTKSZ) * 4;
    gAlternateStack = std::malloc(alternate.ss_size);
    alternate.ss_sp = gAlternateStack;
    if (gAlternateStack != nullptr) sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = &FaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(FAULT_SIGNALS[i], &action, &gPreviousActions[i]);
    gInstalled = true;
}

CrashReporter::~CrashReporter() {
    if (!gInstalled) return;
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(FAULT_SIGNALS[i], &gPreviousActions[i], nullptr);
    gInstalled = false;
}

uint32_t CrashReporter::ExceptionCodeOf(int signal, int signalCode) {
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

std::string CrashReporter::StripFolder(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CrashReporter::ParseHexText(const std::string& text, int* out) {
    uint32_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        value = value * 16 + uint32_t(digit);
    }
    *out = int(value);
    return true;
}

// The operating system as this platform names it, then the versions of what stands in for
// DirectDraw and DirectSound: the module's own product version when it has one, otherwise
// the library the stand-ins are built on.
std::string CrashReporter::GetSystemInfoText() {
    std::string text;
    utsname names{};
    if (uname(&names) == 0) {
        text = std::string("System: ") + names.sysname + " " + names.release + " " + names.version + " " +
               names.machine + "\r\n";
    }
    OrvoAppBase* app = gAppBase;
    if (app == nullptr) return text;
    const struct {
        const char* module;
        const char* label;
    } lines[] = {{"ddraw.dll", "DDraw Ver: "}, {"dsound.dll", "DSound Ver: "}};
    for (const auto& line : lines) {
        win32::HMODULE module = win32::LoadLibraryA(line.module);
        if (module == nullptr) continue;
        char fileName[MODULE_NAME_SIZE] = {};
        win32::GetModuleFileNameA(module, fileName, MODULE_NAME_SIZE);
        std::string version = app->ReadProductVersion(fileName);
        if (version.empty()) version = platform::BackendVersionText();
        text += line.label + version + "\r\n";
        win32::FreeLibrary(module);
    }
    return text;
}

std::string CrashReporter::BuildReport(uint32_t code, const void* address, const void* context, uint32_t threadId,
                                       std::string* title) {
    const char* name = nullptr;
    for (const ExceptionName& row : ExceptionNameTable) {
        if (row.mCode == 0xFFFFFFFF) break;
        if (row.mCode == code) {
            name = row.mName;
            break;
        }
    }
    std::string report = name != nullptr
                             ? Format("Exception: %s (code 0x%x) at address %08" PRIXPTR " in thread %X\r\n", name, code,
                                      uintptr_t(address), threadId)
                             : Format("Unknown exception: (code 0x%x) at address %08" PRIXPTR " in thread %X\r\n", code,
                                      uintptr_t(address), threadId);
    std::string module;
    uintptr_t offset = 0;
    const int section = LogicalAddress(address, &module, &offset) ? 1 : 0;
    report += "Module: " + StripFolder(module) + "\r\n";
    report += Format("Logical Address: %04X:%08" PRIXPTR "\r\n", section, offset) + "\r\n";
    if (title != nullptr) *title = Format("Exception at %04X:%08" PRIXPTR, section, offset);
    report += StackText() + "\r\n";
    report += RegisterText(context);
    report += GetSystemInfoText();
    if (gAppBase != nullptr) {
        const std::string info = gAppBase->GetCrashInfoText();
        if (!info.empty()) report += "\r\n" + info;
    }
    return report;
}

void CrashReporter::WriteCrashFile(const std::string& report) {
    FILE* file = std::fopen("crash.txt", "w");
    if (file == nullptr) return;
    std::fwrite(report.data(), 1, report.size(), file);
    std::fputs("\r\n", file);
    std::fclose(file);
}

void CrashReporter::TellWindowShown() {
    if (gWindowShownFd < 0) return;
    const char word = 1;
    (void)!write(gWindowShownFd, &word, 1);
}

bool CrashReporter::HandleCrash(uint32_t code, const void* address, const void* context, uint32_t threadId) {
    OrvoAppBase* app = gAppBase;
    if (app != nullptr) app->OnCrashDetected();
    std::string title;
    std::string report = BuildReport(code, address, context, threadId, &title);
    // The clipboard gets the report as built, before the map file's names go in.
    if (app != nullptr) app->SetClipboardText(report);
    LookupMapFileLine(report);
    WriteCrashFile(report);
    gCrashAttachFile = false;
    if (app != nullptr) {
        if (app->mRecordingDemo) {
            // The report runs on the one thread of the helper: the stream is its alone now.
            app->mPrimaryThreadId = win32::GetCurrentThreadId();
            app->WriteLongDemoCommand(DEMO_PADDING);
            app->SaveDemoFile();
            gCrashAttachmentPath = app->mDemoFileName;
            gCrashAttachFile = true;
        }
        const std::string path = app->GetCrashAttachmentPath();
        if (!path.empty()) {
            gCrashAttachmentPath = path;
            gCrashAttachFile = true;
        }
        app->mRecordingDemo = false;
        app->mPlayingDemo = false;
    }
    if (!gShowCrashWindow) return false;
    // A transfer of the helper's own: the global one's copy may describe a worker thread
    // that exists only in the faulting process.
    HTTPTransfer upload;
    return ShowCrashWindow(title, report, upload);
}

std::string CrashReporter::BuildUploadBody(const std::map<std::string, std::string>& fields, const std::string& product,
                                           const std::string& version, const std::string& userText,
                                           const std::string& errorTitle, const std::string& errorText, bool attach,
                                           const std::string& attachment) {
    const std::string separator = std::string("--") + UPLOAD_BOUNDARY;
    std::string body;
    const auto field = [&](const std::string& name, const std::string& value) {
        body += separator + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    for (const auto& extra : fields) field(extra.first, extra.second);
    field("prod", product);
    field("version", version);
    field("usertext", userText);
    field("errortitle", errorTitle);
    field("errortext", errorText);
    if (attach) {
        body += separator +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarnwick.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n" +
                attachment + "\r\n";
    }
    return body + separator + "--\r\n";
}

std::string CrashReporter::BuildUploadRequest(const std::string& host, const std::string& body) {
    return std::string("POST /deluxe_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=") +
           UPLOAD_BOUNDARY + "\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\nHost: " + host +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace Orvo
