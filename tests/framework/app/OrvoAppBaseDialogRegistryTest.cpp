// The application's dialog registry (placement of unsized dialogs, reopening, closing
// with and without removal, the modal stack and its hooks, dialog buttons as application
// button ids), URL launching with its pending state and refused schemes, and the product
// version this platform cannot read.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Shell.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

class RegistryApp : public OrvoAppBase {
public:
    RegistryApp() {
        // The 800 by 600 size gives the placement numbers of the first test: half the width is
        // 400, centred at x (800 - 400) / 2 = 200, and a fifth of 600 down is y 120.
        mWidth = 800;
        mHeight = 600;
    }
    // Each hook only appends to mLog, so a test can check which application calls a dialog, a
    // modal change or a URL produced, and in what order.
    void ButtonPressed(int id) override { mLog.push_back("pressed " + std::to_string(id)); }
    void ButtonReleased(int id) override { mLog.push_back("released " + std::to_string(id)); }
    void OnModalDialogOpened() override { mLog.push_back("modal opened"); }
    void OnModalDialogClosed() override { mLog.push_back("modal closed"); }
    void OnUrlOpenFailed(const std::string& url) override {
        mLog.push_back("failed " + url);
        // The base handler still runs after the log entry, so the override adds the entry and
        // changes nothing else.
        OrvoAppBase::OnUrlOpenFailed(url);
    }
    // The shutdown is replaced by a log entry, so an opened URL that asks for a shutdown shows as
    // "shutdown" and the test object stays usable.
    void PerformShutdown() override { mLog.push_back("shutdown"); }
    using OrvoAppBase::mSafeDeleteList;

    // Hook calls in the order they happened.
    std::vector<std::string> mLog;
};

// Takes the place of the desktop's URL opener for a test.
class OpenerRecorder {
public:
    // Installs an opener that records each URL and returns the given result, and keeps the opener
    // it replaced; the destructor puts that one back, so recorders nest, the last made being
    // undone first. The lambda holds this, so the recorder must outlive every launch it is meant
    // to see.
    explicit OpenerRecorder(bool succeed) {
        mPrevious = platform::SetUrlOpener([this, succeed](const std::string& url) {
            mOpened.push_back(url);
            return succeed;
        });
    }
    ~OpenerRecorder() { platform::SetUrlOpener(mPrevious); }
    std::vector<std::string> mOpened;

private:
    platform::UrlOpener mPrevious;
};

}  // namespace

TEST(DialogRegistryTest, UnsizedDialogIsCentredAFifthDownAtHalfTheWidth) {
    RegistryApp app;
    Dialog* dialog = app.OpenDialog(3, false, "Header", "Some lines", "", DLG_OK_CANCEL);
    EXPECT_EQ(dialog->mX, 200);
    EXPECT_EQ(dialog->mY, 120);
    EXPECT_EQ(dialog->mWidth, 400);
    // The height is the one the dialog asks for at the width it was given.
    EXPECT_EQ(dialog->mHeight, dialog->GetPreferredHeight(400));
    EXPECT_EQ(app.FindDialog(3), dialog);
    EXPECT_EQ(app.CountDialogs(), 1);
    EXPECT_TRUE(app.mWidgetMgr->HasWidget(dialog));
    EXPECT_TRUE(app.mWidgetMgr->HasWidget(dialog->mYesButton));
    // The application is the listener, which is how the dialog's buttons reach RegistryApp's
    // hooks.
    EXPECT_EQ(dialog->mDialogListener, static_cast<DialogListener*>(&app));

    // A dialog sized before it is attached keeps its rectangle; only unsized dialogs are placed.
    auto* sized = new Dialog(nullptr, nullptr, 4, false, "", "", "", DLG_NO_BUTTONS);
    sized->Resize(10, 20, 30, 40);
    app.AttachDialog(sized);
    EXPECT_EQ(sized->GetRect(), Rect(10, 20, 30, 40)) << "a sized dialog stays where it is";
    EXPECT_EQ(app.CountDialogs(), 2);
    EXPECT_EQ(app.mDialogList, (std::list<Dialog*>{dialog, sized}));
}

TEST(DialogRegistryTest, ReopeningAnIdQueuesTheOldDialogForDeletion) {
    RegistryApp app;
    Dialog* first = app.OpenDialog(5, false, "One", "", "", DLG_YES_NO);
    // The same id again replaces the entry: the old dialog and its buttons leave the widget
    // manager and go on the safe-delete queue instead of being deleted at once.
    Dialog* second = app.OpenDialog(5, false, "Two", "", "", DLG_YES_NO);
    EXPECT_NE(first, second);
    EXPECT_EQ(app.FindDialog(5), second);
    EXPECT_EQ(app.CountDialogs(), 1);
    ASSERT_EQ(app.mSafeDeleteList.size(), 1u);
    EXPECT_EQ(app.mSafeDeleteList[0].mWidget, first);
    EXPECT_FALSE(app.mWidgetMgr->HasWidget(first));
    EXPECT_FALSE(app.mWidgetMgr->HasWidget(first->mYesButton));
    EXPECT_EQ(first->mResult, INT_MAX) << "an unanswered dialog keeps its open result";
    // The queued dialog is deleted here, which empties the queue.
    app.FlushWidgetDeletes();
    EXPECT_TRUE(app.mSafeDeleteList.empty());
}

TEST(DialogRegistryTest, ModalDialogsPushAndPopTheModalStack) {
    RegistryApp app;
    Dialog* modal = app.OpenDialog(1, true, "Modal", "", "", DLG_YES_NO);
    EXPECT_EQ(app.mWidgetMgr->mModalWidget, modal);
    // Only the modal dialog calls the opened and closed hooks; the plain dialog below adds nothing
    // to mLog.
    EXPECT_TRUE(app.CloseDialogById(1));
    EXPECT_EQ(app.mWidgetMgr->mModalWidget, nullptr);
    app.OpenDialog(2, false, "Plain", "", "", DLG_YES_NO);
    EXPECT_TRUE(app.CloseDialogById(2));
    EXPECT_FALSE(app.CloseDialogById(2)) << "no longer registered";
    // An id that is not registered returns false and calls no hook.
    EXPECT_FALSE(app.CloseDialogEx(99, true, true));
    EXPECT_EQ(app.mLog, (std::vector<std::string>{"modal opened", "modal closed"}));
    // Deletes whatever the closes put on the queue.
    app.FlushWidgetDeletes();
}

TEST(DialogRegistryTest, ClosingWithoutRemovalOnlyUnregisters) {
    RegistryApp app;
    Dialog* dialog = app.OpenDialog(8, false, "Stays", "", "", DLG_NO_BUTTONS);
    // With both flags false the dialog is only unregistered: it stays in the widget manager and
    // nothing is queued, so the test removes and deletes it itself.
    EXPECT_TRUE(app.CloseDialogEx(8, false, false));
    EXPECT_EQ(app.FindDialog(8), nullptr);
    EXPECT_TRUE(app.mDialogList.empty());
    EXPECT_TRUE(app.mWidgetMgr->HasWidget(dialog));
    EXPECT_TRUE(app.mSafeDeleteList.empty());
    app.mWidgetMgr->RemoveWidget(dialog);
    delete dialog;

    Dialog* removed = app.OpenDialog(9, false, "Removed", "", "", DLG_NO_BUTTONS);
    // Removal takes it out of the widget manager but queues nothing, so the caller owns it and
    // deletes it below.
    EXPECT_TRUE(app.CloseDialogEx(9, true, false));
    EXPECT_FALSE(app.mWidgetMgr->HasWidget(removed));
    EXPECT_TRUE(app.mSafeDeleteList.empty()) << "removed, not deleted";
    delete removed;
}

TEST(DialogRegistryTest, DialogButtonsBecomeApplicationButtonIds) {
    RegistryApp app;
    Dialog* dialog = app.OpenDialog(7, false, "", "", "", DLG_YES_NO);
    // Button 1001 comes through as 3000 plus the dialog id, 3007, and 1000 as 2000 plus it, 2007;
    // ids 1002 and 999 give no application call. The result stays 1001, the later press of 1000
    // not changing it.
    dialog->ButtonPressed(1001);
    dialog->ButtonReleased(1001);
    dialog->ButtonPressed(1000);
    app.DialogButtonPressed(7, 1002);
    app.DialogButtonClicked(7, 999);
    EXPECT_EQ(app.mLog, (std::vector<std::string>{"pressed 3007", "released 3007", "pressed 2007"}));
    EXPECT_EQ(dialog->mResult, 1001);
}

TEST(DialogRegistryTest, DestructorDeletesTheDialogsStillOpen) {
    RegistryApp app;
    // The application's destructor deletes both dialogs, the modal one too, with no close by the
    // test.
    app.OpenDialog(1, true, "a", "", "", DLG_YES_NO);
    app.OpenDialog(2, false, "b", "", "", DLG_OK_CANCEL);
    EXPECT_EQ(app.CountDialogs(), 2);
}

TEST(UrlLaunchTest, OpensOnlyWebAndMailUrlsAndOnceWhilePending) {
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        {"http://example.invalid/", true},
        {"HTTPS://example.invalid/page?a=1&b=2", true},
        {"mailto:someone@example.invalid", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"-e http://example.invalid/", false},
        {"", false},
    };
    // Each case has a fresh opener and application, so one URL's pending state cannot block the
    // next; a refused URL never reaches the opener and goes to the failure hook.
    for (const Case& c : cases) {
        OpenerRecorder opener(true);
        RegistryApp app;
        EXPECT_EQ(app.LaunchUrl(c.url, false), c.opened) << c.url;
        EXPECT_EQ(app.mUrlPending, c.opened) << c.url;
        EXPECT_EQ(opener.mOpened.size(), c.opened ? 1u : 0u) << c.url;
        if (!c.opened) {
            EXPECT_EQ(app.mLog, std::vector<std::string>{"failed " + c.url}) << c.url;
        }
    }
}

TEST(UrlLaunchTest, PendingStateAcrossRepeatsFailuresAndOpening) {
    OpenerRecorder opener(true);
    RegistryApp app;
    // True asks for a shutdown once the URL is opened.
    EXPECT_TRUE(app.LaunchUrl("http://a.invalid/", true));
    // The same URL while pending returns true without opening again, and its false does not undo
    // the shutdown request.
    EXPECT_TRUE(app.LaunchUrl("http://a.invalid/", false)) << "pending: nothing new";
    EXPECT_EQ(opener.mOpened.size(), 1u);
    EXPECT_TRUE(app.mShutdownAfterUrl) << "the repeat changed nothing";
    EXPECT_TRUE(app.LaunchUrl("http://b.invalid/", true)) << "a different URL replaces the pending one";
    EXPECT_EQ(app.mUrlPendingText, "http://b.invalid/");
    EXPECT_EQ(opener.mOpened.size(), 2u);
    // Opening clears the pending state and, with the shutdown requested, runs PerformShutdown.
    app.OnUrlOpened(app.mUrlPendingText);
    EXPECT_FALSE(app.mUrlPending);
    EXPECT_EQ(app.mLog, std::vector<std::string>{"shutdown"});

    OpenerRecorder failing(false);
    // A failing opener leaves nothing pending and calls the failure hook.
    EXPECT_FALSE(app.LaunchUrl("http://c.invalid/", false));
    EXPECT_FALSE(app.mUrlPending);
    EXPECT_EQ(app.mLog.back(), "failed http://c.invalid/");
}

TEST(UrlLaunchTest, ProgramsAndTheLayersModulesCarryTheBuildsVersion) {
    RegistryApp app;
    EXPECT_EQ(app.mProductVersion, ORVO_PROJECT_VERSION);
    TempDir folder("orvo-version");
    // The running test program is read as the real executable; the copies below keep only its
    // first 200 or 64 bytes.
    const std::string program = ReadWholeFile("/proc/self/exe");
    std::string farSections = program.substr(0, 64);
    farSections[40] = char(0xFF);  // the section table's place, far past the end
    folder.Write("cut", program.substr(0, 200));
    folder.Write("far", farSections);
    folder.Write("text", "not a program");
    struct Case {
        std::string path;
        std::string want;
    } cases[] = {
        {"/proc/self/exe", ORVO_PROJECT_VERSION},
        {"/bin/sh", ""},
        {folder.File("missing"), ""},
        {folder.File("cut"), ""},
        {folder.File("far"), ""},
        {folder.File("text"), ""},
    };
    // Only the running executable gives the version; another program, a missing file, a cut or
    // damaged header and plain text all give an empty string.
    for (const Case& c : cases) EXPECT_EQ(app.ReadProductVersion(c.path), c.want) << c.path;
    // The name "ddraw.dll" gives the version followed by " (SDL "; rfind at position 0 checks only
    // that prefix.
    EXPECT_EQ(app.ReadProductVersion("ddraw.dll").rfind(std::string(ORVO_PROJECT_VERSION) + " (SDL ", 0), 0u)
        << app.ReadProductVersion("ddraw.dll");
}
