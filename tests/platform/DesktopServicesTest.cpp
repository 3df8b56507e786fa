// Cursors, the clipboard and message boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Cursor.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "tests/support/FreshProcess.h"

using namespace win32;

namespace {

// System cursors are loaded once, so the same handle comes back; a null module with a numeric or
// named resource finds nothing and answers null.
TEST(CursorTest, SystemKindsAreSharedAndMasksAreKept) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), arrow);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "IDI_MAIN_ICON"), nullptr);

    // 32 rows of 32 one-bit pixels take 4 bytes a row; an AND bit of 1 with an XOR bit of 0 leaves
    // the screen as it is, so only the pixel changed below shows.
    uint8_t andMask[32 * 4];
    uint8_t xorMask[32 * 4];
    memset(andMask, 0xFF, sizeof(andMask));
    memset(xorMask, 0, sizeof(xorMask));
    andMask[0] = 0x7F;  // top-left pixel black
    HCURSOR own = CreateCursor(nullptr, 11, 4, 32, 32, andMask, xorMask);
    ASSERT_NE(own, nullptr);
    platform::CursorShape shape;
    ASSERT_TRUE(platform::GetCursorShape(own, shape));
    EXPECT_EQ(shape.hotX, 11);
    EXPECT_EQ(shape.hotY, 4);
    EXPECT_EQ(shape.andMask[0], 0x7F);
    // The hot spot must lie inside the 32 by 32 image, and x of 40 is past it, so creation fails.
    EXPECT_EQ(CreateCursor(nullptr, 40, 4, 32, 32, andMask, xorMask), nullptr) << "hot spot outside";

    // SetCursor answers the cursor it replaces, which lets the test follow arrow, own, none; a
    // null cursor hides the pointer, and only once own is no longer current can it be destroyed.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(own), arrow);
    EXPECT_FALSE(DestroyCursor(own)) << "the cursor in use stays";
    EXPECT_EQ(SetCursor(nullptr), own);
    EXPECT_FALSE(platform::IsCursorVisible());
    EXPECT_TRUE(DestroyCursor(own));

    SetCursor(arrow);
    // ShowCursor keeps a display count starting at zero and the pointer shows while it is zero or
    // more, so hiding gives -1 and showing again brings it back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(platform::IsCursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(platform::IsCursorVisible());
}

// Allocates and copies one byte past the text so the block holds a terminated C string; a movable
// block is reached only through GlobalLock.
HGLOBAL TextBlock(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

TEST(ClipboardTest, Latin1TextRoundTripsInBothFormats) {
    const std::string text = "Caf\xE9 \xA9 \xFF!";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "already open";
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_TEXT, TextBlock(text)), nullptr);
    CloseClipboard();

    ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE narrow = GetClipboardData(CF_TEXT);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(narrow))), text);
    // Only CF_TEXT was set, so the wide form is made from it one unit per byte: the fourth unit
    // holds the fourth byte and the terminator sits at the text's length.
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    const auto* units = static_cast<const WCHAR*>(GlobalLock(wide));
    EXPECT_EQ(units[3], WCHAR(0xE9));
    EXPECT_EQ(units[text.size()], WCHAR(0));
    CloseClipboard();
}

// With the clipboard closed each call fails, and the refused block stays the caller's, so the test
// frees it itself.
TEST(ClipboardTest, CallsNeedAnOpenClipboard) {
    EXPECT_FALSE(EmptyClipboard());
    HGLOBAL block = TextBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
    GlobalFree(block);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
}

TEST(MessageBoxTest, HeadlessBoxReturnsTheDefaultAndLogsTheText) {
    struct Case {
        UINT type;
        int want;
    } cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON4, IDOK},  // no fourth button: the first
    };
    // Each style must answer its default button within five seconds, without waiting for input,
    // and log caption and text to stderr with the text's high bytes turned into UTF-8.
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MessageBoxA(nullptr, "Disk \xE9t\xE9 full", "FATAL ERROR", c.type), c.want) << c.type;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(logged.find("FATAL ERROR"), std::string::npos);
        EXPECT_NE(logged.find("Disk \xC3\xA9t\xC3\xA9 full"), std::string::npos) << "UTF-8 on stderr";
    }
}

TEST(MessageBoxTest, HeadlessLabelledBoxesAnswerTheirDefaultIndex) {
    struct Case {
        std::vector<std::string> buttons;
        int defaultButton;
        int want;
    } cases[] = {
        {{"Send Report", "Debug", "Close Now"}, 2, 2},
        {{"Continue", "Abort"}, 1, 1},
        {{"Close Now"}, 0, 0},
        {{"A", "B"}, 5, 0},   // out of range: the first
        {{"A", "B"}, -1, 0},
    };
    // DefaultAnswer and ShowMessageBox must agree: the default index when it names a button,
    // otherwise 0, as for 5 and -1 with two buttons.
    for (const Case& c : cases) {
        platform::MessageBoxRequest request;
        request.caption = "Fatal Error!";
        request.text = "report";
        request.buttons = c.buttons;
        request.defaultButton = c.defaultButton;
        EXPECT_EQ(platform::DefaultAnswer(request), c.want) << c.defaultButton;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(platform::ShowMessageBox(request), c.want) << c.defaultButton;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Fatal Error!: report"), std::string::npos);
    }
}

TEST(MessageBoxTest, WideTextAndOtherThreadsAndHandler) {
    const WCHAR text[] = {'O', 'k', 0x263A, 0};
    const WCHAR caption[] = {'C', 0};
    ::testing::internal::CaptureStderr();
    // The wide text is converted for the log, its last unit becoming three bytes; a box raised on
    // another thread with no handler set also answers its default, here No.
    EXPECT_EQ(MessageBoxW(nullptr, text, caption, MB_OKCANCEL), IDOK);
    int fromThread = 0;
    std::thread([&] { fromThread = MessageBoxA(nullptr, "threaded", "T", MB_YESNO | MB_DEFBUTTON2); }).join();
    EXPECT_EQ(fromThread, IDNO);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Ok\xE2\x98\xBA"), std::string::npos);
    EXPECT_NE(logged.find("threaded"), std::string::npos);

    std::string seen;
    // The handler takes the place of the headless box: it receives the caption and text, and its
    // return value becomes MessageBoxA's result.
    platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& request) {
        seen = request.caption + "|" + request.text;
        return IDRETRY;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "body", "head", MB_RETRYCANCEL), IDRETRY);
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(seen, "head|body");
}

// While the main thread runs its message loop, a box raised on another thread is shown
// by the main thread (where the screen's windows live) and the raising thread gets its
// answer; once the main thread has stopped pumping, a box is shown where it is raised.
TEST(MessageBoxTest, ABoxFromAnotherThreadIsShownByTheMainThread) {
    // A fresh process gives the test its own main thread and message loop state.
    testsupport::InAFreshProcess([] {
        const std::thread::id mainThread = std::this_thread::get_id();
        std::vector<std::string> shown;
        std::thread::id shownOn;
        platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& request) {
            shownOn = std::this_thread::get_id();
            shown.push_back(request.text);
            return IDNO;
        });
        MSG msg{};
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);  // the loop is running
        std::atomic<int> answer{0};
        std::thread raiser([&] { answer = MessageBoxA(nullptr, "from the loader", "Error", MB_YESNO); });
        // Polls once a millisecond, at most 60000 times, until the raiser's answer lands; each
        // PeekMessageA lets the main thread show the pending box.
        for (int i = 0; i < 60000 && answer.load() == 0; ++i) {
            PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        raiser.join();
        EXPECT_EQ(answer.load(), IDNO);
        EXPECT_EQ(shownOn, mainThread);
        EXPECT_EQ(shown, std::vector<std::string>{"from the loader"});

        // A second without any PeekMessageA call is expected to count as the loop having stopped,
        // so the next box is shown on the thread that raises it.
        std::this_thread::sleep_for(std::chrono::seconds(1));  // no pumping since
        std::thread::id raisedOn;
        std::thread([&] {
            raisedOn = std::this_thread::get_id();
            MessageBoxA(nullptr, "after the loop", "Error", MB_OK);
        }).join();
        EXPECT_EQ(shownOn, raisedOn);
        platform::SetMessageBoxHandler(nullptr);
    });
}

}  // namespace
