// CrashReporterWindows.cpp - the crash reporter's windows, shown as message boxes (the
// crash window with the report, the consent box before an upload, the retry box), and the
// upload of the report to the report host.
#include "framework/app/CrashReporter.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/app/HTTPTransfer.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"

namespace Orvo {
namespace {

constexpr char SEND_REPORT[] = "Send Report";
constexpr char DEBUG_BUTTON[] = "Debug";
constexpr char CLOSE_NOW[] = "Close Now";
constexpr char CONTINUE_BUTTON[] = "Continue";
constexpr char ABORT_BUTTON[] = "Abort";
// A box cannot scroll: it shows the report's first lines, and the whole report is in
// "crash.txt" and on the clipboard.
constexpr size_t MAX_BOX_LINES = 40;
// The upload is polled at the progress window's pace and given up after this long, as
// there is no window with an "Abort" button to end it by hand.
constexpr int UPLOAD_POLL_MS = 20;
constexpr uint32_t UPLOAD_TIME_LIMIT_MS = 60000;

void ReadWholeFile(const std::string& path, std::string* bytes) {
    FILE* file = win32::OpenFile(path.c_str(), "rb");
    if (file == nullptr) return;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->append(chunk, got);
    std::fclose(file);
}

// Our narrow text is Latin-1; boxes take UTF-8.
std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = uint8_t(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += char(0xC0 | (byte >> 6));
            out += char(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += c < 0x100 ? char(c) : '?';
    return Latin1ToUtf8(narrow);
}

// The report with plain line ends, cut to the lines a box can hold.
std::string BoxReportText(const std::string& report) {
    std::string text;
    size_t lines = 0;
    for (char c : report) {
        if (c == '\r') continue;
        if (c == '\n' && ++lines == MAX_BOX_LINES) return Latin1ToUtf8(text) + "\n...";
        text += c;
    }
    return Latin1ToUtf8(text);
}

// Shows a box with labelled buttons and gives the label of the one pressed.
std::string AskWithButtons(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                           int defaultButton) {
    platform::MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.type = win32::MB_ICONERROR;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    const int answer = platform::ShowMessageBox(request);
    const bool inRange = answer >= 0 && size_t(answer) < buttons.size();
    return buttons[inRange ? size_t(answer) : size_t(defaultButton)];
}

}  // namespace

std::vector<std::string> CrashReporter::CrashWindowButtons() {
    // Without an application there is nothing to send or debug through: only closing.
    const bool withApp = sApplication.mPresent;
    std::vector<std::string> buttons;
    if (withApp && gAllowCrashUpload && !gCrashReportHost.empty()) buttons.push_back(SEND_REPORT);
    if (withApp) buttons.push_back(DEBUG_BUTTON);
    buttons.push_back(CLOSE_NOW);
    return buttons;
}

bool CrashReporter::ShowCrashWindow(const std::string& title, const std::string& report, HTTPTransfer& transfer) {
    gCrashErrorTitle = title;
    gCrashErrorText = report;
    const std::vector<std::string> buttons = CrashWindowButtons();
    TellWindowShown();
    // "Close Now" answers Enter, closing the box and a box nobody can click.
    const std::string chosen = AskWithButtons("Fatal Error!", WideToUtf8(gCrashHeaderText) + "\n\n" + BoxReportText(report),
                                              buttons, int(buttons.size()) - 1);
    if (chosen == DEBUG_BUTTON) return true;
    if (chosen == SEND_REPORT && ShowDetailsWindow() && UploadReport(transfer)) ShowProgressWindow(transfer);
    return false;
}

std::string CrashReporter::ConsentText() {
    std::string text = "Continue sends this crash report to " + gCrashReportHost + ".";
    if (gCrashAttachFile) {
        text += " The demo file \"" + StripFolder(gCrashAttachmentPath) +
                "\", a recording of your input in this session, is attached to it.";
    }
    return text;
}

bool CrashReporter::ShowDetailsWindow() {
    // Nothing is sent unless the user presses "Continue": "Abort" is the default.
    const std::string text = WideToUtf8(gCrashDetailsPrompt) + "\n\n" + Latin1ToUtf8(ConsentText());
    return AskWithButtons("Error Details", text, {CONTINUE_BUTTON, ABORT_BUTTON}, 1) == CONTINUE_BUTTON;
}

bool CrashReporter::UploadReport(HTTPTransfer& transfer) {
    if (!sApplication.mPresent || !gAllowCrashUpload || gCrashReportHost.empty()) return false;
    // The crashed application's own extra fields cannot be asked for from here.
    const std::map<std::string, std::string> fields;
    std::string attachment;
    // A file that cannot be read is sent empty.
    if (gCrashAttachFile) ReadWholeFile(gCrashAttachmentPath, &attachment);
    const std::string body = BuildUploadBody(fields, sApplication.mProductName, sApplication.mProductVersion,
                                             gCrashUserText, gCrashErrorTitle, gCrashErrorText, gCrashAttachFile,
                                             attachment);
    transfer.SendPreparedRequest(gCrashReportHost, BuildUploadRequest(gCrashReportHost, body));
    return true;
}

void CrashReporter::ShowProgressWindow(HTTPTransfer& transfer) {
    while (true) {
        const uint32_t start = win32::GetTickCount();
        int result = transfer.GetResult();
        while (result == HTTP_RESULT_BUSY && win32::GetTickCount() - start < UPLOAD_TIME_LIMIT_MS) {
            win32::Sleep(UPLOAD_POLL_MS);
            result = transfer.GetResult();
        }
        if (result == HTTP_RESULT_BUSY) {
            transfer.Cancel();
            transfer.WaitFinished();
            result = transfer.GetResult();
        }
        if (result == HTTP_RESULT_DONE || result == HTTP_RESULT_ABORTED || result == HTTP_RESULT_IDLE) return;
        transfer.Clear();
        // Cancel is the default, so that a box nobody can click does not retry for ever.
        const int answer = win32::MessageBoxW(nullptr, gCrashConnectFailedText.c_str(), L"Connection Failed",
                                              win32::MB_RETRYCANCEL | win32::MB_DEFBUTTON2);
        if (answer != win32::IDRETRY || !UploadReport(transfer)) return;
    }
}

}  // namespace Orvo
