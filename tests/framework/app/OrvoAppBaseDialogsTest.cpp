// Message boxes and the error box, the screen-saver error log, cursor selection on the
// application, the clipboard and the widget delete queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "tests/framework/app/DemoTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// Answers boxes in place of a user and remembers what they showed.
class BoxRecorder {
public:
    // The handler captures this, so every box asked for while the recorder lives is appended to
    // mBoxes and answered with answer, and no window appears. The recorder must stay at one
    // address while its handler is installed.
    explicit BoxRecorder(int answer) {
        platform::SetMessageBoxHandler([this, answer](const platform::MessageBoxRequest& request) {
            mBoxes.push_back(request);
            return answer;
        });
    }
    // Removing the handler keeps later code from calling into a destroyed recorder through the
    // captured pointer.
    ~BoxRecorder() { platform::SetMessageBoxHandler(nullptr); }
    std::vector<platform::MessageBoxRequest> mBoxes;
};

// With no handler installed, a box returns its default button and writes "caption: text" to
// stderr. MB_DEFBUTTON2 on MB_YESNO makes the second button, IDNO, the answer. MB_OKCANCEL with no
// default flag gives the first button, IDOK. The error box writes its text under a FATAL ERROR
// prefix.
TEST(DialogsTest, HeadlessBoxesReturnTheDefaultAndWriteTheText) {
    OrvoAppBase app;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.ShowMessageBoxA("Keep it?", "Question", win32::MB_YESNO | win32::MB_DEFBUTTON2), win32::IDNO);
    EXPECT_EQ(app.ShowMessageBoxW(L"Wide", L"Caption", win32::MB_OKCANCEL), win32::IDOK);
    app.ShowErrorBoxA("Disk full");
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Question: Keep it?"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Caption: Wide"), std::string::npos) << logged;
    EXPECT_NE(logged.find("FATAL ERROR: Disk full"), std::string::npos) << logged;
}

TEST(DialogsTest, ErrorBoxCaptionComesFromTheStringTableAndNothingShowsAfterShutdown) {
    OrvoAppBase app;
    BoxRecorder boxes(win32::IDOK);
    // The caption is read from the FATAL_ERROR string property, so setting it before the box
    // changes what the request carries.
    app.SetStringProperty("FATAL_ERROR", L"Fehler");
    app.ShowErrorBoxW(L"Kaputt");
    ASSERT_EQ(boxes.mBoxes.size(), 1u);
    EXPECT_EQ(boxes.mBoxes[0].caption, "Fehler");
    EXPECT_EQ(boxes.mBoxes[0].text, "Kaputt");
    // Only the icon bits are compared, so any other style flags the error box adds do not matter
    // here.
    EXPECT_EQ(boxes.mBoxes[0].type & win32::MB_ICONMASK, win32::MB_ICONERROR);

    // Once the application is shut down, the error box neither shows nor enters popup mode: the
    // count stays at one and mPopupOpen stays false.
    app.mIsShutDown = true;
    app.ShowErrorBoxA("late");
    EXPECT_EQ(boxes.mBoxes.size(), 1u);
    EXPECT_FALSE(app.mPopupOpen);
}

// A DirectDraw object that only counts the flips to the surface Windows draws on.
class FlipCounter : public win32::IDirectDraw {
public:
    // Only FlipToGDISurface is counted; the other methods answer with fixed results. AddRef and
    // Release return constants and free nothing, because the object lives on the stack.
    win32::HRESULT QueryInterface(win32::REFIID, void**) override { return win32::E_NOINTERFACE; }
    win32::ULONG AddRef() override { return 1; }
    win32::ULONG Release() override { return 0; }
    win32::HRESULT CreateSurface(win32::DDSURFACEDESC*, win32::IDirectDrawSurface**, void*) override {
        return win32::DDERR_UNSUPPORTED;
    }
    win32::HRESULT RestoreDisplayMode() override { return win32::DD_OK; }
    win32::HRESULT SetCooperativeLevel(win32::HWND, win32::DWORD) override { return win32::DD_OK; }
    win32::HRESULT SetDisplayMode(win32::DWORD, win32::DWORD, win32::DWORD) override { return win32::DD_OK; }
    win32::HRESULT CreateClipper(win32::DWORD, win32::IDirectDrawClipper**, void*) override {
        return win32::DDERR_UNSUPPORTED;
    }
    win32::HRESULT FlipToGDISurface() override {
        ++mFlips;
        return win32::DD_OK;
    }
    win32::HRESULT GetMonitorFrequency(win32::DWORD*) override { return win32::DDERR_UNSUPPORTED; }
    win32::HRESULT GetScanLine(win32::DWORD*) override { return win32::DDERR_UNSUPPORTED; }
    win32::HRESULT WaitForVerticalBlank(win32::DWORD, win32::HANDLE) override { return win32::DD_OK; }
    int mFlips = 0;
};

// Only the first case, full screen with both a display interface and a DirectDraw object, flips to
// the Windows surface and reports popup mode during the box. Windowed mode, or a missing
// DirectDraw object or display, gives no flip and no popup flag.
TEST(DialogsTest, PopupModeShowsWindowsSurfaceOnlyInFullScreen) {
    struct Case {
        bool windowed, display, directDraw;
        int flips;
        bool popupDuringBox;
    } cases[] = {
        {false, true, true, 1, true},
        {true, true, true, 0, false},
        {false, true, false, 0, false},
        {false, false, false, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh application per case keeps one case's popup and display state out of the next.
        OrvoAppBase app;
        FlipCounter directDraw;
        DDInterface display(&app);
        if (c.directDraw) display.mDD = &directDraw;
        if (c.display) app.mDisplayInterface = &display;
        app.mWindowedNow = c.windowed;
        bool popupDuringBox = false;
        // The handler samples mPopupOpen while the box is up, the only moment the flag can be seen
        // set.
        platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest&) {
            popupDuringBox = app.mPopupOpen;
            return win32::IDOK;
        });
        app.ShowMessageBoxA("text", "caption", win32::MB_OK);
        // The handler holds this iteration's app and flag by reference, so it is removed before
        // they go out of scope.
        platform::SetMessageBoxHandler(nullptr);
        EXPECT_EQ(directDraw.mFlips, c.flips) << c.windowed << c.display << c.directDraw;
        EXPECT_EQ(popupDuringBox, c.popupDuringBox) << c.windowed << c.display << c.directDraw;
        // Popup mode is left once the box returns, whichever case ran.
        EXPECT_FALSE(app.mPopupOpen);
        // Both stack objects die at the end of the iteration, so the pointers to them are cleared
        // first.
        display.mDD = nullptr;
        app.mDisplayInterface = nullptr;
    }
}

TEST(DialogsTest, LeavingPopupModeForgetsKeysAndButtonsHeldBeforeTheBox) {
    OrvoAppBase app;
    WidgetManager& manager = *app.mWidgetMgr;
    // These rectangles make screen point (20, 20) fall inside the button at (10, 10), sized 100 by
    // 40, so the press lands on it.
    manager.SetDisplayRects(Rect(0, 0, 640, 480), Rect(0, 0, 640, 480));
    Widget button;
    button.Resize(10, 10, 100, 40);
    manager.AddWidget(&button);
    manager.MouseDown(20, 20, 1);
    ASSERT_EQ(manager.mPressedWidget, &button);
    manager.KeyDown(win32::VK_CONTROL);
    // Keys 0 and 254 check that the clearing reaches the low and high ends of the key table, not
    // only ordinary keys.
    manager.KeyDown(0);
    manager.KeyDown(254);
    app.mCtrlDown = true;
    app.mAltDown = true;

    BoxRecorder boxes(win32::IDOK);
    app.ShowMessageBoxA("text", "caption", win32::MB_OK);
    EXPECT_EQ(manager.mPressedWidget, nullptr);
    EXPECT_FALSE(button.mIsDown);
    // Every entry of the key table must be released, whatever was held before the box.
    for (int key = 0; key < KEY_TABLE_SIZE; ++key) EXPECT_FALSE(manager.IsKeyHeld(key)) << key;
    EXPECT_FALSE(app.mCtrlDown);
    EXPECT_FALSE(app.mAltDown);
    // The button is a stack object declared after the application, so it is taken out of the
    // manager before it is destroyed.
    manager.RemoveAllWidgets(false, true);
}

// In screen-saver mode no box is shown, so the recorder sees nothing. The call answers IDOK even
// though the recorder would answer IDNO. Each text becomes a line of ScrError.txt in the working
// directory, and that file is rewritten rather than appended to.
TEST(DialogsTest, ScreenSaverModeLogsInsteadOfShowing) {
    TempDir folder;
    const std::string oldDirectory = GetWorkingDirectory();
    // Changing into the temporary folder makes the log file land there instead of in the real
    // working directory.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    folder.Write("ScrError.txt", "from an earlier run\n");

    OrvoAppBase app;
    app.mScreenSaverMode = true;
    BoxRecorder boxes(win32::IDNO);
    EXPECT_EQ(app.ShowMessageBoxA("first", "C", win32::MB_YESNO), win32::IDOK);
    app.ShowErrorBoxA("second");
    EXPECT_TRUE(boxes.mBoxes.empty());

    std::ifstream file(folder.File("ScrError.txt"));
    std::string line1, line2, extra;
    ASSERT_TRUE(std::getline(file, line1));
    ASSERT_TRUE(std::getline(file, line2));
    EXPECT_FALSE(std::getline(file, extra)) << "the earlier run's text is gone";
    // "<text> hh:mm:ss <tick>"
    std::istringstream first(line1);
    std::string text, time, tick;
    // Splitting on whitespace works because the text "first" has no spaces. The line reads: the
    // text, a time of the form hh:mm:ss, then a tick.
    first >> text >> time >> tick;
    EXPECT_EQ(text, "first");
    EXPECT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], ':');
    EXPECT_FALSE(tick.empty());
    // rfind with a start position of 0 is a prefix test: the second line must begin with the error
    // box's text and a space.
    EXPECT_EQ(line2.rfind("second ", 0), 0u);
    EXPECT_EQ(chdir(oldDirectory.c_str()), 0);
}

// Without a display interface the selection is still stored, and ApplyCursor reports true. The
// steps in the next test tie that result to the Windows cursor being shown.
TEST(DialogsTest, CursorSelectionWithoutADisplay) {
    OrvoAppBase app;
    app.SelectCursor(CURSOR_BUSY);
    EXPECT_EQ(app.GetCurrentCursor(), CURSOR_BUSY);
    EXPECT_TRUE(app.ApplyCursor());
    app.UseCustomCursors(true);
    EXPECT_TRUE(app.mCustomCursors);

    // The marker is only compared, so any distinct non-null address serves; the application's own
    // address is used.
    Image* marker = reinterpret_cast<Image*>(&app);
    app.AssignCursorImage(CURSOR_IMAGE, marker);
    EXPECT_EQ(app.mCursorImages[CURSOR_IMAGE], marker);
    // Kinds 13 and -1 must leave every slot unchanged, as the loop below checks slot by slot.
    app.AssignCursorImage(13, marker);
    app.AssignCursorImage(-1, marker);
    for (int kind = 0; kind < NUM_CURSORS; ++kind) {
        EXPECT_EQ(app.mCursorImages[size_t(kind)], kind == CURSOR_IMAGE ? marker : nullptr) << kind;
    }
    app.AssignCursorImage(CURSOR_IMAGE, nullptr);
    EXPECT_EQ(app.mCursorImages[CURSOR_IMAGE], nullptr);
}

// The software cursor follows what ApplyCursor decides: the assigned image while a custom
// cursor is shown, nothing while the Windows cursor is; a change asks for a presentation.
TEST(DialogsTest, ApplyCursorSetsAndClearsTheSoftwareCursor) {
    OrvoAppBase app;
    // The display is owned here and only borrowed by the application, so the application's pointer
    // to it is cleared before the test ends.
    auto display = std::make_unique<DDInterface>(&app);
    app.mDisplayInterface = display.get();
    MemoryImage image(&app);
    // One image stands in for two cursor kinds, so each step compares the software cursor with the
    // same address.
    app.mCursorImages[CURSOR_IMAGE] = &image;
    app.mCursorImages[CURSOR_HAND] = &image;

    struct Step {
        const char* what;
        bool mouseIn, crashed, custom;
        AppCursor cursor;
        bool windowsCursor;
        Image* softwareCursor;
        bool forcePresent;
    } steps[] = {
        {"image cursor", true, false, false, CURSOR_IMAGE, false, &image, true},
        {"same again", true, false, false, CURSOR_IMAGE, false, &image, false},
        {"mouse left", false, false, false, CURSOR_IMAGE, true, nullptr, true},
        {"custom hand", true, false, true, CURSOR_HAND, false, &image, true},
        {"plain hand", true, false, false, CURSOR_HAND, true, nullptr, true},
        {"plain arrow", true, false, true, CURSOR_ARROW, true, nullptr, false},
        {"image again", true, false, false, CURSOR_IMAGE, false, &image, true},
        {"crashed", true, true, false, CURSOR_IMAGE, true, nullptr, true},
    };
    // The image cursor is drawn in software while the mouse is in and the application has not
    // crashed. The hand is drawn in software only with custom cursors on. The arrow uses the
    // Windows cursor even with them on. forcePresent follows a change of the software cursor:
    // "same again" keeps &image and "plain arrow" follows a null cursor, so both leave it false.
    for (const Step& s : steps) {
        app.mMouseIn = s.mouseIn;
        app.mCrashed = s.crashed;
        app.mCustomCursors = s.custom;
        app.mCursor = s.cursor;
        // mForcePresent is cleared before each call, so the check sees only what this call
        // requested.
        app.mForcePresent = false;
        EXPECT_EQ(app.ApplyCursor(), s.windowsCursor) << s.what;
        EXPECT_EQ(app.mWindowsCursorShown, s.windowsCursor) << s.what;
        EXPECT_EQ(display->mCursorImage, s.softwareCursor) << s.what;
        EXPECT_EQ(app.mForcePresent, s.forcePresent) << s.what;
    }
    // The image and the display are destroyed before the application, so no slot or interface
    // pointer is left pointing at them.
    app.mCursorImages.fill(nullptr);
    app.mDisplayInterface = nullptr;
}

// Bytes above 0x7F, here 0xE9 and 0xA9, come back from the clipboard unchanged.
TEST(DialogsTest, ClipboardKeepsLatin1Text) {
    OrvoAppBase app;
    const std::string text = "Caf\xE9 \xA9 2026";
    app.SetClipboardText(text);
    EXPECT_EQ(app.GetClipboardText(), text);
    // During a replay SetClipboardText does nothing, so the earlier text is still read back.
    app.mPlayingDemo = true;
    app.SetClipboardText("ignored");  // a replay leaves the user's clipboard alone
    app.mPlayingDemo = false;
    EXPECT_EQ(app.GetClipboardText(), text);
}

// A paste is part of the demo: the replay gets the recorded text, never the live one.
TEST(DialogsTest, PastedTextReplaysAsRecorded) {
    // 40000 characters exceed the stream's 32767 limit, so this text shows the cut.
    const std::string longText(40000, 'x');
    DemoTest::DemoApp recorder;
    // Three texts are put on the clipboard and read back while recording. The player below finds
    // exactly three records, the empty one included.
    recorder.mRecordingDemo = true;
    recorder.SetClipboardText("Caf\xE9 recorded");
    EXPECT_EQ(recorder.GetClipboardText(), "Caf\xE9 recorded");
    recorder.SetClipboardText("");
    EXPECT_EQ(recorder.GetClipboardText(), "");
    recorder.SetClipboardText(longText);
    // The stream keeps at most 32767 characters of a text: the recording run pastes
    // that much too.
    EXPECT_EQ(recorder.GetClipboardText(), longText.substr(0, 32767));
    // This text is set after recording stopped, so it never reaches the stream.
    recorder.mRecordingDemo = false;
    recorder.SetClipboardText("live now");

    DemoTest::DemoApp player;
    player.mPlayingDemo = true;
    // The player reads a copy of the recorded stream, rewound so that reading starts at the first
    // record.
    player.mDemoBuffer = recorder.mDemoBuffer;
    player.mDemoBuffer.RewindRead();
    // Replayed reads return the recorded texts in order rather than the live clipboard, which now
    // holds "live now".
    EXPECT_EQ(player.GetClipboardText(), "Caf\xE9 recorded");
    EXPECT_EQ(player.GetClipboardText(), "");
    EXPECT_EQ(player.GetClipboardText(), longText.substr(0, 32767));
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    player.mPlayingDemo = false;
}

TEST(DialogsTest, QueuedWidgetsRememberTheUpdateDepth) {
    // The local subclass exposes the protected list so that its entries can be read.
    struct DeleteQueueApp : OrvoAppBase {
        using OrvoAppBase::mSafeDeleteList;
    } app;
    // The address is only stored and compared; the list is never flushed in this test.
    Widget* first = reinterpret_cast<Widget*>(&app);
    app.mUpdateDepth = 2;
    app.QueueWidgetDelete(first);
    ASSERT_EQ(app.mSafeDeleteList.size(), 1u);
    // Each entry keeps the depth current when it was queued, here 2. FlushWidgetDeletes uses that
    // depth to decide when the entry may be freed.
    EXPECT_EQ(app.mSafeDeleteList[0].mUpdateDepth, 2);
    EXPECT_EQ(app.mSafeDeleteList[0].mWidget, first);
}

}  // namespace
