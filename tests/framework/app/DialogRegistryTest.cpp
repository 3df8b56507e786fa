// The dialog registry alone, with no application or widget tree: registration order, what
// leaving the registry does to a dialog, placement of unsized dialogs, and the button ids.
#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <memory>

#include "framework/app/DialogRegistry.h"
#include "framework/widgets/Dialog.h"

using namespace Orvo;

namespace {

// Builds a dialog with no parent, no texts and no buttons, owned by the returned pointer; the
// registry gets only the raw pointer.
std::unique_ptr<Dialog> MakeBareDialog(int id) {
    return std::make_unique<Dialog>(nullptr, nullptr, id, false, "", "", "", DLG_NO_BUTTONS);
}

// The ids are added out of order (9, 2, 5), so the list is expected to keep registration order,
// not id order.
TEST(DialogRegistryAloneTest, KeepsIdsAndRegistrationOrder) {
    DialogRegistryState state;
    DialogRegistry registry(state);
    auto first = MakeBareDialog(9);
    auto second = MakeBareDialog(2);
    auto third = MakeBareDialog(5);
    registry.Add(9, first.get());
    registry.Add(2, second.get());
    registry.Add(5, third.get());
    EXPECT_EQ(registry.Count(), 3);
    EXPECT_EQ(registry.Find(2), second.get());
    EXPECT_EQ(registry.Find(7), nullptr);
    EXPECT_EQ(state.mDialogList, (std::list<Dialog*>{first.get(), second.get(), third.get()}));

    // Take both removes the dialog and returns it; a second Take of the same id finds nothing.
    EXPECT_EQ(registry.Take(2), second.get());
    EXPECT_EQ(registry.Take(2), nullptr) << "no longer registered";
    EXPECT_EQ(registry.Find(2), nullptr);
    EXPECT_EQ(registry.Count(), 2);
    EXPECT_EQ(state.mDialogList, (std::list<Dialog*>{first.get(), third.get()}));
}

// Only an unanswered dialog (-1) gets the result 0; a chosen button or the open result stays.
TEST(DialogRegistryAloneTest, TakingAnUnansweredDialogGivesItResultZero) {
    // Each case pairs a result before Take with the result expected after it; only -1 changes, and
    // 0 stays 0.
    struct Case {
        int result, want;
    } cases[] = {{-1, 0}, {1000, 1000}, {1001, 1001}, {INT_MAX, INT_MAX}, {0, 0}};
    DialogRegistryState state;
    DialogRegistry registry(state);
    for (const Case& c : cases) {
        auto dialog = MakeBareDialog(1);
        dialog->mResult = c.result;
        // Take removed the previous case's dialog, so id 1 can be added again to the same
        // registry.
        registry.Add(1, dialog.get());
        ASSERT_EQ(registry.Take(1), dialog.get());
        EXPECT_EQ(dialog->mResult, c.want) << c.result;
    }
}

// The table expects a width of half the area, an x that centres it and a y of a fifth of the
// height, all truncated. For example, 801 wide gives width 400 and x (801-400)/2 = 200, while 3x4
// gives width 1, x 1 and y 0.
TEST(DialogRegistryAloneTest, PlacesOnlyUnsizedDialogs) {
    struct Case {
        int areaWidth, areaHeight;
        Rect want;
    } cases[] = {
        {800, 600, Rect(200, 120, 400, 0)},
        {801, 604, Rect(200, 120, 400, 0)},  // integer halves and fifths
        {3, 4, Rect(1, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        auto dialog = MakeBareDialog(1);
        DialogRegistry::PlaceUnsized(*dialog, c.areaWidth, c.areaHeight);
        // The expected height is the dialog's preferred height at the chosen width, so the 0 in
        // the table is not compared.
        const Rect want(c.want.mX, c.want.mY, c.want.mWidth, dialog->GetPreferredHeight(c.want.mWidth));
        EXPECT_EQ(dialog->GetRect(), want) << c.areaWidth << "x" << c.areaHeight;
    }
    // A dialog that already has a size keeps its rectangle unchanged.
    auto sized = MakeBareDialog(1);
    sized->Resize(10, 20, 30, 40);
    DialogRegistry::PlaceUnsized(*sized, 800, 600);
    EXPECT_EQ(sized->GetRect(), Rect(10, 20, 30, 40));
}

// By the table, YES gives 2000 plus the dialog id, NO gives 3000 plus it, and any other button id
// gives 0.
TEST(DialogRegistryAloneTest, DialogButtonsMapToApplicationButtonIds) {
    struct Case {
        int dialogId, buttonId, want;
    } cases[] = {{7, DLG_ID_YES, 2007}, {7, DLG_ID_NO, 3007}, {0, DLG_ID_YES, 2000},
                 {7, 999, 0},           {7, 1002, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(DialogRegistry::AppButtonId(c.dialogId, c.buttonId), c.want) << c.dialogId << " " << c.buttonId;
    }
}

TEST(DialogRegistryAloneTest, DeletesTheDialogsStillRegistered) {
    DialogRegistryState state;
    DialogRegistry registry(state);
    registry.Add(1, new Dialog(nullptr, nullptr, 1, false, "", "", "", DLG_YES_NO));
    registry.Add(2, new Dialog(nullptr, nullptr, 2, true, "", "", "", DLG_OK_CANCEL));
    // The dialogs were made with new and are never freed by the test, so DeleteAll must delete
    // both and leave the list empty.
    registry.DeleteAll(nullptr);  // the sanitizer's leak check sees both deleted
    EXPECT_EQ(registry.Count(), 0);
    EXPECT_TRUE(state.mDialogList.empty());
}

}  // namespace
