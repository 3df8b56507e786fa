// The crash reporter's sequence run in this process: the report on the clipboard and in
// "crash.txt", the crash, details and progress windows with their controls and texts
// (driven through their buttons), the upload received by a local server byte for byte,
// Abort, the retry box, nothing sent without consent or a report host, and the report's
// addresses named from a map file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <climits>
#include <thread>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "framework/app/CrashNotes.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/HTTPTransfer.h"
#include "platform/Clipboard.h"
#include "platform/GlobalMemory.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/framework/app/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;

// The facts of a crash in this process, as the crash handler would hand them over.
CrashFacts Facts(uint32_t code, bool withApp) {
    // Facts copies gShowCrashWindow, gAllowCrashUpload and gCrashReportHost at the moment it is
    // called, so each case must set those globals first; changing them afterwards does not reach
    // facts already built.
    CrashFacts facts;
    facts.mHeader.mExceptionCode = code;
    facts.mHeader.mThreadId = 0x2A;
    facts.mHeader.mShowWindow = gShowCrashWindow ? 1 : 0;
    facts.mHeader.mAllowUpload = gAllowCrashUpload ? 1 : 0;
    facts.mReportHost = gCrashReportHost;
    // Without withApp, mHasApp, the product name and the version keep their defaults; the tests
    // below expect such a report to carry no "Product: " line and the window's Send Report and
    // Debug buttons to be disabled.
    if (withApp) {
        facts.mHeader.mHasApp = 1;
        facts.mProductName = "Quillmoor";
        facts.mProductVersion = "1.0";
    }
    return facts;
}

// Adds a demo being recorded to the facts: two bits of stream at update 0.
void RecordingInto(CrashFacts* facts, const std::string& file) {
    // The data size and the write position are equal, so the whole two-bit stream counts as
    // written; the single byte in mDemoBytes holds both bits.
    facts->mHeader.mRecordingDemo = 1;
    facts->mHeader.mDemoDataBitSize = 2;
    facts->mHeader.mDemoWriteBitPos = 2;
    facts->mDemoFileName = file;
    facts->mDemoBytes = "\x03";
}

// Returns an empty string when the clipboard cannot be opened or holds no CF_TEXT block, so a
// failed copy shows up as a mismatch against the report rather than as a crash in the test.
std::string ClipboardText() {
    std::string text;
    if (!win32::OpenClipboard(nullptr)) return text;
    if (win32::HANDLE block = win32::GetClipboardData(win32::CF_TEXT)) {
        // GlobalLock can return null, in which case the text stays empty; the block is unlocked in
        // either case before the clipboard is closed.
        if (const auto* bytes = static_cast<const char*>(win32::GlobalLock(block))) text = bytes;
        win32::GlobalUnlock(block);
    }
    win32::CloseClipboard();
    return text;
}

// Answers boxes in order: by the label for a box with labelled buttons, "Retry" or
// "Cancel" for the retry box; once the script is used up, with the default button.
class BoxScript {
public:
    explicit BoxScript(std::vector<std::string> answers) : mAnswers(std::move(answers)) {
        // The previous handler is kept so the destructor can put it back. Each request is stored
        // in mBoxes before it is answered, so boxes answered by their default after the script
        // runs out are still counted.
        mPrevious = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
            mBoxes.push_back(request);
            if (mNext >= mAnswers.size()) return platform::DefaultAnswer(request);
            const std::string& answer = mAnswers[mNext++];
            // A box without labelled buttons is taken to be the retry box: "Retry" gives IDRETRY
            // and any other answer gives IDCANCEL.
            if (request.buttons.empty()) return answer == "Retry" ? win32::IDRETRY : win32::IDCANCEL;
            for (size_t i = 0; i < request.buttons.size(); ++i) {
                // For a box with labelled buttons the answer is the button's index in the request,
                // not a standard dialog id; for example "Send" in {"Close", "Send"} returns 1.
                if (request.buttons[i] == answer) return int(i);
            }
            // An answer that names no button fails the test but still returns the default, so the
            // reporter is not left waiting for a reply.
            ADD_FAILURE() << "no button " << answer << " in " << request.caption;
            return platform::DefaultAnswer(request);
        });
    }
    // The handler lambda captures this, so the script must outlive every box shown while it is
    // installed; copying is deleted so that no copy can leave a capture pointing at a destroyed
    // object.
    ~BoxScript() { platform::SetMessageBoxHandler(mPrevious); }
    BoxScript(const BoxScript&) = delete;
    BoxScript& operator=(const BoxScript&) = delete;

    std::vector<platform::MessageBoxRequest> mBoxes;

private:
    std::vector<std::string> mAnswers;
    size_t mNext = 0;
    platform::MessageBoxHandler mPrevious;
};

// Acts on each of the reporter's windows as it is shown, by its title; a window without
// an action is closed, so that no run waits for a user.
class WindowScript {
public:
    using Action = std::function<void(win32::HWND)>;
    explicit WindowScript(std::map<std::string, Action> actions) : mActions(std::move(actions)) {
        // The hook runs for each reporter window as it is shown. The destructor sets it to null
        // rather than restoring an earlier hook, so only one script should be alive at a time;
        // each test case builds a fresh one.
        CrashReporter::sWindowShown = [this](win32::HWND window) {
            // A title longer than 63 characters is cut off by the buffer and then matches no
            // action key.
            char title[64] = {};
            win32::GetWindowTextA(window, title, sizeof(title));
            mShown.push_back(title);
            const auto found = mActions.find(title);
            // A key mapped to an empty Action counts as having no action and the window is closed;
            // NothingIsSentWithoutConsentOrAHost relies on this when it passes nullptr as the
            // details action.
            if (found != mActions.end() && found->second) {
                found->second(window);
            } else {
                // The close is posted, not sent, so the window's own message loop handles it after
                // the hook has returned.
                win32::PostMessageA(window, win32::WM_CLOSE, 0, 0);
            }
        };
    }
    ~WindowScript() { CrashReporter::sWindowShown = nullptr; }
    WindowScript(const WindowScript&) = delete;
    WindowScript& operator=(const WindowScript&) = delete;

    std::vector<std::string> mShown;

private:
    std::map<std::string, Action> mActions;
};

void Click(win32::HWND window, int id) {
    // Posts WM_COMMAND with BN_CLICKED and the control's handle, the same message a real button
    // press produces. Because it is posted, it works from inside the hook and also from another
    // thread, as the Abort test does. When no control has that id, lParam is null.
    win32::PostMessageA(window, win32::WM_COMMAND, win32::MAKEWPARAM(id, win32::BN_CLICKED),
                        reinterpret_cast<win32::LPARAM>(win32::GetDlgItem(window, id)));
}

WindowScript::Action Clicks(int id) {
    return [id](win32::HWND window) { Click(window, id); };
}

std::string TextOf(win32::HWND window, int id) {
    win32::HWND control = win32::GetDlgItem(window, id);
    // The length is read first and the buffer gets one extra byte for the terminator that
    // GetWindowTextA writes; the resize then drops it. For example, text of 5 characters gives a
    // 6-byte buffer and a 5-character result.
    const auto length = int(win32::SendMessageA(control, win32::WM_GETTEXTLENGTH, 0, 0));
    std::string text(size_t(length) + 1, '\0');
    win32::GetWindowTextA(control, text.data(), length + 1);
    text.resize(size_t(length));
    return text;
}

bool Enabled(win32::HWND window, int id) { return win32::IsWindowEnabled(win32::GetDlgItem(window, id)) != 0; }

using Buttons = std::vector<std::string>;

// Runs in a scratch folder (the crash file and map files are read and written in the
// current folder) and puts the reporter's settings back afterwards.
class CrashFlowTest : public ::testing::Test {
protected:
    // The current folder is recorded before it is changed, because crash.txt and the map files are
    // read and written relative to it.
    void SetUp() override {
        char folder[PATH_MAX];
        // getcwd returns null when the path does not fit in PATH_MAX bytes; the assertion then
        // stops the test before chdir runs.
        ASSERT_NE(getcwd(folder, sizeof(folder)), nullptr);
        mPreviousFolder = folder;
        // mFolder is a member, so it is constructed before SetUp runs and its path already exists
        // here.
        ASSERT_EQ(chdir(mFolder.Path().c_str()), 0);
    }
    void TearDown() override {
        (void)!chdir(mPreviousFolder.c_str());
        // These are the values the first case of the first test calls the defaults: no host,
        // uploads allowed, window shown and no attachment, so one test's settings cannot leak into
        // the next.
        gCrashReportHost.clear();
        gAllowCrashUpload = true;
        gShowCrashWindow = true;
        gCrashAttachFile = false;
        gCrashAttachmentPath.clear();
        CrashReporter::sApplication = {};
    }
    // The refused port of a listener that was just closed.
    static std::string RefusingHost() {
        // Binding a listener yields a free port; stopping it leaves nothing listening there, so a
        // connection to that host and port is refused.
        LoopbackServer probe([](int, const std::string&) {});
        const std::string host = probe.HostAndPort();
        probe.Stop();
        return host;
    }

    TempDir mFolder{"orvo-crashflow"};
    std::string mPreviousFolder;
};

TEST_F(CrashFlowTest, TheCrashWindowOffersUploadOnlyWithAHostAndAnApplication) {
    struct Case {
        const char* what;
        bool withApp;
        const char* host;
        bool allowUpload;
        Buttons want;
        bool wantEnabled;  // "Send Report" and "Debug"
    } cases[] = {
        {"the defaults: no host", true, "", true, {"Debug", "Close Now"}, true},
        {"a host", true, "reports.example", true, {"Send Report", "Debug", "Close Now"}, true},
        {"a host, uploads off", true, "reports.example", false, {"Debug", "Close Now"}, true},
        {"no application", false, "reports.example", true, {"Send Report", "Debug", "Close Now"}, false},
    };
    // Each case sets both globals before calling HandleCrash, because Facts reads them;
    // CrashWindowButtons is checked against the same labels the window then shows.
    for (const Case& c : cases) {
        gCrashReportHost = c.host;
        gAllowCrashUpload = c.allowUpload;
        EXPECT_EQ(CrashReporter::CrashWindowButtons(), c.want) << c.what;
        std::vector<bool> enabled;
        // The script is built anew for each case, so its list of shown titles and the enabled list
        // both start empty.
        WindowScript script({{"Fatal Error!", [&](win32::HWND window) {
                                  for (int id : {CrashReporter::ID_SEND, CrashReporter::ID_DEBUG}) {
                                      // Only buttons that exist are sampled, which gives one entry
                                      // per button other than Close Now, that is want.size() - 1.
                                      // For example, "a host" gives Send Report and Debug (2
                                      // entries), while the defaults give Debug alone (1 entry).
                                      if (win32::GetDlgItem(window, id) != nullptr) enabled.push_back(Enabled(window, id));
                                  }
                                  EXPECT_TRUE(Enabled(window, CrashReporter::ID_CLOSE)) << c.what;
                                  Click(window, CrashReporter::ID_CLOSE);
                              }}});
        // Close Now makes HandleCrash return false in every case; only Debug returns true.
        EXPECT_FALSE(CrashReporter::HandleCrash(Facts(0xC0000005, c.withApp))) << c.what;
        // In the "no application" case Send Report and Debug are present but disabled, so the
        // expected list is {false, false}.
        EXPECT_EQ(enabled, std::vector<bool>(c.want.size() - 1, c.wantEnabled)) << c.what;
    }
}

TEST_F(CrashFlowTest, ACrashFillsTheClipboardTheFileAndTheWindowAndAnswersDebug) {
    struct Case {
        const char* what;
        int button;  // 0: the window is closed
        bool wantDebug;
    } cases[] = {{"Debug", CrashReporter::ID_DEBUG, true}, {"Close Now", CrashReporter::ID_CLOSE, false},
                 {"closed", 0, false}};
    for (const Case& c : cases) {
        std::string header;
        std::string shownReport;
        WindowScript script({{"Fatal Error!", [&](win32::HWND window) {
                                  header = TextOf(window, CrashReporter::ID_HEADER);
                                  shownReport = TextOf(window, CrashReporter::ID_REPORT);
                                  // A button id of 0 closes the window through WM_CLOSE, as the
                                  // title bar would, and the result is expected to match Close
                                  // Now.
                                  if (c.button != 0) {
                                      Click(window, c.button);
                                  } else {
                                      win32::PostMessageA(window, win32::WM_CLOSE, 0, 0);
                                  }
                              }}});
        // Only the Debug case expects true, and exactly one window, the crash window, is shown in
        // each case.
        EXPECT_EQ(CrashReporter::HandleCrash(Facts(0xC0000005, true)), c.wantDebug) << c.what;
        EXPECT_EQ(script.mShown, Buttons{"Fatal Error!"}) << c.what;
        EXPECT_EQ(header, "An unexpected error has occured!");

        // gCrashErrorText is the report as built; the same text is then expected in the window's
        // field, on the clipboard and in crash.txt.
        const std::string report = gCrashErrorText;
        EXPECT_EQ(shownReport, report);
        // rfind(x, 0) == 0 checks that the report begins with x.
        EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << report;
        // Facts sets no crash address, and the expected title carries zero for both section and
        // offset.
        EXPECT_EQ(gCrashErrorTitle, "Exception at 0000:00000000");
        EXPECT_NE(report.find("\r\nProduct: Quillmoor\r\nVersion: 1.0\r\n"), std::string::npos) << report;
        EXPECT_EQ(ClipboardText(), report);
        // The file holds the report followed by exactly one extra CRLF.
        EXPECT_EQ(mFolder.Read("crash.txt"), report + "\r\n");
    }
}

TEST_F(CrashFlowTest, WithoutAnApplicationNothingIsCopiedOrSent) {
    WindowScript script({});
    // The empty script closes the crash window, so HandleCrash returns false.
    EXPECT_FALSE(CrashReporter::HandleCrash(Facts(0xC0000094, false)));
    EXPECT_EQ(script.mShown, Buttons{"Fatal Error!"});
    // Both the product lines and the DDraw version line are present only when there is an
    // application.
    EXPECT_EQ(gCrashErrorText.find("Product: "), std::string::npos);
    EXPECT_EQ(gCrashErrorText.find("DDraw Ver: "), std::string::npos);
    EXPECT_FALSE(gCrashAttachFile);
    EXPECT_EQ(mFolder.Read("crash.txt").rfind("Exception: Integer Divide by Zero", 0), 0u);
}

TEST_F(CrashFlowTest, NoWindowMeansNoWindow) {
    // With the window turned off the hook never runs, yet crash.txt is still written.
    gShowCrashWindow = false;
    WindowScript script({});
    EXPECT_FALSE(CrashReporter::HandleCrash(Facts(0xC0000005, true)));
    EXPECT_TRUE(script.mShown.empty());
    EXPECT_FALSE(mFolder.Read("crash.txt").empty());
}

TEST_F(CrashFlowTest, TheWholeReportIsInItsFieldAndScrollsToTheEnd) {
    std::string report;
    for (int i = 0; i < 100; ++i) report += "line " + std::to_string(i) + "\r\n";
    report += "the end";
    int firstVisible = -1;
    WindowScript script({{"Fatal Error!", [&](win32::HWND window) {
                              EXPECT_EQ(TextOf(window, CrashReporter::ID_REPORT), report);
                              win32::HWND field = win32::GetDlgItem(window, CrashReporter::ID_REPORT);
                              // The field is scrolled to its bottom before its first visible line
                              // is read.
                              win32::SendMessageA(field, win32::EM_SCROLL, win32::SB_BOTTOM, 0);
                              firstVisible = int(win32::SendMessageA(field, win32::EM_GETFIRSTVISIBLELINE, 0, 0));
                              Click(window, CrashReporter::ID_CLOSE);
                          }}});
    // ShowCrashWindow is given a title and report directly; the transfer is not used, because the
    // script presses Close Now.
    HTTPTransfer transfer;
    EXPECT_FALSE(CrashReporter::ShowCrashWindow("Exception at 0001:00000010", report, transfer));
    // 101 lines in a field of 168 pixels: the last ones are in view.
    EXPECT_GT(firstVisible, 80);
    // A first visible line below 101, the line count, means the final lines are on screen.
    EXPECT_LT(firstVisible, 101);
    // ShowCrashWindow stores its title and report in the globals that the clipboard, the file and
    // the upload read.
    EXPECT_EQ(gCrashErrorText, report);
    EXPECT_EQ(gCrashErrorTitle, "Exception at 0001:00000010");
}

// "Send Report", then the details window: it says where the report goes and that the
// demo comes with it, takes the user's words, and "Continue" sends.
WindowScript::Action DescribeAndContinue(const std::string& words, std::string* prompt) {
    // words is captured by value and prompt by pointer; a null prompt means the caller does not
    // check the prompt text.
    return [words, prompt](win32::HWND window) {
        if (prompt != nullptr) *prompt = TextOf(window, CrashReporter::ID_PROMPT);
        win32::SetWindowTextA(win32::GetDlgItem(window, CrashReporter::ID_USER_TEXT), words.c_str());
        Click(window, CrashReporter::ID_CONTINUE);
    };
}

// The progress window is given an empty action so the script does not close it, which lets the
// upload run until it ends by itself.
void FollowTheUpload(win32::HWND) {}

TEST_F(CrashFlowTest, TheUploadReachesTheHostByteForByteWithTheUsersWordsAndTheDemo) {
    // The server replies 200 to any request and keeps the bytes it received, which Request()
    // returns afterwards.
    LoopbackServer server([](int fd, const std::string&) { SendText(fd, "HTTP/1.0 200 OK\r\n\r\nthanks"); });
    gCrashReportHost = server.HostAndPort();
    CrashFacts facts = Facts(0xC0000005, true);
    // The demo path lies in the scratch folder, but the prompt is expected to quote only its file
    // name, "crashed.dmo".
    RecordingInto(&facts, mFolder.File("crashed.dmo"));
    std::string prompt;
    WindowScript script({{"Fatal Error!", Clicks(CrashReporter::ID_SEND)},
                         {"Error Details", DescribeAndContinue("it froze\r\nat once", &prompt)},
                         {"Submitting Report", &FollowTheUpload}});
    EXPECT_FALSE(CrashReporter::HandleCrash(facts));

    EXPECT_EQ(script.mShown, (Buttons{"Fatal Error!", "Error Details", "Submitting Report"}));
    EXPECT_EQ(prompt, "Please help out by providing as much information as you can about this crash.\r\n\r\n"
                      "Continue sends this crash report to " + gCrashReportHost +
                          ". The demo file \"crashed.dmo\", a recording of your input in this session, is "
                          "attached to it.");
    EXPECT_EQ(gCrashUserText, "it froze\r\nat once");
    const std::string demo = mFolder.Read("crashed.dmo");
    // The reporter writes the demo file during the crash; its bytes, read back here, are what the
    // body is expected to carry.
    ASSERT_GE(demo.size(), 8u);
    EXPECT_TRUE(gCrashAttachFile);
    // The body is rebuilt from the same inputs: no application fields, the product and version,
    // the user's words, the title, the report, attachment on and the demo bytes. The request the
    // server received must match BuildUploadRequest byte for byte, host included.
    const std::string body = CrashReporter::BuildUploadBody({}, "Quillmoor", "1.0", "it froze\r\nat once",
                                                            gCrashErrorTitle, gCrashErrorText, true, demo);
    EXPECT_EQ(server.Request(), CrashReporter::BuildUploadRequest(gCrashReportHost, body));
}

// The application's own fields go with the upload, and the file it names is attached in
// place of the demo, which is saved all the same.
TEST_F(CrashFlowTest, TheApplicationsFieldsAndFileGoWithTheUpload) {
    LoopbackServer server([](int fd, const std::string&) { SendText(fd, "HTTP/1.0 200 OK\r\n\r\nthanks"); });
    gCrashReportHost = server.HostAndPort();
    CrashFacts facts = Facts(0xC0000005, true);
    RecordingInto(&facts, mFolder.File("crashed.dmo"));
    CrashNotes::Content notes;
    // The fields given in the notes are expected in the body ahead of the built-in ones, passed in
    // as the first argument below.
    notes.mFields = {{"level", "3"}, {"mode", "hard"}};
    // Five bytes with a NUL in the middle, built with an explicit length so that std::string keeps
    // the bytes after the zero; the attachment in the body must not stop at the NUL.
    notes.mAttachmentPath = mFolder.Write("save.dat", std::string("SA\0VE", 5));
    facts.mAppNotes = CrashNotes::Encode(notes);
    std::string prompt;
    WindowScript script({{"Fatal Error!", Clicks(CrashReporter::ID_SEND)},
                         {"Error Details", DescribeAndContinue("words", &prompt)},
                         {"Submitting Report", &FollowTheUpload}});
    EXPECT_FALSE(CrashReporter::HandleCrash(facts));

    // The demo is still saved even though save.dat is what gets attached.
    EXPECT_FALSE(mFolder.Read("crashed.dmo").empty());
    EXPECT_EQ(gCrashAttachmentPath, notes.mAttachmentPath);
    // The prompt names the attached file under the same "demo file" wording, using save.dat's
    // name.
    EXPECT_NE(prompt.find("The demo file \"save.dat\""), std::string::npos) << prompt;
    const std::string body = CrashReporter::BuildUploadBody(notes.mFields, "Quillmoor", "1.0", "words", gCrashErrorTitle,
                                                            gCrashErrorText, true, std::string("SA\0VE", 5));
    EXPECT_EQ(server.Request(), CrashReporter::BuildUploadRequest(gCrashReportHost, body));
}

TEST_F(CrashFlowTest, AFailedUploadOffersARetryAndCancelEndsIt) {
    // The connection is refused, so every upload attempt fails.
    gCrashReportHost = RefusingHost();
    // The first failure is answered Retry; the script then runs out, so the second failure's box
    // gets its default answer.
    BoxScript boxes({"Retry"});
    std::string prompt;
    WindowScript script({{"Fatal Error!", Clicks(CrashReporter::ID_SEND)},
                         {"Error Details", DescribeAndContinue("", &prompt)},
                         {"Submitting Report", &FollowTheUpload}});
    EXPECT_FALSE(CrashReporter::HandleCrash(Facts(0xC0000005, true)));
    // No demo is being recorded, so the prompt mentions no attached file.
    EXPECT_EQ(prompt.find("demo file"), std::string::npos) << "nothing is attached without a demo";
    // A retry, and the second failure's box answered by its default, Cancel.
    ASSERT_EQ(boxes.mBoxes.size(), 2u);
    for (const platform::MessageBoxRequest& box : boxes.mBoxes) {
        EXPECT_EQ(box.caption, "Connection Failed");
        EXPECT_EQ(box.text, "Failed to connect to server.");
        EXPECT_EQ(box.type, win32::MB_RETRYCANCEL | win32::MB_DEFBUTTON2);
        // The box's type makes Cancel its default, which is how the second box ends the retries.
        EXPECT_EQ(platform::DefaultAnswer(box), win32::IDCANCEL);
    }
}

TEST_F(CrashFlowTest, AbortCancelsASlowUpload) {
    std::atomic<bool> release{false};
    std::atomic<bool> answered{false};
    LoopbackServer server([&](int fd, const std::string&) {
        // The server holds the connection for at most 600 × 50 ms = 30 s unless release is set
        // first.
        for (int wait = 0; wait < 600 && !release; ++wait) usleep(50 * 1000);
        answered = true;
        SendText(fd, "HTTP/1.0 200 OK\r\n\r\nlate");
    });
    gCrashReportHost = server.HostAndPort();
    std::thread aborter;
    WindowScript script({{"Fatal Error!", Clicks(CrashReporter::ID_SEND)},
                         {"Error Details", DescribeAndContinue("slow", nullptr)},
                         {"Submitting Report", [&](win32::HWND window) {
                              // Abort once the server holds the request.
                              aborter = std::thread([&server, window] {
                                  // Waits up to 30 s for the server to accept, then a further 200
                                  // ms before pressing Abort.
                                  for (int wait = 0; wait < 600 && !server.mAccepted; ++wait) usleep(50 * 1000);
                                  usleep(200 * 1000);
                                  Click(window, CrashReporter::ID_PROGRESS_ABORT);
                              });
                          }}});
    EXPECT_FALSE(CrashReporter::HandleCrash(Facts(0xC0000005, true)));
    // answered is still false only if HandleCrash returned before the server replied, that is, if
    // Abort ended the wait.
    EXPECT_FALSE(answered) << "the reporter waited for the upload to end";
    // release is set only after that check; the aborter thread reads server and is joined before
    // the server is stopped.
    release = true;
    if (aborter.joinable()) aborter.join();
    server.Stop();
    EXPECT_TRUE(server.mAccepted);
}

TEST_F(CrashFlowTest, NothingIsSentWithoutConsentOrAHost) {
    // The server only counts connections; no case is expected to reach it.
    LoopbackServer server([](int, const std::string&) {});
    const auto closeDetails = [](win32::HWND window) { win32::PostMessageA(window, win32::WM_CLOSE, 0, 0); };
    struct Case {
        const char* what;
        std::string host;
        bool allowUpload;
        WindowScript::Action details;
        Buttons wantShown;
    } cases[] = {
        {"the default host", "", true, nullptr, {"Fatal Error!"}},
        {"uploads off", server.HostAndPort(), false, nullptr, {"Fatal Error!"}},
        {"details window closed", server.HostAndPort(), true, closeDetails, {"Fatal Error!", "Error Details"}},
        {"details aborted", server.HostAndPort(), true, Clicks(CrashReporter::ID_DETAILS_ABORT),
         {"Fatal Error!", "Error Details"}},
    };
    for (const Case& c : cases) {
        gCrashReportHost = c.host;
        gAllowCrashUpload = c.allowUpload;
        bool offered = false;
        WindowScript script({{"Fatal Error!",
                              [&](win32::HWND window) {
                                  // Send Report is pressed only when the window has it; otherwise
                                  // Close Now is pressed.
                                  offered = win32::GetDlgItem(window, CrashReporter::ID_SEND) != nullptr;
                                  Click(window, offered ? CrashReporter::ID_SEND : CrashReporter::ID_CLOSE);
                              }},
                             {"Error Details", c.details}});
        EXPECT_FALSE(CrashReporter::HandleCrash(Facts(0xC0000005, true))) << c.what;
        EXPECT_EQ(script.mShown, c.wantShown) << c.what;
        HTTPTransfer transfer;
        // For cases without a host or without consent, calling UploadReport directly must also
        // fail and leave the transfer idle.
        if (!c.allowUpload || c.host.empty()) {
            EXPECT_FALSE(offered) << c.what;
            EXPECT_FALSE(CrashReporter::UploadReport(transfer)) << c.what;
            EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_IDLE) << c.what;
        }
    }
    server.Stop();
    // mAccepted stays false only if no case ever connected.
    EXPECT_FALSE(server.mAccepted);
}

TEST_F(CrashFlowTest, TheSystemLinesNameTheStandInsOnlyWithAnApplication) {
    // Without an application the text begins "System: " and holds no version lines; with one it
    // begins with that same text, followed by the DDraw and DSound lines that name SDL.
    const std::string alone = CrashReporter::GetSystemInfoText(false);
    EXPECT_EQ(alone.rfind("System: ", 0), 0u) << alone;
    EXPECT_EQ(alone.find("Ver: "), std::string::npos) << alone;
    const std::string withApp = CrashReporter::GetSystemInfoText(true);
    EXPECT_EQ(withApp.rfind(alone, 0), 0u) << withApp;
    EXPECT_NE(withApp.find("\r\nDDraw Ver: 1.0 (SDL "), std::string::npos) << withApp;
    EXPECT_NE(withApp.find("\r\nDSound Ver: 1.0 (SDL "), std::string::npos) << withApp;
}

// Symbol lines: section:offset at 1, the name from 21. Line-number lines: four entries of
// "%6d SSSS:OOOOOOOO" (20 characters each).
constexpr char MAP_FILE[] =
    " Address         Publics by Value              Rva+Base     Lib:Object\n"
    "\n"
    " 0001:00000000       _first_sym                 00401000 f   a.obj\n"
    " 0001:00000100       _Z3fooi                    00401100 f   a.obj\n"
    " 0001:00000400       _Z3barv                    00401400 f   a.obj\n"
    " 0002:00000200       _data_start                00403200     a.obj\n"
    "\n"
    "Line numbers for .\\Release\\a.obj(c:\\src\\a.cpp) segment .text\n"
    "\n"
    "    12 0001:00000100    13 0001:00000120    14 0001:00000140    15 0001:00000400\n";

TEST_F(CrashFlowTest, MapFilesNameTheReportsAddresses) {
    // The one-argument lookup reads game.map from the current folder, which is the scratch folder.
    mFolder.Write("game.map", MAP_FILE);
    struct Case {
        const char* report;
        const char* want;
    } cases[] = {
        {"at 0001:00000100 x", "at foo(int)\r\n    c:\\src\\a.cpp line 12 +0x0 x"},
        {"at 0001:000002B0\r\n", "at foo(int)+0x1B0\r\n    c:\\src\\a.cpp line 14 +0x170\r\n"},
        {"at 0001:00000050", "at _first_sym+0x50"},
        {"0002:00000100 below the first symbol of its section", "0002:00000100 below the first symbol of its section"},
        {"0000:00000010 below the whole map", "0000:00000010 below the whole map"},
        {"0002:00000900 past the last symbol", "_data_start+0x700 past the last symbol"},
        {"Logical Address: 0001:00000400", "Logical Address: bar()\r\n    c:\\src\\a.cpp line 15 +0x0"},
        {"Module: a.so not an address: zzzz:00000010", "Module: a.so not an address: zzzz:00000010"},
    };
    for (const Case& c : cases) {
        std::string report = c.report;
        CrashReporter::LookupMapFileLine(report);
        EXPECT_EQ(report, c.want) << c.report;
    }
}

TEST_F(CrashFlowTest, AProgramsMapNamesOnlyItsOwnAddresses) {
    mFolder.Write("prog.map", MAP_FILE);
    // In a frame line the module name follows the address; only frames ending in "prog" are
    // expected to be named.
    const std::string frames = "\r\n\r\nA  B  0001:00000100 prog\r\nA  B  0001:00000100 libc.so.6\r\n";
    std::string own = "Module: prog\r\nLogical Address: 0001:00000400" + frames;
    // The three-argument form takes the map path and a module name; the Logical Address is named
    // only when the Module line gives that same name.
    CrashReporter::LookupMapFileLine(own, mFolder.File("prog.map"), "prog");
    EXPECT_EQ(own, "Module: prog\r\nLogical Address: bar()\r\n    c:\\src\\a.cpp line 15 +0x0\r\n\r\n"
                   "A  B  foo(int)\r\n    c:\\src\\a.cpp line 12 +0x0 prog\r\nA  B  0001:00000100 libc.so.6\r\n");
    std::string other = "Module: libc.so.6\r\nLogical Address: 0001:00000400\r\n";
    CrashReporter::LookupMapFileLine(other, mFolder.File("prog.map"), "prog");
    EXPECT_EQ(other, "Module: libc.so.6\r\nLogical Address: 0001:00000400\r\n");
    std::string noMap = own;
    // A missing map file leaves the text exactly as it was.
    CrashReporter::LookupMapFileLine(noMap, mFolder.File("missing.map"), "prog");
    EXPECT_EQ(noMap, own);
}

// The string begins with a NUL, so the case builds it with an explicit length to keep every byte;
// sizeof minus one drops only the terminator.
constexpr char MAP_NOISE[] = "\0\xFF:\x01\n\n:::::\r\n 0001:zzzzzzzz       x y\n\xFE 0001:00000000       \n";

TEST_F(CrashFlowTest, MissingTruncatedAndCorruptMapFilesLeaveTheReportAlone) {
    // Two addresses in section 1: 0x100, which is exactly foo, and 0x410, which lies past bar.
    const std::string report = "at 0001:00000100 and 0001:00000410";
    std::string unchanged = report;
    CrashReporter::LookupMapFileLine(unchanged);
    EXPECT_EQ(unchanged, report) << "no map file";

    struct Case {
        const char* what;
        std::string map;
        const char* want;
    } cases[] = {
        {"cut inside a symbol line", std::string(MAP_FILE).substr(0, std::string(MAP_FILE).find("_Z3barv") + 3),
         "at foo(int) and foo(int)+0x310"},
        {"binary noise", std::string(MAP_NOISE, sizeof(MAP_NOISE) - 1), nullptr},
        {"an overlong line", " 0001:00000000 " + std::string(10000, 'n') + " \n", nullptr},
        {"a line-number line without a file", std::string(80, ' ') + "\n", nullptr},
    };
    // When the map is cut three characters into "_Z3barv", bar's line is incomplete and no
    // line-number entries remain, so 0x410 falls to foo: 0x410 − 0x100 = 0x310, with no line
    // suffix.
    for (const Case& c : cases) {
        mFolder.Write("game.map", c.map);
        std::string text = report;
        CrashReporter::LookupMapFileLine(text);
        // A want of nullptr means the report must come back unchanged.
        EXPECT_EQ(text, c.want != nullptr ? c.want : report) << c.what;
    }
}

// A map file of exactly the largest size is read; one byte more and it is not.
TEST_F(CrashFlowTest, AMapFileIsReadUpToItsSizeLimitAndNotPast) {
    struct Case {
        int64_t size;
        const char* want;
    } cases[] = {
        {CrashReporter::MAX_MAP_FILE_BYTES, "at foo(int)\r\n    c:\\src\\a.cpp line 12 +0x0"},
        {CrashReporter::MAX_MAP_FILE_BYTES + 1, "at 0001:00000100"},
    };
    for (const Case& c : cases) {
        const std::string map = mFolder.Write("prog.map", MAP_FILE);
        // truncate sets the file to exactly the case's size, padding with zero bytes when that is
        // larger than the map text.
        ASSERT_EQ(truncate(map.c_str(), c.size), 0);
        std::string report = "at 0001:00000100";
        // With an empty module name the bare address is still named at the size limit, as the
        // first case expects.
        CrashReporter::LookupMapFileLine(report, map, "");
        EXPECT_EQ(report, c.want) << c.size;
    }
}

// Hexadecimal digits of either case, in the map file and in the report.
TEST_F(CrashFlowTest, MapFileAddressesReadHexDigitsOfEitherCase) {
    // Addresses are written in lowercase, uppercase and mixed case, including a mixed-case section
    // number.
    const std::string map = mFolder.Write("prog.map",
                                          " 0001:000abcde       lower_sym f\n"
                                          " 0001:00FEDCBA       upper_sym f\n"
                                          " 00aF:00000010       mixed_section f\n");
    struct Case {
        const char* report;
        const char* want;
    } cases[] = {
        {"0001:000ABCDE", "lower_sym"},         {"0001:000abcdf", "lower_sym+0x1"},
        {"0001:00fedcba", "upper_sym"},         {"0001:00FEDCBF", "upper_sym+0x5"},
        {"00Af:00000010", "mixed_section"},     {"00AF:0000001F", "mixed_section+0xF"},
        {"0001:000ABCDD", "0001:000ABCDD"},  // below the first symbol of the map
        {"0001:000ABCDG", "0001:000ABCDG"},  // not a digit
    };
    // The offsets follow from hex subtraction: 0xFEDCBF − 0xFEDCBA = 0x5 and 0x1F − 0x10 = 0xF.
    // 0xABCDD lies one below the lowest symbol in section 1, and G is not a hex digit, so both
    // addresses stay as written.
    for (const Case& c : cases) {
        std::string report = c.report;
        CrashReporter::LookupMapFileLine(report, map, "");
        EXPECT_EQ(report, c.want) << c.report;
    }
}

}  // namespace
