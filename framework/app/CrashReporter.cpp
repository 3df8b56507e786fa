// CrashReporter.cpp - the crash sequence of the report helper: the report built from the
// facts the crashed process handed over, the clipboard, "crash.txt", the demo, the crash
// window; and the texts of the report and of its upload.
#include "framework/app/CrashReporter.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <list>

#include "framework/app/CrashHandler.h"
#include "framework/app/CrashNotes.h"
#include "framework/app/DemoCommand.h"
#include "framework/app/DemoSession.h"
#include "framework/app/HTTPTransfer.h"
#include "framework/app/ModuleMap.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/app/ProductVersion.h"
#include "framework/core/Buffer.h"
#include "platform/Clipboard.h"
#include "platform/DirectSound.h"
#include "platform/Files.h"
#include "platform/GlobalMemory.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace Orvo {

// BuildReport scans the rows in order and stops at the 0xFFFFFFFF row, whose null name is never
// read; a code not listed gives the "Unknown exception" line.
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

// HandleCrash sets this true only when a demo was saved or the application named an attachment.
bool gCrashAttachFile = false;
// HandleCrash overwrites this and gAllowCrashUpload from the crashed process's header; these
// defaults hold until then.
bool gShowCrashWindow = true;
bool gAllowCrashUpload = true;
CrashReporter::CrashedApplication CrashReporter::sApplication;
// Stays -1 until RunHelper has decoded the facts, and while it is negative TellHelperWord sends
// nothing.
int CrashReporter::sReplyChannel = -1;
// Set by RunHelper when platform::CanAskUser says no one can answer a window.
bool CrashReporter::sShowAsBox = false;

namespace {

// How much of a module's file name goes into a DirectX version line.
constexpr int MODULE_NAME_SIZE = 256;

// The attribute lets the compiler check each call's arguments against its format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Output longer than 1023 characters is cut; vsnprintf always terminates the text in a
    // nonzero-sized buffer.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Where the handler finds the facts of the reporter and of the application: only the
// addresses of their members are taken, so this is safe in the signal handler.
void ReadSources(CrashSources* sources) {
    // When there is no application object yet, the application's fields are left as the caller had
    // them.
    sources->mShowWindow = &gShowCrashWindow;
    sources->mAllowUpload = &gAllowCrashUpload;
    sources->mReportHost = &gCrashReportHost;
    sources->mAudioSilenced = &win32::DirectSoundOutputSilenced();
    OrvoAppBase* app = gAppBase;
    if (app == nullptr) return;
    sources->mAppNotes = &app->mCrashNotes;
    sources->mProductName = &app->mProductName;
    sources->mProductVersion = &app->mProductVersion;
    sources->mTimeLoaded = &app->mTimeLoaded;
    sources->mWindowedWanted = &app->mWindowedWanted;
    sources->mPrimaryThreadId = &app->mPrimaryThreadId;
    sources->mCrashed = &app->mCrashed;
    sources->mRecordingDemo = &app->mRecordingDemo;
    sources->mPlayingDemo = &app->mPlayingDemo;
    sources->mDemoFileName = &app->mDemoFileName;
    sources->mRandSeed = &app->mRandSeed;
    sources->mUpdateCount = &app->mUpdateCount;
    sources->mLastDemoUpdateCount = &app->mLastDemoUpdateCnt;
    sources->mDemoBuffer = &app->mDemoBuffer;
    sources->mDemoMarkers = &app->mDemoMarkerList;
}

std::string RegisterText(const CrashFactsHeader& facts) {
    // An empty string when the handler saved no registers, so the report then goes from the stack
    // straight to the system lines.
    if (facts.mHasRegisters == 0) return "";
    const auto r = [&facts](int index) { return (unsigned long long)facts.mRegisters[index]; };
    // The packed word holds CS in bits 0-15, GS in 16-31, FS in 32-47 and SS in 48-63, which the
    // shifts below unpack.
    const uint64_t segments = facts.mRegisters[CRASH_SEGMENTS];
    // In 64-bit mode DS and ES are not used and the kernel does not save them.
    return Format("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX RSI:%016llX RDI:%016llX\r\n", r(CRASH_RAX),
                  r(CRASH_RBX), r(CRASH_RCX), r(CRASH_RDX), r(CRASH_RSI), r(CRASH_RDI)) +
           Format("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", r(CRASH_RIP), r(CRASH_RSP), r(CRASH_RBP)) +
           Format("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", unsigned(segments & 0xFFFF),
                  unsigned((segments >> 48) & 0xFFFF), 0u, 0u, unsigned((segments >> 32) & 0xFFFF),
                  unsigned((segments >> 16) & 0xFFFF)) +
           Format("Flags:%08llX\r\n", r(CRASH_FLAGS)) + "\r\n";
}

// One line per frame: program counter, the frame's stack address, and its module and
// place in it (section 1 is the module's image, the form a map file names).
std::string StackText(const CrashFactsHeader& facts, const ModuleMap& modules) {
    std::string text;
    for (uint32_t i = 0; i < facts.mFrameCount; ++i) {
        std::string module;
        uint64_t offset = 0;
        // A frame that no module contains prints as 0000:00000000 with an empty module name.
        const bool found = modules.Find(facts.mFrames[i], &module, &offset);
        text += Format("%016" PRIX64 "  %016" PRIX64 "  %04X:%08" PRIX64 " %s\r\n", facts.mFrames[i],
                       facts.mFrameStacks[i], found ? 1 : 0, found ? offset : 0, CrashReporter::StripFolder(module).c_str());
    }
    return text;
}

std::string ProgramPath(int processId) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    // readlink does not terminate its result, so its returned length sizes the string; a failure
    // gives an empty path, and HandleCrash then skips the map file.
    const ssize_t length = readlink(link.c_str(), path, sizeof(path) - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// The report on the clipboard, as the helper's own: it serves it while its windows are
// open.
void PutOnClipboard(const std::string& text) {
    if (!win32::OpenClipboard(nullptr)) return;
    win32::EmptyClipboard();
    // One byte more than the text, for the terminating zero that CF_TEXT needs.
    win32::HGLOBAL block = win32::GlobalAlloc(win32::GMEM_MOVEABLE, text.size() + 1);
    // If the block cannot be locked, the clipboard is left emptied with no text set.
    if (auto* bytes = static_cast<char*>(win32::GlobalLock(block))) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        win32::GlobalUnlock(block);
        win32::SetClipboardData(win32::CF_TEXT, block);
    }
    win32::CloseClipboard();
}

}  // namespace

// Hands the handler ReadSources, through which a fault gathers pointers to the reporter's and the
// application's state.
CrashReporter::CrashReporter() { CrashHandler::Install(&ReadSources); }

CrashReporter::~CrashReporter() { CrashHandler::Uninstall(); }

std::string CrashReporter::StripFolder(const std::string& path) {
    // Either separator counts: "C:\game\bin/app.exe" gives "app.exe", and a path without one comes
    // back whole.
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CrashReporter::ParseHexText(const std::string& text, int* out) {
    uint32_t value = 0;
    // Every character must be a hex digit of either case, and "1F" gives 31; an empty text
    // succeeds with 0, beyond eight digits only the low 32 bits remain, and *out is untouched on
    // failure.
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

// The operating system as this platform names it, then the product versions of the
// modules that stand in for DirectDraw and DirectSound.
std::string CrashReporter::GetSystemInfoText(bool withApplication) {
    std::string text;
    utsname names{};
    // When uname fails, the text has no system line.
    if (uname(&names) == 0) {
        text = std::string("System: ") + names.sysname + " " + names.release + " " + names.version + " " +
               names.machine + "\r\n";
    }
    if (!withApplication) return text;
    const struct {
        const char* module;
        const char* label;
    } lines[] = {{"ddraw.dll", "DDraw Ver: "}, {"dsound.dll", "DSound Ver: "}};
    for (const auto& line : lines) {
        // A module that cannot be loaded gives no line; one that loads is freed again after its
        // file's product version is read.
        win32::HMODULE module = win32::LoadLibraryA(line.module);
        if (module == nullptr) continue;
        char fileName[MODULE_NAME_SIZE] = {};
        win32::GetModuleFileNameA(module, fileName, MODULE_NAME_SIZE);
        const std::string version = ReadFileProductVersion(fileName);
        text += line.label + version + "\r\n";
        win32::FreeLibrary(module);
    }
    return text;
}

std::string CrashReporter::ApplicationInfoText(const std::string& product, const std::string& version,
                                               uint32_t loadedForMs, bool windowedWanted, uint32_t primaryThreadId) {
    // Hours do not wrap at 24: 3725000 ms gives "01:02:05", and 100 hours print as "100:00:00".
    // Fullscreen is reported as the opposite of windowedWanted.
    const uint32_t seconds = loadedForMs / 1000;
    return "Product: " + product + "\r\nVersion: " + version + "\r\nTime Loaded: " +
           Format("%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60) +
           "\r\nFullscreen: " + (windowedWanted ? "No" : "Yes") +
           Format("\r\nPrimary ThreadId: %X\r\n", primaryThreadId);
}

std::string CrashReporter::BuildReport(const CrashFacts& facts, std::string* title) {
    const CrashFactsHeader& header = facts.mHeader;
    const char* name = nullptr;
    for (const ExceptionName& row : ExceptionNameTable) {
        if (row.mCode == 0xFFFFFFFF) break;
        if (row.mCode == header.mExceptionCode) {
            name = row.mName;
            break;
        }
    }
    std::string report =
        name != nullptr ? Format("Exception: %s (code 0x%x) at address %08" PRIX64 " in thread %X\r\n", name,
                                 header.mExceptionCode, header.mInstruction, header.mThreadId)
                        : Format("Unknown exception: (code 0x%x) at address %08" PRIX64 " in thread %X\r\n",
                                 header.mExceptionCode, header.mInstruction, header.mThreadId);
    ModuleMap modules;
    // Modules are loaded only for a known process id; the same map then serves the crash address
    // and every stack frame.
    if (header.mProcessId > 0) modules.Load(header.mProcessId);
    std::string module;
    uint64_t offset = 0;
    // Section 1 only when the address is nonzero and a module holds it; otherwise the report and
    // the window title both show 0000:00000000.
    const int section = header.mInstruction != 0 && modules.Find(header.mInstruction, &module, &offset) ? 1 : 0;
    if (section == 0) offset = 0;
    report += "Module: " + StripFolder(module) + "\r\n";
    report += Format("Logical Address: %04X:%08" PRIX64 "\r\n", section, offset) + "\r\n";
    if (title != nullptr) *title = Format("Exception at %04X:%08" PRIX64, section, offset);
    report += StackText(header, modules) + "\r\n";
    report += RegisterText(header);
    report += GetSystemInfoText(header.mHasApp != 0);
    if (header.mHasApp != 0) {
        CrashNotes::Content notes;
        const bool noted = CrashNotes::Decode(facts.mAppNotes, &notes);
        // When the notes decode and do not say that more follows, their text replaces the standard
        // application lines; otherwise the standard lines come first, followed by the notes' text
        // if they decoded.
        const std::string info = noted && !notes.mInfoFollows
                                     ? notes.mInfoText
                                     : ApplicationInfoText(facts.mProductName, facts.mProductVersion,
                                                           header.mLoadedForMs, header.mWindowedWanted != 0,
                                                           header.mPrimaryThreadId) +
                                           (noted ? notes.mInfoText : std::string());
        // An empty info adds nothing, not even the blank line.
        if (!info.empty()) report += "\r\n" + info;
    }
    return report;
}

// Written aside and renamed over "crash.txt": a helper ended while it writes the report
// again, with names, leaves the report it stored before whole.
void CrashReporter::WriteCrashFile(const std::string& report) {
    const char* name = "crash.txt";
    const char* aside = "crash.txt.new";
    FILE* file = std::fopen(aside, "w");
    // Records that the aside file opened; only then is a rename attempted.
    const bool renamed = file != nullptr;
    // If the aside file cannot be created, crash.txt is written in place, without the rename.
    if (file == nullptr) file = std::fopen(name, "w");
    if (file == nullptr) return;
    std::fwrite(report.data(), 1, report.size(), file);
    std::fputs("\r\n", file);
    // fflush and ferror together catch an error that fwrite may have left in the buffer.
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    std::fclose(file);
    if (!renamed) return;
    // On a failed write or rename the aside file is removed, and the earlier crash.txt stays as it
    // was.
    if (!written || std::rename(aside, name) != 0) std::remove(aside);
}

bool CrashReporter::SaveCrashDemo(const CrashFacts& facts) {
    const CrashFactsHeader& header = facts.mHeader;
    // Nothing is saved without a recording or a file name.
    if (header.mRecordingDemo == 0 || facts.mDemoFileName.empty()) return false;
    // The crashed process's demo session as it stood, ended by a padding command.
    DemoSessionState state;
    state.mRecordingDemo = true;
    Buffer& stream = state.mDemoBuffer;
    stream.mData.assign(facts.mDemoBytes.begin(), facts.mDemoBytes.end());
    // The stream ends at its write position: what lies past it was never recorded.
    const int64_t dataBits = std::clamp<int64_t>(header.mDemoDataBitSize, 0, int64_t(facts.mDemoBytes.size()) * 8);
    stream.mWriteBitPos = int32_t(std::clamp<int64_t>(header.mDemoWriteBitPos, 0, dataBits));
    stream.mDataBitSize = stream.mWriteBitPos;
    // Rounds up to whole bytes: a write position of 19 bits keeps 3 bytes.
    stream.mData.resize(size_t(stream.mWriteBitPos + 7) / 8);
    state.mLastDemoUpdateCnt = header.mLastDemoUpdateCount;
    state.mDemoMarkerList.assign(facts.mMarkers.begin(), facts.mMarkers.end());
    const int updateCount = header.mUpdateCount;
    const uint32_t anyThread = 0;
    // The padding command goes through DemoSession rather than being encoded here, and Save writes
    // the file with the crashed process's seed and product version.
    DemoSession session(state, updateCount, anyThread);
    session.WriteLongCommand(DEMO_PADDING);
    session.Save(facts.mDemoFileName, {header.mRandSeed, facts.mProductVersion});
    return true;
}

void CrashReporter::TellHelperWord(char word) {
    // Sends a single byte; the write's result is ignored and nothing retries it.
    if (sReplyChannel < 0) return;
    (void)!write(sReplyChannel, &word, 1);
}

void CrashReporter::TellWindowShown() { TellHelperWord(CrashHandler::WINDOW_SHOWN); }

bool CrashReporter::HandleCrash(const CrashFacts& facts) {
    const CrashFactsHeader& header = facts.mHeader;
    CrashNotes::Content notes;
    // Without an application, or with notes that do not decode, default-constructed notes are
    // used.
    if (header.mHasApp == 0 || !CrashNotes::Decode(facts.mAppNotes, &notes)) notes = CrashNotes::Content();
    // The crashed program's window goes first: the report's windows take its place.
    if (notes.mWindowId != 0) platform::HideOtherProcessWindow(notes.mWindowId);
    // sApplication stands in for the application object in the windows and the upload that follow.
    sApplication = {header.mHasApp != 0, facts.mProductName, facts.mProductVersion, notes.mFields};
    // From here on the windows and the upload read these globals rather than the facts.
    gShowCrashWindow = header.mShowWindow != 0;
    gAllowCrashUpload = header.mAllowUpload != 0;
    gCrashReportHost = facts.mReportHost;
    std::string title;
    std::string report = BuildReport(facts, &title);
    // The clipboard gets the report as built, before the map file's names go in.
    if (sApplication.mPresent) PutOnClipboard(report);
    // The report and the demo are stored before the frames are named: reading a map file
    // takes time, and the crashed process waits for its helper only so long.
    WriteCrashFile(report);
    // Reset first, so a demo that fails to save leaves no attachment behind.
    gCrashAttachFile = false;
    if (SaveCrashDemo(facts)) {
        gCrashAttachmentPath = facts.mDemoFileName;
        gCrashAttachFile = true;
    }
    // A file the application names is attached instead of the demo.
    if (!notes.mAttachmentPath.empty()) {
        gCrashAttachmentPath = notes.mAttachmentPath;
        gCrashAttachFile = true;
    }
    // Sent once crash.txt and the demo are on disk, before the slower map lookup.
    TellHelperWord(CrashHandler::REPORT_STORED);
    const std::string program = header.mProcessId > 0 ? ProgramPath(header.mProcessId) : std::string();
    // A copy to compare against, so crash.txt is rewritten only when the map file named something.
    const std::string unnamed = report;
    // The map file is looked for beside the program as "<program>.map", and only addresses in the
    // program's own module are named.
    if (!program.empty()) LookupMapFileLine(report, program + ".map", StripFolder(program));
    if (report != unnamed) WriteCrashFile(report);
    // Without the crash window the result is false: Debug cannot have been chosen.
    if (!gShowCrashWindow) return false;
    HTTPTransfer upload;
    return ShowCrashWindow(title, report, upload);
}

int CrashReporter::RunHelper(int channel) {
    // A fault in the helper itself is not reported again.
    CrashHandler::Uninstall();
    std::string bytes;
    char chunk[65536];
    // Reading stops at end of stream, on an error, or once more than CRASH_FACTS_MAX_BYTES have
    // arrived; the check comes before each read, so up to one 64 KiB chunk more may be held, and
    // Decode judges what arrived.
    while (bytes.size() <= CRASH_FACTS_MAX_BYTES) {
        const ssize_t got = read(channel, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(chunk, size_t(got));
    }
    CrashFacts facts;
    std::string error;
    // On a failed decode the reply channel is never set, so no word goes back, and the exit status
    // is 1.
    if (!facts.Decode(bytes, &error)) {
        std::fprintf(stderr, "crash report: %s\n", error.c_str());
        return 1;
    }
    sReplyChannel = channel;
    // Where nobody can answer a window, the crash window is a box, which logs its text
    // and answers "Close Now".
    if (!platform::CanAskUser()) sShowAsBox = true;
    // The exit status is HELPER_DEBUG_CHOSEN when the user chose Debug, and 0 otherwise.
    return HandleCrash(facts) ? CrashHandler::HELPER_DEBUG_CHOSEN : 0;
}

std::string CrashReporter::BuildUploadBody(const std::map<std::string, std::string>& fields, const std::string& product,
                                           const std::string& version, const std::string& userText,
                                           const std::string& errorTitle, const std::string& errorText, bool attach,
                                           const std::string& attachment) {
    // Each part opens with "--" and the boundary; the body closes with the same line followed by a
    // further "--".
    const std::string separator = std::string("--") + UPLOAD_BOUNDARY;
    std::string body;
    const auto field = [&](const std::string& name, const std::string& value) {
        body += separator + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // The application's extra fields come first, in the map's key order, then the five fixed
    // fields; an extra field named like a fixed one is sent twice.
    for (const auto& extra : fields) field(extra.first, extra.second);
    field("prod", product);
    field("version", version);
    field("usertext", userText);
    field("errortitle", errorTitle);
    field("errortext", errorText);
    // The attachment goes in as raw bytes under a fixed file name, whatever the demo file was
    // called.
    if (attach) {
        body += separator +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tarnwick.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n" +
                attachment + "\r\n";
    }
    return body + separator + "--\r\n";
}

std::string CrashReporter::BuildUploadRequest(const std::string& host, const std::string& body) {
    // Content-Length counts the body's bytes, so the body must be complete before the request is
    // built; with Connection: close the server ends the connection after its reply.
    return std::string("POST /deluxe_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=") +
           UPLOAD_BOUNDARY + "\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\nHost: " + host +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace Orvo
