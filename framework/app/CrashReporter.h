// CrashReporter.h - takes over when the process faults: a text report (exception, module,
// stack, registers, system, the application's information) in "crash.txt", the demo being
// recorded saved, a box with the report, and the upload of the report when a report host
// is configured.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Orvo {

struct ExceptionName {
    uint32_t mCode;
    const char* mName;
};

// 29 named codes, then a row with code 0xFFFFFFFF that ends the table.
extern const ExceptionName ExceptionNameTable[30];

class CrashReporter {
public:
    // Installs the fault handlers (on an alternate stack), keeping the previous ones.
    CrashReporter();
    // Puts the previous handlers back.
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // The Windows exception code a fault signal stands for.
    static uint32_t ExceptionCodeOf(int signal, int signalCode);
    // The report's text for an exception at an address; title gets the window title.
    // context is the signal's machine context (may be null).
    static std::string BuildReport(uint32_t code, const void* address, const void* context, uint32_t threadId,
                                   std::string* title);
    // The report sequence of a crash: the report, "crash.txt", the demo, the crash text.
    static void HandleCrash(uint32_t code, const void* address, const void* context, uint32_t threadId);
    static std::string StripFolder(const std::string& path);
    static bool ParseHexText(const std::string& text, int* out);
    static std::string GetSystemInfoText();
    static void WriteCrashFile(const std::string& report);
    // The multipart body of an upload and the request that carries it.
    static std::string BuildUploadBody(const std::map<std::string, std::string>& fields, const std::string& product,
                                       const std::string& version, const std::string& userText,
                                       const std::string& errorTitle, const std::string& errorText, bool attach,
                                       const std::string& attachment);
    static std::string BuildUploadRequest(const std::string& host, const std::string& body);
    static constexpr char UPLOAD_BOUNDARY[] = "---------------------------7d3e1f30eec";
};

extern bool gShowCrashWindow;
extern bool gAllowCrashUpload;
extern std::string gCrashReportHost;
extern std::string gCrashErrorTitle;
extern std::string gCrashErrorText;
extern std::string gCrashUserText;
extern std::string gCrashAttachmentPath;
extern std::wstring gCrashHeaderText;
extern std::wstring gCrashDetailsPrompt;
extern std::wstring gCrashConnectFailedText;
extern CrashReporter gCrashReporter;

}  // namespace Orvo
