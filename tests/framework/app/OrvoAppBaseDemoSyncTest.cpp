// Results that take part in a demo: synchronised values and checks, files (also from the
// pak archive), registry values and handle waits replay what the recorded run saw; and the
// playback controls (jump targets, marker lines, the mute toggle).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/core/Common.h"
#include "framework/display/D3DTester.h"
#include "framework/resources/PakInterface.h"
#include "platform/Events.h"
#include "platform/Controls.h"
#include "platform/DialogBox.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "tests/framework/app/DemoTestSupport.h"
#include "tests/framework/resources/PakTestSupport.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;
using DemoTest::DemoApp;

// Hands the recorder's stream to a fresh player, read from the start.
void StartPlayback(DemoApp& player, const DemoApp& recorder) {
    player.mPlayingDemo = true;
    player.mDemoBuffer = recorder.mDemoBuffer;
    player.mDemoBuffer.RewindRead();
}

TEST(DemoSyncTest, ValuesAreWrittenWhenRecordingAndReplacedWhenPlaying) {
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    std::string text = "clip";
    int number = -5;
    bool flag = true;
    std::string empty;
    recorder.SyncDemoString(text);
    recorder.SyncDemoInt(number);
    recorder.SyncDemoBool(flag);
    recorder.SyncDemoString(empty);
    recorder.mRecordingDemo = false;
    // Recording writes the values to the stream and leaves the caller's variables as they were.
    EXPECT_EQ(text, "clip");
    EXPECT_EQ(number, -5);
    // In the length checked next, each of the four commands costs a 10-bit header plus a 32-bit
    // byte count, 42 bits. The payloads follow the call order at 6, 4, 1 and 2 bytes, so each
    // string takes two bytes more than its characters. The total is 168 + 104 = 272 bits.
    EXPECT_TRUE(flag);
    // One command each: header, byte count, bytes.
    EXPECT_EQ(recorder.mDemoBuffer.BitLength(), (10 + 32) * 4 + 8 * (6 + 4 + 1 + 2));

    // One row per way of running the player: its playing and close flags, and the values the four
    // live variables must hold afterwards. Only the row that is playing with no close requested
    // takes the recorded values, the empty string included.
    struct Mode {
        const char* what;
        bool playing;
        bool closeRequested;
        std::string wantText;
        int wantNumber;
        bool wantFlag;
        std::string wantEmpty;
    } modes[] = {
        {"playing", true, false, "clip", -5, true, ""},
        {"playing after a close", true, true, "live", 9, false, "live"},
        {"neither", false, false, "live", 9, false, "live"},
    };
    for (const Mode& m : modes) {
        DemoApp player;
        StartPlayback(player, recorder);
        // Overrides the flag StartPlayback set, so the neither mode reads nothing from the stream
        // it was handed.
        player.mPlayingDemo = m.playing;
        // A close request during playback makes every sync keep the live value, even though the
        // stream still holds the recorded ones.
        player.mCloseRequested = m.closeRequested;
        std::string liveText = "live";
        int liveNumber = 9;
        bool liveFlag = false;
        std::string liveEmpty = "live";
        player.SyncDemoString(liveText);
        player.SyncDemoInt(liveNumber);
        player.SyncDemoBool(liveFlag);
        player.SyncDemoString(liveEmpty);
        EXPECT_EQ(liveText, m.wantText) << m.what;
        EXPECT_EQ(liveNumber, m.wantNumber) << m.what;
        EXPECT_EQ(liveFlag, m.wantFlag) << m.what;
        EXPECT_EQ(liveEmpty, m.wantEmpty) << m.what;
        player.mPlayingDemo = false;
    }
}

// D3DTester::RunTest takes its failure text, warning and new-results flag from the three recorded
// syncs, read in the order they were written.
TEST(DemoSyncTest, TheHardwareSelfTestTakesItsVerdictsFromTheReplayedDemo) {
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    std::string failure = "No hardware";
    std::string warning = "Old driver";
    bool newResults = true;
    recorder.SyncDemoString(failure);
    recorder.SyncDemoString(warning);
    recorder.SyncDemoBool(newResults);
    recorder.mRecordingDemo = false;

    // The player is made last, so it is the display's host; no window or device is given,
    // so a test that ran live could not have produced these verdicts.
    DemoApp player;
    StartPlayback(player, recorder);
    D3DTester tester;
    tester.RunTest(nullptr, nullptr);
    EXPECT_EQ(tester.mFailureReason, "No hardware");
    EXPECT_EQ(tester.mWarning, "Old driver");
    EXPECT_TRUE(tester.HasNewResults());
    // AtEnd shows the tester consumed exactly the three recorded commands, no more.
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    player.mPlayingDemo = false;
}

// Recorded checks are compared with the values given during playback. A match reports nothing, and
// each mismatch is reported once with the text of the failed comparison. The stream is still read
// to its end after a mismatch.
TEST(DemoSyncTest, ChecksReportADivergedReplay) {
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.AssertDemoStringEqual("level 3");
    recorder.AssertDemoIntEqual(42);
    recorder.mRecordingDemo = false;

    struct Case {
        std::string text;
        int number;
        std::vector<std::string> want;
    } cases[] = {
        {"level 3", 42, {}},
        {"level 4", 41, {"aString == theString", "anInt == theInt"}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so its list holds only that case's reports.
        DebugCapture capture;
        DemoApp player;
        StartPlayback(player, recorder);
        player.AssertDemoStringEqual(c.text);
        player.AssertDemoIntEqual(c.number);
        EXPECT_EQ(capture.Assertions(), c.want) << c.text;
        EXPECT_TRUE(player.mDemoBuffer.AtEnd());
        player.mPlayingDemo = false;
    }
}

// The stream holds only an int check, so a sync read finds the wrong kind of command and raises
// the assertion naming DEMO_SYNC.
TEST(DemoSyncTest, AResultReadOfTheWrongCommandIsReported) {
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.AssertDemoIntEqual(42);
    recorder.mRecordingDemo = false;
    DebugCapture capture;
    DemoApp player;
    StartPlayback(player, recorder);
    std::string value = "live";
    player.SyncDemoString(value);
    EXPECT_EQ(capture.Assertions(), std::vector<std::string>{"mDemoCmdNum == DEMO_SYNC"});
    player.mPlayingDemo = false;
}

// A synchronised value whose count is more than the stream holds ends playback unread; a
// negative count is passed over and the next value still plays. Either way the caller's
// value is left as it was.
TEST(DemoSyncTest, ACountBeyondTheStreamEndsPlaybackANegativeCountIsPassedOver) {
    // Writes a command header by hand: four zero bits, one zero bit, then the five-bit DEMO_SYNC
    // number. These are the same 10 header bits the first test counts per command.
    const auto putSyncHeader = [](Buffer& stream) {
        stream.PutBits(0, 4);
        stream.PutBits(0, 1);
        stream.PutBits(DEMO_SYNC, 5);
    };
    // count is the byte count put in the first command, ends says whether playback must have
    // stopped, and wantNext is what the second sync leaves in its live buffer. For 0x7FFFFFFF the
    // count runs past the single command that follows, so playback ends and the next sync keeps
    // its live 5. For -1 and INT32_MIN the first command is passed over, and the next sync takes
    // the recorded byte 1.
    struct Case {
        int32_t count;
        bool ends;
        std::vector<uint8_t> wantNext;
    } cases[] = {
        {0x7FFFFFFF, true, {5}},
        {-1, false, {1}},
        {INT32_MIN, false, {1}},
    };
    for (const Case& c : cases) {
        Buffer stream;
        putSyncHeader(stream);
        stream.PutLong(c.count);
        putSyncHeader(stream);  // then a value of one byte
        stream.PutLong(1);
        stream.PutByte(1);
        DemoApp player;
        player.mPlayingDemo = true;
        player.mDemoBuffer = stream;
        Buffer value;
        // The live value 9 is what the bad command must leave untouched.
        value.PutByte(9);
        player.SyncDemoBuffer(value);
        EXPECT_EQ(value.mData, std::vector<uint8_t>{9}) << c.count << ": left as it was";
        Buffer next;
        next.PutByte(5);
        player.SyncDemoBuffer(next);
        EXPECT_EQ(next.mData, c.wantNext) << c.count;
        EXPECT_EQ(player.mDemoStreamEnded, c.ends) << c.count;
        // The read position ends at the end of the stream in every case, including the one that
        // stopped playback.
        EXPECT_TRUE(player.mDemoBuffer.AtEnd()) << c.count;
        player.mPlayingDemo = false;
    }
}

// While recording, a marker is listed with the current update count. While playing, reaching a
// marker clears mDemoFastForwardToEnd, the flag the m key sets, and the list stays empty.
TEST(DemoMarkerTest, MarkersAreKeptWhileRecordingAndStopARunToTheNextMarker) {
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.mUpdateCount = 12;
    recorder.MarkDemoPosition("start");
    recorder.mRecordingDemo = false;
    EXPECT_EQ(recorder.mDemoMarkerList, (std::list<std::pair<std::string, int>>{{"start", 12}}));

    DemoApp player;
    player.mPlayingDemo = true;
    player.mDemoFastForwardToEnd = true;
    player.MarkDemoPosition("start");
    EXPECT_FALSE(player.mDemoFastForwardToEnd);
    EXPECT_TRUE(player.mDemoMarkerList.empty());
    player.mPlayingDemo = false;
}

// Markers at or behind the update count (past at 50, now at 100) are dropped. The rest keep the
// list's order rather than being sorted. The time shown is the updates left after the marker times
// the default 10 ms interval, cut to whole seconds: early leaves 397000 updates, 3970 s, shown as
// 01:06:10.
TEST(DemoMarkerTest, OnlyMarkersAheadAreListedWithTheTimeLeftAtThem) {
    DemoApp app;
    app.mDemoLength = 400000;
    app.mUpdateCount = 100;
    app.mDemoMarkerList = {{"past", 50}, {"now", 100}, {"boss", 101}, {"end", 400000}, {"early", 3000}};
    const std::vector<std::pair<std::string, int>> want = {
        {"boss (01:06:38)", 101},  // 399899 updates of 10 ms: 3998 s
        {"end (00:00:00)", 400000},
        {"early (01:06:10)", 3000},
    };
    EXPECT_EQ(app.DemoMarkerListLines(), want);
}

// Counts from a hostile demo file: the time left is worked out in 64 bits and shown
// between zero and INT_MAX seconds.
TEST(DemoMarkerTest, ExtremeCountsAreClampedInsteadOfOverflowing) {
    // Each row sets the demo length, the update interval and one marker, with the update count at
    // 0. For INT_MAX and 10 ms, (2147483647 - 1) x 10 ms is 21474836 s, which is 5965 h 13 min 56
    // s. With an INT_MAX interval the product passes INT_MAX seconds, so it is shown as 2147483647
    // s, which is 596523 h 14 min 7 s.
    struct Case { int length, interval, marker; const char* want; } cases[] = {
        {INT_MAX, 10, INT_MIN + 1, nullptr},   // behind the update count: not listed
        {INT_MIN, 10, 1, "m (00:00:00)"},      // the demo ends before the marker: no time left
        {INT_MAX, 10, 1, "m (5965:13:56)"},    // 2147483646 updates of 10 ms
        {INT_MAX, INT_MAX, 1, "m (596523:14:07)"},  // clamped to INT_MAX seconds
    };
    for (const Case& c : cases) {
        DemoApp app;
        app.mDemoLength = c.length;
        app.mUpdateIntervalMs = c.interval;
        app.mUpdateCount = 0;
        app.mDemoMarkerList = {{"m", c.marker}};
        const auto lines = app.DemoMarkerListLines();
        // A null expectation means the marker must not be listed at all.
        if (c.want == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.length << " " << c.marker;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.length << " " << c.marker;
        EXPECT_EQ(lines[0].first, c.want) << c.length << " " << c.interval << " " << c.marker;
    }
}

// A typed seconds, minutes:seconds or hours:minutes:seconds gives the length minus (seconds + 1)
// times the updates per second. At the default 10 ms there are 100 per second. So 1:30 is 90 s,
// plus one is 91, giving 100000 - 9100; 2:03:10 is 7390 s, giving 7391 x 100; an empty field
// counts as 0.
TEST(DemoControlsTest, TypedTimesGiveTheUpdateWithOneSecondMoreLeft) {
    DemoApp app;
    app.mDemoLength = 100000;
    struct Case {
        const char* typed;
        int want;
    } cases[] = {
        {"0", 100000 - 100},
        {"", 100000 - 100},
        {"1:30", 100000 - 91 * 100},
        {"2:03:10", 100000 - 7391 * 100},
        {"5x", 100000 - 6 * 100},  // each part reads as its leading digits
    };
    for (const Case& c : cases) EXPECT_EQ(app.DemoJumpTarget(c.typed), c.want) << c.typed;
    // At 20 ms there are 50 updates a second, so one second before the end is 100000 - 50.
    app.mUpdateIntervalMs = 20;
    EXPECT_EQ(app.DemoJumpTarget("0"), 100000 - 50);
}

// What a user does in the open dialog, run from a timer of a helper window while the
// dialog's modal loop runs.
std::function<void(win32::HWND dialog)> gDriveDialog;

// Only WM_TIMER is handled here; every other message goes to the default procedure. The timer is
// killed before the callback runs, so the callback fires once per driver instead of every 10 ms.
// It receives the thread's active window, which is the dialog the test has opened.
win32::LRESULT DriverProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
    if (message != win32::WM_TIMER) return win32::DefWindowProcA(window, message, wParam, lParam);
    win32::KillTimer(window, wParam);
    if (gDriveDialog) gDriveDialog(win32::GetActiveWindow());
    return 0;
}

// A helper window whose timer drives the next dialog; destroyed with the object.
class DialogDriver {
public:
    // The callback is stored before the 10 ms timer is set, so the first tick finds it. The tick
    // is delivered by whatever message loop runs next on this thread; in these tests that is the
    // modal loop of the dialog opened right after the driver is made. Registering the class again
    // for a later driver fails, but the first registration stays usable.
    explicit DialogDriver(std::function<void(win32::HWND)> drive) {
        win32::WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DriverProc;
        windowClass.lpszClassName = "DemoDialogDriver";
        win32::RegisterClassA(&windowClass);
        mWindow = win32::CreateWindowExA(0, "DemoDialogDriver", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        gDriveDialog = std::move(drive);
        win32::SetTimer(mWindow, 1, 10, nullptr);
    }
    // The callback is cleared before the window goes, so a timer message still queued finds
    // nothing to run.
    ~DialogDriver() {
        gDriveDialog = nullptr;
        win32::DestroyWindow(mWindow);
    }

private:
    // The hidden helper window that owns timer 1; it has no size and no parent.
    win32::HWND mWindow = nullptr;
};

// Returns the text of list entry index, read into a zeroed 256-byte buffer.
std::string ListLine(win32::HWND list, int index) {
    char text[256] = {};
    win32::SendMessageA(list, win32::LB_GETTEXT, win32::WPARAM(index), reinterpret_cast<win32::LPARAM>(text));
    return text;
}

// Update 500 hides early at 100. mid leaves 97000 updates, 970 s, shown as 00:16:10; late leaves
// 10000 updates, 100 s, shown as 00:01:40. The driver records the lines and the list's position,
// selects entry 1 (late), and sends the double-click notification for control 100. That sets the
// fast-forward target to late's update 90000 and ends the dialog with 1.
TEST(DemoControlsTest, MarkerListShowsTheMarkersAheadAndADoubleClickJumps) {
    DemoApp app;
    app.mPlayingDemo = true;
    app.mDemoLength = 100000;
    app.mUpdateCount = 500;
    app.mDemoMarkerList = {{"early", 100}, {"mid", 3000}, {"late", 90000}};
    std::vector<std::string> lines;
    win32::RECT listRect{}, client{};
    {
        DialogDriver driver([&](win32::HWND dialog) {
            win32::HWND list = win32::GetDlgItem(dialog, 100);
            for (int i = 0; i < int(win32::SendMessageA(list, win32::LB_GETCOUNT, 0, 0)); ++i) {
                lines.push_back(ListLine(list, i));
            }
            win32::GetClientRect(dialog, &client);
            win32::GetWindowRect(list, &listRect);
            win32::POINT origin{0, 0};
            win32::ClientToScreen(dialog, &origin);
            // GetWindowRect gives screen coordinates; subtracting the screen position of the
            // dialog's client origin turns them into client coordinates comparable with
            // GetClientRect.
            listRect = {listRect.left - origin.x, listRect.top - origin.y, listRect.right - origin.x,
                        listRect.bottom - origin.y};
            win32::SendMessageA(list, win32::LB_SETCURSEL, 1, 0);
            win32::SendMessageA(dialog, win32::WM_COMMAND, win32::MAKEWPARAM(100, win32::LBN_DBLCLK),
                                win32::LPARAM(win32::IndexFromHandle(list)));
        });
        EXPECT_EQ(ShowMarkerListDialog(), 1);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"mid (00:16:10)", "late (00:01:40)"}));
    EXPECT_EQ(app.mDemoFastForwardTarget, 90000);
    EXPECT_EQ(listRect.left, 10);
    EXPECT_EQ(listRect.top, 10);
    EXPECT_EQ(listRect.right, client.right - 10) << "the list fills the dialog less 10 pixels on every side";
    EXPECT_EQ(listRect.bottom, client.bottom - 10);
    EXPECT_TRUE(win32::IsWindowEnabled(app.mMainWindow)) << "the main window takes input again";

    // Closing the window ends the dialog and jumps nowhere.
    app.mDemoFastForwardTarget = 0;
    {
        DialogDriver driver([](win32::HWND dialog) { win32::SendMessageA(dialog, win32::WM_CLOSE, 0, 0); });
        EXPECT_EQ(ShowMarkerListDialog(), 0);
    }
    EXPECT_EQ(app.mDemoFastForwardTarget, 0);
}

std::string StoredJumpTime(const std::string& registryKey, win32::DWORD* type = nullptr, win32::DWORD* size = nullptr) {
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, ("SOFTWARE\\" + registryKey).c_str(), 0, win32::KEY_READ,
                             &key) != win32::ERROR_SUCCESS) {
        return "(no key)";
    }
    char text[64] = {};
    win32::DWORD length = sizeof(text);
    win32::DWORD valueType = 0;
    const bool found = win32::RegQueryValueExA(key, "DemoJumpTime", nullptr, &valueType,
                                               reinterpret_cast<win32::BYTE*>(text), &length) == win32::ERROR_SUCCESS;
    win32::RegCloseKey(key);
    if (type) *type = valueType;
    if (size) *size = length;
    return found ? text : "(no value)";
}

TEST(DemoControlsTest, JumpToTimeShowsTheStoredTextAndStoresWhatOkTakes) {
    DemoApp app;
    app.mPlayingDemo = true;
    app.mDemoLength = 100000;
    // mRegistryKey keeps a trailing backslash here, while StoredJumpTime is given the key without
    // one.
    app.mRegistryKey = "OrvoJumpToTimeTest\\";
    win32::HKEY key = nullptr;
    ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, "SOFTWARE\\OrvoJumpToTimeTest", 0, nullptr, 0,
                                     win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              win32::ERROR_SUCCESS);
    // Stores 1:30 as REG_SZ with its terminating zero, 5 bytes, as the text the dialog should show
    // first.
    win32::RegSetValueExA(key, "DemoJumpTime", 0, win32::REG_SZ, reinterpret_cast<const win32::BYTE*>("1:30"), 5);
    win32::RegCloseKey(key);

    std::string shown;
    // Seeded with 99 so an EM_GETSEL that wrote nothing would show.
    win32::DWORD selStart = 99, selEnd = 99;
    {
        DialogDriver driver([&](win32::HWND dialog) {
            win32::HWND edit = win32::GetDlgItem(dialog, 100);
            char text[64] = {};
            win32::GetWindowTextA(edit, text, sizeof(text));
            shown = text;
            win32::SendMessageA(edit, win32::EM_GETSEL, reinterpret_cast<win32::WPARAM>(&selStart),
                                reinterpret_cast<win32::LPARAM>(&selEnd));
            // Typing 0 and clicking OK makes the dialog jump one second before the end and store 0
            // in place of 1:30.
            win32::SetWindowTextA(edit, "0");
            win32::SendMessageA(dialog, win32::WM_COMMAND, win32::MAKEWPARAM(win32::IDOK, win32::BN_CLICKED),
                                win32::LPARAM(win32::IndexFromHandle(win32::GetDlgItem(dialog, win32::IDOK))));
        });
        EXPECT_EQ(ShowJumpToTimeDialog(), win32::IDOK);
    }
    EXPECT_EQ(shown, "1:30");
    EXPECT_EQ(selStart, 0u) << "the stored text is selected whole";
    EXPECT_EQ(selEnd, 4u);
    EXPECT_EQ(app.mDemoFastForwardTarget, 100000 - 100) << "0 jumps to the last second";
    win32::DWORD type = 0, size = 0;
    EXPECT_EQ(StoredJumpTime("OrvoJumpToTimeTest", &type, &size), "0");
    EXPECT_EQ(type, win32::REG_SZ);
    EXPECT_EQ(size, 2u) << "stored with its terminating zero";

    // Cancel stores nothing and jumps nowhere.
    app.mDemoFastForwardTarget = 0;
    {
        // The typed 2:00 is discarded: the registry still holds the 0 stored by the OK above.
        DialogDriver driver([](win32::HWND dialog) {
            win32::SetWindowTextA(win32::GetDlgItem(dialog, 100), "2:00");
            win32::SendMessageA(dialog, win32::WM_COMMAND, win32::MAKEWPARAM(win32::IDCANCEL, win32::BN_CLICKED), 0);
        });
        EXPECT_EQ(ShowJumpToTimeDialog(), win32::IDCANCEL);
    }
    EXPECT_EQ(app.mDemoFastForwardTarget, 0);
    EXPECT_EQ(StoredJumpTime("OrvoJumpToTimeTest"), "0");
}

// With no stored key the field starts empty. 0:10 is 10 s, plus one second is 11, times 100
// updates a second gives 1100, so the target is 5000 - 1100 = 3900. OK does not create the key to
// store the text in.
TEST(DemoControlsTest, JumpToTimeWithoutAKeyShowsNothingAndStoresNothing) {
    DemoApp app;
    app.mPlayingDemo = true;
    app.mDemoLength = 5000;
    app.mRegistryKey = "OrvoJumpToTimeMissing";
    std::string shown = "unset";
    {
        DialogDriver driver([&](win32::HWND dialog) {
            win32::HWND edit = win32::GetDlgItem(dialog, 100);
            char text[64] = {};
            win32::GetWindowTextA(edit, text, sizeof(text));
            shown = text;
            win32::SetWindowTextA(edit, "0:10");
            win32::SendMessageA(dialog, win32::WM_COMMAND, win32::MAKEWPARAM(win32::IDOK, win32::BN_CLICKED), 0);
        });
        EXPECT_EQ(ShowJumpToTimeDialog(), win32::IDOK);
    }
    EXPECT_EQ(shown, "");
    EXPECT_EQ(app.mDemoFastForwardTarget, 5000 - 1100);
    EXPECT_EQ(StoredJumpTime("OrvoJumpToTimeMissing"), "(no key)") << "the key is not made";
}

// In playback the m key sets mDemoFastForwardToEnd; the next marker reached clears it again.
TEST(DemoControlsTest, MRunsToTheNextMarker) {
    DemoApp app;
    app.mPlayingDemo = true;
    app.HandlePlaybackKey('m');
    EXPECT_TRUE(app.mDemoFastForwardToEnd);
    app.mPlayingDemo = false;
}

// Each toggle treats the two volumes apart: one above zero is saved and set to 0, and one at zero
// is set back to its saved value. On the first toggle, music 0.85 is saved and muted, and sfx at
// 0.0 takes its saved 0.0. On the second, music takes back 0.85, while sfx, now 0.5, is saved and
// muted.
TEST(DemoControlsTest, MuteToggleKeepsEachVolumeApart) {
    DemoApp app;
    app.mMusicVolume = 0.85;
    app.mSfxVolume = 0.0;
    app.HandlePlaybackKey('s');
    EXPECT_EQ(app.QueryMusicVolume(), 0.0);
    EXPECT_EQ(app.QuerySfxVolume(), 0.0) << "restored to the kept 0.0";
    EXPECT_EQ(app.mSavedMusicVolume, 0.85);
    app.mSfxVolume = 0.5;
    ToggleDemoMute();
    EXPECT_EQ(app.QueryMusicVolume(), 0.85);
    EXPECT_EQ(app.QuerySfxVolume(), 0.0);
    EXPECT_EQ(app.mSavedSfxVolume, 0.5);
}

// Every recorded read replays its result. The current disk contents are ignored, a missing path
// and a folder fail again, and a failed replay leaves the target buffer alone. A read with the
// bypass argument true neither records nor replays; it reads the disk.
TEST(DemoFileFunctionsTest, ReadsReplayTheRecordedBytesWhateverTheDiskHoldsNow) {
    TempDir dir;
    // The content holds a zero byte between a and b, so a read that stopped at the first zero
    // would show.
    const std::string path = dir.Write("props.xml", std::string("a\0b", 3));
    const std::string empty = dir.Write("empty.txt", "");
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    Buffer live, liveEmpty, missing;
    ASSERT_TRUE(recorder.ReadFileToBuffer(path, live, false));
    ASSERT_TRUE(recorder.ReadFileToBuffer(empty, liveEmpty, false));
    EXPECT_FALSE(recorder.ReadFileToBuffer(dir.File("none"), missing, false));
    EXPECT_FALSE(recorder.ReadFileToBuffer(dir.Path(), missing, false)) << "a folder is not a file";
    Buffer bypassed;
    ASSERT_TRUE(recorder.ReadFileToBuffer(path, bypassed, true));
    const int streamBits = recorder.mDemoBuffer.BitLength();
    // A read that succeeds costs an 11-bit header, a 32-bit byte count and the bytes: 11 + 32 + 24
    // for the three-byte file, and 11 + 32 for the empty one. Each failed read costs only its
    // 11-bit header.
    EXPECT_EQ(streamBits, (11 + 32 + 24) + (11 + 32) + 11 + 11) << "the bypassed read is not recorded";
    recorder.mRecordingDemo = false;
    EXPECT_EQ(live.mData, (std::vector<uint8_t>{'a', 0, 'b'}));
    EXPECT_EQ(live.BitLength(), 24);
    EXPECT_EQ(live.mReadBitPos, 0);
    EXPECT_EQ(liveEmpty.BitLength(), 0);

    // The file on disk now differs from what was recorded.
    dir.Write("props.xml", "changed");
    DemoApp player;
    StartPlayback(player, recorder);
    Buffer replayed, replayedEmpty, replayedMissing, replayedFolder;
    // A byte put in first shows whether the failed replayed read touches the buffer.
    replayedMissing.PutByte(7);
    ASSERT_TRUE(player.ReadFileToBuffer(path, replayed, false));
    ASSERT_TRUE(player.ReadFileToBuffer(empty, replayedEmpty, false));
    EXPECT_FALSE(player.ReadFileToBuffer(dir.File("none"), replayedMissing, false));
    EXPECT_FALSE(player.ReadFileToBuffer(dir.Path(), replayedFolder, false));
    EXPECT_EQ(replayed.mData, live.mData);
    EXPECT_EQ(replayed.BitLength(), live.BitLength());
    EXPECT_EQ(replayed.mReadBitPos, 0);
    EXPECT_EQ(replayedEmpty.BitLength(), 0);
    EXPECT_EQ(replayedMissing.mData, std::vector<uint8_t>{7}) << "a failed read leaves the buffer alone";
    Buffer bypassedNow;
    ASSERT_TRUE(player.ReadFileToBuffer(path, bypassedNow, true));
    EXPECT_EQ(std::string(bypassedNow.mData.begin(), bypassedNow.mData.end()), "changed");
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    player.mPlayingDemo = false;
}

// Reads and existence checks of a file held only in the pak succeed while recording. In playback
// the answers come back in recorded order whatever the path. The read of anything gets the packed
// bytes, the first FileExists gets the recorded true, and the second gets the recorded false even
// though the live pak holds that file.
TEST(DemoFileFunctionsTest, AFileOnlyInThePakIsReadAndFoundAndReplayed) {
    PakTest::ScratchCwd cwd;  // archives are added by names relative to the working folder
    cwd.Write("demotest.pak", PakTest::Archive({{"demotest\\only-in-pak.txt", "packed", 0}}));
    ASSERT_TRUE(PakTest::SharedPak()->AddPakFile("demotest.pak"));

    DemoApp recorder;
    recorder.mRecordingDemo = true;
    Buffer live;
    ASSERT_TRUE(recorder.ReadFileToBuffer("demotest\\only-in-pak.txt", live, false));
    EXPECT_TRUE(recorder.FileExists("demotest/only-in-pak.txt"));
    EXPECT_FALSE(recorder.FileExists("demotest/not-anywhere.txt"));
    recorder.mRecordingDemo = false;
    EXPECT_EQ(std::string(live.mData.begin(), live.mData.end()), "packed");

    DemoApp player;
    StartPlayback(player, recorder);
    Buffer replayed;
    ASSERT_TRUE(player.ReadFileToBuffer("anything", replayed, false));
    EXPECT_EQ(replayed.mData, live.mData);
    EXPECT_TRUE(player.FileExists("anything"));
    EXPECT_FALSE(player.FileExists("demotest/only-in-pak.txt")) << "the recorded answer, not the live one";
    player.mPlayingDemo = false;
}

// Recording creates the missing folders a/b/c for the write, and a folder as the target fails.
// PutLong(0x04030201) shows on disk as bytes 1, 2, 3, 4. In playback the three writes get the
// recorded true, false and true whatever their paths, and no file or folder is made.
TEST(DemoFileFunctionsTest, WritesCreateFoldersAndReplayTheirOutcomeWithoutWriting) {
    TempDir dir;
    const std::string deep = dir.File("a/b/c/out.bin");
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(recorder.WriteBytesToFile(deep, bytes, 3));
    EXPECT_FALSE(recorder.WriteBytesToFile(dir.Path(), bytes, 3)) << "a folder cannot be written";
    Buffer buffer;
    buffer.PutLong(0x04030201);
    EXPECT_TRUE(recorder.WriteBufferToFile(dir.File("buffer.bin"), buffer));
    recorder.mRecordingDemo = false;
    EXPECT_EQ(ReadWholeFile(deep), "\x01\x02\x03");
    EXPECT_EQ(ReadWholeFile(dir.File("buffer.bin")), "\x01\x02\x03\x04");

    DemoApp player;
    StartPlayback(player, recorder);
    EXPECT_TRUE(player.WriteBytesToFile(dir.File("x/replayed.bin"), bytes, 3));
    EXPECT_FALSE(player.WriteBytesToFile(dir.File("y.bin"), bytes, 3));
    EXPECT_TRUE(player.WriteBufferToFile(dir.File("z.bin"), buffer));
    EXPECT_FALSE(PathExists(dir.File("x")));
    EXPECT_FALSE(PathExists(dir.File("y.bin")));
    // EraseFile during playback reports success, and the file stays on disk.
    EXPECT_TRUE(player.EraseFile(deep));
    EXPECT_EQ(ReadWholeFile(deep), "\x01\x02\x03") << "playback deletes nothing";
    // With a close requested, the write is done on disk and FileExists sees it. A read of the
    // existing file then fails.
    player.mCloseRequested = true;
    EXPECT_TRUE(player.WriteBytesToFile(dir.File("late.bin"), bytes, 3));
    EXPECT_TRUE(player.FileExists(dir.File("late.bin")));
    Buffer late;
    EXPECT_FALSE(player.ReadFileToBuffer(deep, late, false));
    player.mPlayingDemo = false;

    // With playback off the erase is live: the first call removes the file, and the second finds
    // nothing to remove.
    EXPECT_TRUE(player.EraseFile(deep));
    EXPECT_FALSE(player.EraseFile(deep));
}

// Playback returns each recorded registry result in order without reading or writing the registry.
// The write of other is not done, the read gives first, the failed int read leaves 4, the sub-key
// list replaces stale, and the erase reports success.
TEST(DemoRegistryTest, RegistryResultsReplayWithoutTouchingTheRegistry) {
    DemoApp recorder;
    recorder.mRegistryKey = "Quillmoor\\DemoReplay";
    // Both keys are erased, child first, before recording starts, so the run begins with no keys
    // and these calls leave nothing in the stream.
    recorder.EraseRegistryKey("Slots\\One");
    recorder.EraseRegistryKey("Slots");
    recorder.mRecordingDemo = true;
    EXPECT_TRUE(recorder.WriteRegistryString("Slots\\One\\Name", "first"));
    std::string name;
    EXPECT_TRUE(recorder.ReadRegistryString("Slots\\One\\Name", &name));
    int missing = 3;
    EXPECT_FALSE(recorder.ReadRegistryInt("NoSuchValue", &missing));
    std::vector<std::string> subKeys;
    EXPECT_TRUE(recorder.GetRegistrySubKeys("Slots", &subKeys));
    EXPECT_TRUE(recorder.EraseRegistryKey("Slots\\One"));
    recorder.mRecordingDemo = false;
    EXPECT_EQ(name, "first");
    EXPECT_EQ(subKeys, std::vector<std::string>{"One"});

    DemoApp player;
    player.mRegistryKey = "Quillmoor\\DemoReplay";
    StartPlayback(player, recorder);
    EXPECT_TRUE(player.WriteRegistryString("Slots\\One\\Name", "other"));
    std::string replayedName = "live";
    EXPECT_TRUE(player.ReadRegistryString("Slots\\One\\Name", &replayedName));
    int replayedMissing = 4;
    EXPECT_FALSE(player.ReadRegistryInt("NoSuchValue", &replayedMissing));
    std::vector<std::string> replayedKeys = {"stale"};
    EXPECT_TRUE(player.GetRegistrySubKeys("Slots", &replayedKeys));
    EXPECT_TRUE(player.EraseRegistryKey("Slots\\One"));
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    player.mPlayingDemo = false;
    EXPECT_EQ(replayedName, "first");
    EXPECT_EQ(replayedMissing, 4);
    EXPECT_EQ(replayedKeys, std::vector<std::string>{"One"});

    // The recorded erase removed Slots\One for real, and the replayed write did not bring it back,
    // so live reads now fail.
    std::vector<std::string> now;
    EXPECT_FALSE(player.GetRegistrySubKeys("Slots\\One", &now)) << "the recorded erase happened; the replay left it";
    EXPECT_FALSE(player.ReadRegistryString("Slots\\One\\Name", &name));
}

// A recorded 8-byte value replayed into a 4-byte buffer fails the read and leaves the buffer as it
// was. The check of 1 recorded after it still matches, so the 8 bytes were stepped over rather
// than left in the stream.
TEST(DemoRegistryTest, ARecordedValueLargerThanTheCallersBufferFailsTheRead) {
    DemoApp recorder;
    recorder.mRegistryKey = "Quillmoor\\DemoCapacity";
    recorder.mRecordingDemo = true;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    recorder.WriteRegistryBinary("Blob", bytes, 8);
    uint8_t out[8] = {};
    int length = 8;
    EXPECT_TRUE(recorder.ReadRegistryBinary("Blob", out, &length));
    recorder.AssertDemoIntEqual(1);
    recorder.mRecordingDemo = false;

    DebugCapture capture;
    DemoApp player;
    player.mRegistryKey = "Quillmoor\\DemoCapacity";
    StartPlayback(player, recorder);
    // Consumes the recorded write's result, so the read that follows meets the recorded read.
    player.WriteRegistryBinary("Blob", bytes, 8);
    uint8_t small[4] = {9, 9, 9, 9};
    int smallLength = 4;
    EXPECT_FALSE(player.ReadRegistryBinary("Blob", small, &smallLength));
    EXPECT_EQ(small[0], 9);
    player.AssertDemoIntEqual(1);
    EXPECT_TRUE(capture.Assertions().empty()) << "the skipped bytes leave the stream in step";
    player.mPlayingDemo = false;
}

// The recorder waits on the second handle twice: unsignalled it gets false, and signalled at
// update 5 it gets true. Playback ties each result to its handle and update. The first handle,
// though signalled, gets false, and the second gets true only once the update count reaches 5.
// Afterwards one handle remains in mHandleToIntMap.
TEST(DemoHandleTest, ATimedWaitInPlaybackWaitsForItsOwnRecordedSignal) {
    // Manual-reset events created unsignalled: a successful wait leaves them signalled, so first
    // still is for the live waits at the end.
    win32::HANDLE first = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
    win32::HANDLE second = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.TrackDemoHandle(first);
    recorder.TrackDemoHandle(second);
    EXPECT_FALSE(recorder.WaitOnTrackedHandleTimed(second));
    win32::SetEvent(second);
    recorder.mUpdateCount = 5;
    EXPECT_TRUE(recorder.WaitOnTrackedHandleTimed(second));
    EXPECT_EQ(recorder.mHandleToIntMap.size(), 1u);
    recorder.mRecordingDemo = false;

    // The player's first handle is already signalled; its live state is not looked at.
    win32::SetEvent(first);
    DemoApp player;
    StartPlayback(player, recorder);
    player.TrackDemoHandle(first);
    player.TrackDemoHandle(second);
    EXPECT_FALSE(player.WaitOnTrackedHandleTimed(first));
    EXPECT_FALSE(player.WaitOnTrackedHandleTimed(second)) << "not due before update 5";
    player.mUpdateCount = 5;
    EXPECT_FALSE(player.WaitOnTrackedHandleTimed(first)) << "the signal belongs to the second handle";
    EXPECT_TRUE(player.WaitOnTrackedHandleTimed(second));
    EXPECT_EQ(player.mHandleToIntMap.size(), 1u);
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    player.mPlayingDemo = false;

    EXPECT_TRUE(player.WaitOnTrackedHandleTimed(first)) << "neither recording nor playing: the live state";
    // first is still signalled, so this untimed wait returns at once.
    player.WaitOnTrackedHandle(first);
    win32::CloseHandle(first);
    win32::CloseHandle(second);
    // A wait on the closed handle fails.
    EXPECT_EQ(win32::WaitForSingleObject(first, 0), win32::WAIT_FAILED);
}

}  // namespace
