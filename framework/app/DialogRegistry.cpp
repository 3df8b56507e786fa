// DialogRegistry.cpp - the registry of open dialogs by id, their placement and their
// button ids as the application's.
#include "framework/app/DialogRegistry.h"

#include <algorithm>

#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"

namespace Orvo {
namespace {

// Dialog button events reach the application's button listener as these ids plus the
// dialog's id.
constexpr int FIRST_BUTTON_BASE = 2000;
// A dialog's application button ids are its id plus 2000 for the first button and plus 3000 for
// the second, so dialog 5 gives 2005 and 3005.
constexpr int SECOND_BUTTON_BASE = 3000;

}  // namespace

Dialog* DialogRegistry::Find(int id) const {
    auto found = mState.mDialogMap.find(id);
    // Returns null when no dialog is registered under the id, without adding an entry to the map.
    return found == mState.mDialogMap.end() ? nullptr : found->second;
}

void DialogRegistry::PlaceUnsized(Dialog& dialog, int areaWidth, int areaHeight) {
    // Only a dialog whose width is still 0 is placed, so a dialog its creator sized keeps its
    // place.
    if (dialog.mWidth != 0) return;
    const int width = areaWidth / 2;
    const int height = dialog.GetPreferredHeight(width);
    // With an area of 800 by 600, the width is 400, x is (800 - 400) / 2 = 200 and y is 600 / 5 =
    // 120; the height is whatever the dialog asks for at width 400.
    dialog.Resize((areaWidth - width) / 2, areaHeight / 5, width, height);
}

void DialogRegistry::Add(int id, Dialog* dialog) {
    // The map and the list must stay in step, because Take removes from both and DeleteAll walks
    // only the list.
    mState.mDialogMap[id] = dialog;
    mState.mDialogList.push_back(dialog);
}

Dialog* DialogRegistry::Take(int id) {
    auto found = mState.mDialogMap.find(id);
    if (found == mState.mDialogMap.end()) return nullptr;
    Dialog* dialog = found->second;
    // Result -1 marks a dialog left unanswered; callers see 0 for it once it is gone.
    if (dialog->mResult == -1) dialog->mResult = 0;
    auto listed = std::find(mState.mDialogList.begin(), mState.mDialogList.end(), dialog);
    // The list is searched by pointer, so its cost grows with the number of open dialogs.
    if (listed != mState.mDialogList.end()) mState.mDialogList.erase(listed);
    mState.mDialogMap.erase(found);
    return dialog;
}

void DialogRegistry::DeleteAll(WidgetManager* widgets) {
    // Dialogs are deleted front first, in the order they were registered.
    while (!mState.mDialogList.empty()) {
        Dialog* dialog = mState.mDialogList.front();
        mState.mDialogList.pop_front();
        // The dialog leaves the widget tree before it is deleted, so the widget manager keeps no
        // pointer to freed memory.
        if (widgets != nullptr) widgets->RemoveWidget(dialog);
        delete dialog;
    }
    // The map is cleared after the loop, since every pointer it held has just been deleted.
    mState.mDialogMap.clear();
}

int DialogRegistry::AppButtonId(int dialogId, int buttonId) {
    // Any button id other than DLG_ID_YES or DLG_ID_NO maps to 0.
    if (buttonId == DLG_ID_YES) return dialogId + FIRST_BUTTON_BASE;
    if (buttonId == DLG_ID_NO) return dialogId + SECOND_BUTTON_BASE;
    return 0;
}

}  // namespace Orvo
