// CrashReporter.h - takes over when the process faults: a text report (exception, module,
// stack, registers, system, the application's information) in "crash.txt", the demo being
// recorded saved, a box with the report, and the upload of the report when a report host
// is configured.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvo {

class HTTPTransfer;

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
    // The report sequence of a crash: the report, the clipboard, "crash.txt", the demo and
    // the crash window. True when the user chose "Debug".
    static bool HandleCrash(uint32_t code, const void* address, const void* context, uint32_t threadId);
    static std::string StripFolder(const std::string& path);
    static bool ParseHexText(const std::string& text, int* out);
    static std::string GetSystemInfoText();
    // Gives the section:offset addresses of the report the names and source lines of the
    // first "*.map" file in the current folder.
    static void LookupMapFileLine(std::string& report);
    static void WriteCrashFile(const std::string& report);

    // The crash window, as a box with the report and the buttons "Send Report" (only with
    // a report host), "Debug" and "Close Now"; an upload goes through the transfer. True
    // when the user chose "Debug".
    static bool ShowCrashWindow(const std::string& title, const std::string& report, HTTPTransfer& transfer);
    static std::vector<std::string> CrashWindowButtons();
    // The box that asks before anything is sent; true when the user agrees.
    static bool ShowDetailsWindow();
    static std::string ConsentText();
    // Builds the upload of the report and starts it on the transfer; false, with nothing
    // sent, when no report host is configured, uploads are off or there is no application.
    static bool UploadReport(HTTPTransfer& transfer);
    // Follows the upload to its end (bounded), offering a retry when it failed.
    static void ShowProgressWindow(HTTPTransfer& transfer);
    // The multipart body of an upload and the request that carries it.
    static std::string BuildUploadBody(const std::map<std::string, std::string>& fields, const std::string& product,
                                       const std::string& version, const std::string& userText,
                                       const std::string& errorTitle, const std::string& errorText, bool attach,
                                       const std::string& attachment);
    static std::string BuildUploadRequest(const std::string& host, const std::string& body);
    static constexpr char UPLOAD_BOUNDARY[] = "---------------------------7d3e1f30eec";

private:
    // Tells the faulting process that the report is stored and the window is up, so that
    // its wait for the report helper no longer has a bound.
    static void TellWindowShown();
};

// Whether the upload carries the demo file gCrashAttachmentPath names.
extern bool gCrashAttachFile;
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
