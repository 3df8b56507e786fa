// CrashReporter.h - the report of a crash, made by a helper process from the facts the
// crashed process hands over: a text report (exception, module, stack, registers, system,
// the application's information) in "crash.txt", the demo being recorded saved, a box
// with the report, and the upload of the report when a report host is configured.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/app/CrashFacts.h"
#include "platform/Win32Types.h"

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
    // Installs the fault handlers of the program: a fault is
    // handed over to the report helper, which runs the crash sequence below.
    CrashReporter();
    // Puts the previous handlers back.
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // The report helper's work: reads the facts from the channel (the crashed process's
    // socket), runs the crash sequence and gives its exit status.
    static int RunHelper(int channel);
    // The crash sequence on the facts of a crash: the report, the clipboard, "crash.txt",
    // the demo and the crash window. True when the user chose "Debug".
    static bool HandleCrash(const CrashFacts& facts);
    // The report's text; title gets the window title.
    static std::string BuildReport(const CrashFacts& facts, std::string* title);
    // The application's lines of a report.
    static std::string ApplicationInfoText(const std::string& product, const std::string& version,
                                           uint32_t loadedForMs, bool windowedWanted, uint32_t primaryThreadId);
    static std::string StripFolder(const std::string& path);
    static bool ParseHexText(const std::string& text, int* out);
    // The system's line, and with an application the lines of the DirectX stand-ins.
    static std::string GetSystemInfoText(bool withApplication);
    // Gives the section:offset addresses of the report the names and source lines of the
    // first "*.map" file in the current folder.
    static void LookupMapFileLine(std::string& report);
    // A program's own map file is a few megabytes; a larger one would keep the helper
    // past the time the crashed process gives it, so it is not read.
    static constexpr int64_t MAX_MAP_FILE_BYTES = int64_t(64) << 20;
    // The same from a given map file, for the addresses of one module only: those on a
    // line that ends with the module's name, and the logical address when the report's
    // "Module: " line names it.
    static void LookupMapFileLine(std::string& report, const std::string& mapPath, const std::string& module);
    static void WriteCrashFile(const std::string& report);
    // Writes the demo the crashed process was recording, ended by a padding command, to
    // the file it named; false when it recorded none.
    static bool SaveCrashDemo(const CrashFacts& facts);

    // The crash window ("SEHWindow") with the report in a scrollable field and the
    // buttons "Send Report" (only with a report host), "Debug" and "Close Now"; its
    // message loop runs until the user is done. True when the user chose "Debug".
    static bool ShowCrashWindow(const std::string& title, const std::string& report, HTTPTransfer& transfer);
    // The crash window where nobody can answer it: a box that logs the report.
    static bool ShowCrashBox(const std::string& title, const std::string& report);
    // The labels of the crash window's buttons, in their row's order.
    static std::vector<std::string> CrashWindowButtons();
    // Opens the "Error Details" window: the user's description, and what the report's
    // upload carries and where it goes; nothing is sent before its "Continue".
    static void ShowDetailsWindow();
    static std::string ConsentText();
    // Builds the upload of the report and starts it on the transfer; false, with nothing
    // sent, when no report host is configured, uploads are off or there is no application.
    static bool UploadReport(HTTPTransfer& transfer);
    // Opens the "Submitting Report" window, which follows the upload to its end and has
    // an Abort that cancels it.
    static void ShowProgressWindow(HTTPTransfer& transfer);
    // The ids of the windows' controls (GetDlgItem finds them).
    enum ControlId {
        ID_HEADER = 100, ID_REPORT, ID_SEND, ID_DEBUG, ID_CLOSE, ID_PROMPT, ID_USER_TEXT, ID_CONTINUE,
        ID_DETAILS_ABORT, ID_PLEASE_WAIT, ID_PROGRESS_ABORT
    };
    // Called with each of the reporter's windows once it is shown (tests drive them).
    static std::function<void(win32::HWND)> sWindowShown;
    // The multipart body of an upload and the request that carries it.
    static std::string BuildUploadBody(const std::map<std::string, std::string>& fields, const std::string& product,
                                       const std::string& version, const std::string& userText,
                                       const std::string& errorTitle, const std::string& errorText, bool attach,
                                       const std::string& attachment);
    static std::string BuildUploadRequest(const std::string& host, const std::string& body);
    static constexpr char UPLOAD_BOUNDARY[] = "---------------------------7d3e1f30eec";

    // The crashed application as its facts tell it: the helper has no application object.
    struct CrashedApplication {
        bool mPresent = false;
        std::string mProductName;
        std::string mProductVersion;
        // The upload's extra fields, as the application gave them.
        std::map<std::string, std::string> mFields;
    };
    static CrashedApplication sApplication;

private:
    // Tells the crashed process that the report is stored and the window is up, so that
    // its wait for the report helper no longer has a bound.
    static void TellWindowShown();
    // Sends one word of the helper to the crashed process (CrashHandler's words).
    static void TellHelperWord(char word);
    static int sReplyChannel;
    static bool sShowAsBox;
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
