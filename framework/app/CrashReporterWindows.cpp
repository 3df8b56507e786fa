// CrashReporterWindows.cpp - the crash reporter's own windows, plain windows with
// standard controls and a message loop of their own: the crash window with the report,
// the "Error Details" window that asks for the user's description and says what is sent,
// the "Submitting Report" progress window with its Abort, the retry box; and the upload.
#include "framework/app/CrashReporter.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/HTTPTransfer.h"
#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

// The label text doubles as the button's identity: ShowCrashWindow compares each label from
// CrashWindowButtons against these constants to choose its id and the handle field that stores it.
constexpr char SEND_REPORT[] = "Send Report";
constexpr char DEBUG_BUTTON[] = "Debug";
constexpr char CLOSE_NOW[] = "Close Now";
// The same style is used to create a window and to size it in AdjustWindowRect, so the width and
// height given to MakeWindow are the client area.
constexpr win32::DWORD WINDOW_STYLE =
    win32::WS_POPUP | win32::WS_CLIPCHILDREN | win32::WS_CAPTION | win32::WS_SYSMENU | win32::WS_MINIMIZEBOX;
constexpr win32::DWORD BUTTON_STYLE = win32::BS_DEFPUSHBUTTON | win32::WS_CHILD | win32::WS_VISIBLE;
constexpr win32::DWORD TEXT_STYLE = win32::WS_CHILD | win32::WS_VISIBLE | win32::ES_MULTILINE | win32::ES_READONLY;
constexpr win32::DWORD FIELD_STYLE = win32::WS_CHILD | win32::WS_VISIBLE | win32::WS_BORDER | win32::WS_VSCROLL |
                                     win32::ES_MULTILINE | win32::ES_AUTOVSCROLL;
// EM_LIMITTEXT gets this count, and SendWithDetails reads into a buffer one character larger so
// the terminating zero fits.
constexpr int USER_TEXT_LIMIT = 8191;
// Timer ids given to SetTimer and compared against WM_TIMER's wParam in ProgressWindowProc.
constexpr win32::UINT_PTR POLL_TIMER = 0;
constexpr win32::UINT_PTR DOTS_TIMER = 1;

// The per-crash state of the windows: flags, fonts, and the handles the window
// procedures compare against.
struct CrashWindows {
    // debugChosen is what ShowCrashWindow returns; done ends its message loop and is set by
    // closing a window, by a button action or by PollUpload.
    bool debugChosen = false;
    bool done = false;
    // Counts DOTS_TIMER ticks; SetDots only uses it modulo 10.
    int dots = 0;
    // The caller's transfer, set by ShowCrashWindow and ShowProgressWindow and not owned here.
    HTTPTransfer* transfer = nullptr;
    win32::HFONT tahoma8 = nullptr;
    win32::HFONT tahoma10Bold = nullptr;
    win32::HFONT arial9Bold = nullptr;
    win32::HFONT courier8 = nullptr;
    win32::HFONT detailsArial = nullptr;
    win32::HFONT detailsCourier = nullptr;
    win32::HWND crashWindow = nullptr;
    win32::HWND detailsWindow = nullptr;
    win32::HWND progressWindow = nullptr;
    win32::HWND sendButton = nullptr;
    win32::HWND debugButton = nullptr;
    win32::HWND closeButton = nullptr;
    win32::HWND continueButton = nullptr;
    win32::HWND detailsAbort = nullptr;
    win32::HWND userField = nullptr;
    win32::HWND progressText = nullptr;
    win32::HWND progressAbort = nullptr;
};

// Window procedures get only a handle and a message, so they read this global; ShowCrashWindow
// resets it at its start.
CrashWindows gWindows;

win32::HFONT MakeFont(int points, int weight, const char* face) {
    // A negative height asks for character height in pixels at 96 per inch, rounded by MulDiv: 8
    // points gives 8 * 96 / 72 = 10.67, so -11.
    return win32::CreateFontA(-win32::MulDiv(points, 96, 72), 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face);
}

// Our narrow text is Latin-1, with "\r\n" line ends as the edit fields take them.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += c < 0x100 ? char(c) : '?';
    return narrow;
}

// A box takes UTF-8 with plain line ends.
std::string BoxText(const std::string& text) {
    // Drops each '\r' and turns each byte at or above 0x80 into two UTF-8 bytes: 0xE9 gives 0xC0 |
    // 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    std::string out;
    for (char c : text) {
        const auto byte = uint8_t(c);
        if (c == '\r') continue;
        if (byte < 0x80) {
            out += c;
        } else {
            out += char(0xC0 | (byte >> 6));
            out += char(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

void RegisterCrashClass(const char* name, win32::WNDPROC procedure) {
    // Called each time a window is made; the result is not checked, so registering a name again
    // leaves the first registration in place.
    win32::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hCursor = win32::LoadCursorA(nullptr, win32::IDC_ARROW);
    windowClass.hbrBackground = win32::GetSysColorBrush(win32::COLOR_BTNFACE);
    windowClass.lpszClassName = name;
    win32::RegisterClassA(&windowClass);
}

win32::HWND MakeWindow(const char* className, const char* title, int x, int y, int width, int height) {
    win32::RECT frame{0, 0, width, height};
    win32::AdjustWindowRect(&frame, WINDOW_STYLE, win32::FALSE);
    return win32::CreateWindowExA(0, className, title, WINDOW_STYLE, x, y, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
}

win32::HWND MakeControl(win32::HWND parent, const char* className, const std::string& text, win32::DWORD style, int x,
                        int y, int width, int height, win32::HFONT font, int id) {
    // A child control's id travels in the HMENU parameter; WM_SETFONT with lParam 1 also redraws
    // the control in the new font.
    win32::HWND control = win32::CreateWindowExA(0, className, text.c_str(), style, x, y, width, height, parent,
                                                 reinterpret_cast<win32::HMENU>(intptr_t(id)), nullptr, nullptr);
    if (control != nullptr && font != nullptr) {
        win32::SendMessageA(control, win32::WM_SETFONT, reinterpret_cast<win32::WPARAM>(font), 1);
    }
    return control;
}

void Shown(win32::HWND window) {
    win32::ShowWindow(window, win32::SW_SHOW);
    win32::SetForegroundWindow(window);
    // The hook runs after the window is shown and brought forward, and only when one is set.
    if (CrashReporter::sWindowShown) CrashReporter::sWindowShown(window);
}

// WM_COMMAND carries the notification code in the high word of wParam.
bool Clicked(win32::WPARAM wParam) { return (wParam >> 16) == win32::BN_CLICKED; }

win32::HWND ControlOf(win32::LPARAM lParam) { return reinterpret_cast<win32::HWND>(lParam); }

void StartUpload() {
    // The pointer is copied before the thread starts, so the thread does not read gWindows later.
    HTTPTransfer* transfer = gWindows.transfer;
    // The upload is assembled on a thread of its own, which hands it to the transfer.
    std::thread([transfer] { CrashReporter::UploadReport(*transfer); }).detach();
}

void SetDots(win32::HWND text, int dots) {
    std::string line = "Please Wait";
    // Tick 12 gives 12 % 10 = 2 pairs, "Please Wait . .", and tick 10 goes back to bare "Please
    // Wait".
    for (int i = 0; i < dots % 10; ++i) line += " .";
    win32::SetWindowTextA(text, line.c_str());
}

// The transfer's state, every 20 ms: an upload that failed offers a retry.
void PollUpload() {
    const int result = gWindows.transfer->GetResult();
    // Idle and busy leave the window waiting; done and aborted end the reporter's loop; any other
    // result counts as a failure.
    if (result == HTTP_RESULT_IDLE || result == HTTP_RESULT_BUSY) return;
    if (result == HTTP_RESULT_DONE || result == HTTP_RESULT_ABORTED) {
        gWindows.done = true;
        return;
    }
    gWindows.transfer->Clear();
    // MB_DEFBUTTON2 makes Cancel the default. Retry starts a new upload thread while the progress
    // window and its timers stay up.
    const int answer = win32::MessageBoxW(nullptr, gCrashConnectFailedText.c_str(), L"Connection Failed",
                                          win32::MB_RETRYCANCEL | win32::MB_DEFBUTTON2);
    if (answer == win32::IDRETRY) {
        StartUpload();
    } else {
        gWindows.done = true;
    }
}

// A button of a window and what a click on it does to that window.
struct ButtonAction {
    win32::HWND button;
    void (*action)(win32::HWND window);
};

// The crash and details windows: closing either ends the reporter, a click on one of its
// buttons runs that button's action, and every other message takes the default course.
win32::LRESULT DispatchCloseAndClicks(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam, std::initializer_list<ButtonAction> buttons) {
    // WM_CLOSE returns without DefWindowProcA, so the window is not destroyed here; CloseWindows
    // destroys it after the loop ends.
    if (message == win32::WM_CLOSE) {
        gWindows.done = true;
        return 0;
    }
    if (message == win32::WM_COMMAND && Clicked(wParam)) {
        const win32::HWND control = ControlOf(lParam);
        for (const ButtonAction& button : buttons) {
            // The null check keeps a button that was never made, still null in gWindows, from
            // matching a WM_COMMAND whose lParam is zero.
            if (control != nullptr && control == button.button) {
                button.action(window);
                break;
            }
        }
        return 0;
    }
    return win32::DefWindowProcA(window, message, wParam, lParam);
}

void EndReporter(win32::HWND) { gWindows.done = true; }

void ChooseDebug(win32::HWND) {
    gWindows.debugChosen = true;
    // Both flags are needed: done ends the loop, and debugChosen becomes ShowCrashWindow's result.
    gWindows.done = true;
}

void OpenDetails(win32::HWND crashWindow) {
    // The crash window is hidden, not destroyed; ShowCrashWindow's loop goes on dispatching for
    // the details window, which has no loop of its own.
    win32::ShowWindow(crashWindow, win32::SW_HIDE);
    CrashReporter::ShowDetailsWindow();
}

// The user's words are taken as the details window closes, and the upload starts.
void SendWithDetails(win32::HWND detailsWindow) {
    win32::ShowWindow(detailsWindow, win32::SW_HIDE);
    // GetWindowTextA writes at most count - 1 characters and a zero, so USER_TEXT_LIMIT + 1 takes
    // the whole field.
    std::vector<char> text(USER_TEXT_LIMIT + 1, '\0');
    win32::GetWindowTextA(gWindows.userField, text.data(), USER_TEXT_LIMIT + 1);
    gCrashUserText = text.data();
    // The progress window, with its polling timer, exists before the upload thread starts.
    CrashReporter::ShowProgressWindow(*gWindows.transfer);
    StartUpload();
}

win32::LRESULT CrashWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
    // The list is built on every message from the current handles, so a Send button left out by
    // CrashWindowButtons stays null and is never matched.
    return DispatchCloseAndClicks(window, message, wParam, lParam,
                                  {{gWindows.sendButton, &OpenDetails},
                                   {gWindows.closeButton, &EndReporter},
                                   {gWindows.debugButton, &ChooseDebug}});
}

win32::LRESULT DetailsWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam) {
    return DispatchCloseAndClicks(window, message, wParam, lParam,
                                  {{gWindows.continueButton, &SendWithDetails}, {gWindows.detailsAbort, &EndReporter}});
}

win32::LRESULT ProgressWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                           win32::LPARAM lParam) {
    // Closing or Abort only cancels the transfer; the window stays until PollUpload sees a result
    // other than idle or busy and sets done.
    if (message == win32::WM_CLOSE ||
        (message == win32::WM_COMMAND && Clicked(wParam) && ControlOf(lParam) == gWindows.progressAbort &&
         gWindows.progressAbort != nullptr)) {
        gWindows.transfer->Cancel();
        return 0;
    }
    if (message == win32::WM_TIMER && wParam == POLL_TIMER) {
        PollUpload();
        return 0;
    }
    if (message == win32::WM_TIMER && wParam == DOTS_TIMER) {
        SetDots(gWindows.progressText, ++gWindows.dots);
        return 0;
    }
    return win32::DefWindowProcA(window, message, wParam, lParam);
}

void CloseWindows() {
    // Each handle is nulled after destruction, so a second call does nothing. Windows go before
    // fonts because their controls use the fonts until destroyed.
    for (win32::HWND* window : {&gWindows.progressWindow, &gWindows.detailsWindow, &gWindows.crashWindow}) {
        if (*window != nullptr) win32::DestroyWindow(*window);
        *window = nullptr;
    }
    for (win32::HFONT* font : {&gWindows.tahoma8, &gWindows.tahoma10Bold, &gWindows.arial9Bold, &gWindows.courier8,
                               &gWindows.detailsArial, &gWindows.detailsCourier}) {
        if (*font != nullptr) win32::DeleteObject(*font);
        *font = nullptr;
    }
}

}  // namespace

// Empty unless set; Shown and TellWindowShown give it a chance to see each window.
std::function<void(win32::HWND)> CrashReporter::sWindowShown;

// The title and report are stored as ShowCrashWindow would store them; the box offers only "Close
// Now", and false means no debugging.
bool CrashReporter::ShowCrashBox(const std::string& title, const std::string& report) {
    gCrashErrorTitle = title;
    gCrashErrorText = report;
    TellWindowShown();
    platform::MessageBoxRequest request;
    request.caption = "Fatal Error!";
    request.text = BoxText(Narrow(gCrashHeaderText) + "\n\n" + report);
    request.type = win32::MB_ICONERROR;
    request.buttons = {CLOSE_NOW};
    platform::ShowMessageBox(request);
    return false;
}

std::vector<std::string> CrashReporter::CrashWindowButtons() {
    std::vector<std::string> buttons;
    // Send Report is offered only when uploads are allowed and a host is set, so there are two or
    // three buttons, laid out in this order.
    if (gAllowCrashUpload && !gCrashReportHost.empty()) buttons.push_back(SEND_REPORT);
    buttons.push_back(DEBUG_BUTTON);
    buttons.push_back(CLOSE_NOW);
    return buttons;
}

bool CrashReporter::ShowCrashWindow(const std::string& title, const std::string& report, HTTPTransfer& transfer) {
    if (sShowAsBox) return ShowCrashBox(title, report);
    // Resetting drops handles and flags from any earlier crash before new ones are stored.
    gWindows = CrashWindows();
    gWindows.transfer = &transfer;
    gWindows.tahoma8 = MakeFont(8, win32::FW_NORMAL, "Tahoma");
    gWindows.tahoma10Bold = MakeFont(10, win32::FW_BOLD, "Tahoma");
    gWindows.arial9Bold = MakeFont(9, win32::FW_BOLD, "Arial");
    gWindows.courier8 = MakeFont(8, win32::FW_NORMAL, "Courier New");
    gCrashErrorTitle = title;
    gCrashErrorText = report;
    RegisterCrashClass("SEHWindow", &CrashWindowProc);
    win32::HWND window = MakeWindow("SEHWindow", "Fatal Error!", 64, 64, 400, 300);
    gWindows.crashWindow = window;
    MakeControl(window, "EDIT", Narrow(gCrashHeaderText), TEXT_STYLE, 8, 8, 384, 84, gWindows.arial9Bold, ID_HEADER);
    MakeControl(window, "EDIT", report, TEXT_STYLE | win32::WS_BORDER | win32::WS_VSCROLL, 8, 92, 384, 168,
                gWindows.courier8, ID_REPORT);
    // Without an application there is nothing to send or debug through.
    const win32::DWORD appOnly = sApplication.mPresent ? 0 : win32::WS_DISABLED;
    const std::vector<std::string> labels = CrashWindowButtons();
    const int count = int(labels.size());
    // Three buttons give (392 - 24) / 3 = 122 wide at x 8, 138 and 268; two give 188 wide at 8 and
    // 204, like the details window's buttons.
    const int width = (392 - 8 * count) / count;
    for (int i = 0; i < count; ++i) {
        const std::string& label = labels[size_t(i)];
        const bool closes = label == CLOSE_NOW;
        const int id = label == SEND_REPORT ? ID_SEND : closes ? ID_CLOSE : ID_DEBUG;
        win32::HWND button = MakeControl(window, "BUTTON", label, BUTTON_STYLE | (closes ? 0 : appOnly),
                                         8 + i * (width + 8), 268, width, 24, gWindows.arial9Bold, id);
        (id == ID_SEND ? gWindows.sendButton : closes ? gWindows.closeButton : gWindows.debugButton) = button;
    }
    Shown(window);
    TellWindowShown();
    win32::MSG message{};
    // GetMessageA returns 0 on WM_QUIT and -1 on error, and both end the loop; every window of
    // this thread, including the details and progress windows, is dispatched here.
    while (!gWindows.done && win32::GetMessageA(&message, nullptr, 0, 0) > 0) {
        win32::TranslateMessage(&message);
        win32::DispatchMessageA(&message);
    }
    const bool debugChosen = gWindows.debugChosen;
    // An upload still under way ends with the reporter.
    transfer.Cancel();
    CloseWindows();
    return debugChosen;
}

std::string CrashReporter::ConsentText() {
    // Shown above the user's field before anything is sent; the attachment is named through
    // StripFolder.
    std::string text = "Continue sends this crash report to " + gCrashReportHost + ".";
    if (gCrashAttachFile) {
        text += " The demo file \"" + StripFolder(gCrashAttachmentPath) +
                "\", a recording of your input in this session, is attached to it.";
    }
    return text;
}

void CrashReporter::ShowDetailsWindow() {
    // The details window has its own fonts, and CloseWindows deletes them with the rest.
    gWindows.detailsArial = MakeFont(9, win32::FW_BOLD, "Arial");
    gWindows.detailsCourier = MakeFont(8, win32::FW_NORMAL, "Courier New");
    RegisterCrashClass("SubmitInfoWindow", &DetailsWindowProc);
    win32::HWND window = MakeWindow("SubmitInfoWindow", "Error Details", 80, 80, 400, 300);
    gWindows.detailsWindow = window;
    // The prompt says where the report goes and what comes with it: nothing is sent
    // before "Continue".
    MakeControl(window, "EDIT", Narrow(gCrashDetailsPrompt) + "\r\n\r\n" + ConsentText(), TEXT_STYLE, 8, 8, 384, 84,
                gWindows.detailsArial, ID_PROMPT);
    gWindows.userField =
        MakeControl(window, "EDIT", "", FIELD_STYLE, 8, 92, 384, 168, gWindows.detailsCourier, ID_USER_TEXT);
    win32::SendMessageA(gWindows.userField, win32::EM_LIMITTEXT, USER_TEXT_LIMIT, 0);
    // Continue needs an application, as the upload does; Abort is always enabled.
    const win32::DWORD appOnly = sApplication.mPresent ? 0 : win32::WS_DISABLED;
    gWindows.continueButton = MakeControl(window, "BUTTON", "Continue", BUTTON_STYLE | appOnly, 8, 268, 188, 24,
                                          gWindows.detailsArial, ID_CONTINUE);
    gWindows.detailsAbort =
        MakeControl(window, "BUTTON", "Abort", BUTTON_STYLE, 204, 268, 188, 24, gWindows.detailsArial, ID_DETAILS_ABORT);
    Shown(window);
    win32::SetFocus(gWindows.userField);
}

void CrashReporter::ShowProgressWindow(HTTPTransfer& transfer) {
    gWindows.transfer = &transfer;
    RegisterCrashClass("SEHProgressWindow", &ProgressWindowProc);
    win32::HWND window = MakeWindow("SEHProgressWindow", "Submitting Report", 64, 64, 240, 64);
    gWindows.progressWindow = window;
    gWindows.progressText = MakeControl(window, "EDIT", "Please Wait", win32::WS_CHILD | win32::WS_VISIBLE | win32::ES_READONLY,
                                        24, 10, 224, 24, gWindows.tahoma10Bold, ID_PLEASE_WAIT);
    gWindows.progressAbort =
        MakeControl(window, "BUTTON", "Abort", BUTTON_STYLE, 72, 36, 96, 22, gWindows.tahoma8, ID_PROGRESS_ABORT);
    // Polls the transfer every 20 ms and moves the dots every second; the timers end when
    // CloseWindows destroys the window.
    win32::SetTimer(window, POLL_TIMER, 20, nullptr);
    win32::SetTimer(window, DOTS_TIMER, 1000, nullptr);
    Shown(window);
}

bool CrashReporter::UploadReport(HTTPTransfer& transfer) {
    // Runs on the thread StartUpload detaches; it sends nothing and returns false without an
    // application, with uploads not allowed, or with no host.
    if (!sApplication.mPresent || !gAllowCrashUpload || gCrashReportHost.empty()) return false;
    const std::map<std::string, std::string>& fields = sApplication.mFields;
    std::string attachment;
    // A file that cannot be read is sent empty.
    if (gCrashAttachFile) {
        if (FILE* file = win32::OpenFile(gCrashAttachmentPath.c_str(), "rb")) {
            char chunk[65536];
            size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) attachment.append(chunk, got);
            std::fclose(file);
        }
    }
    const std::string body = BuildUploadBody(fields, sApplication.mProductName, sApplication.mProductVersion,
                                             gCrashUserText, gCrashErrorTitle, gCrashErrorText, gCrashAttachFile,
                                             attachment);
    // Only hands the request to the transfer; PollUpload learns the outcome from GetResult.
    transfer.SendPreparedRequest(gCrashReportHost, BuildUploadRequest(gCrashReportHost, body));
    return true;
}

}  // namespace Orvo
