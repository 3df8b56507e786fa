// DialogRegistry.h - the open dialogs by id, in registration order: where an unsized
// dialog is placed, how a dialog leaves the registry, the dialogs deleted at the end, and
// the application button id of a dialog button. The widget tree and the hooks stay with
// the application, which calls them in their order around these steps.
#pragma once

#include <list>
#include <map>

namespace Orvo {

class Dialog;
class WidgetManager;

// The registry members of the application object, under its member names. The
// application inherits them, so they stay reachable as its own members.
struct DialogRegistryState {
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;  // registration order
};

class DialogRegistry {
public:
    explicit DialogRegistry(DialogRegistryState& state) : mState(state) {}
    DialogRegistry(const DialogRegistry&) = delete;
    DialogRegistry& operator=(const DialogRegistry&) = delete;

    Dialog* Find(int id) const;
    int Count() const { return int(mState.mDialogMap.size()); }
    // Places a dialog its creator did not size on an area of the given size: half its
    // width, centred, a fifth of its height down.
    static void PlaceUnsized(Dialog& dialog, int areaWidth, int areaHeight);
    // Registers the dialog under the id; the id must be free.
    void Add(int id, Dialog* dialog);
    // Unregisters the dialog of the id and gives it back, null when none has it. An
    // unanswered dialog (result -1) is given the result 0.
    Dialog* Take(int id);
    // Deletes the dialogs still registered, out of the widget tree first when there is one.
    void DeleteAll(WidgetManager* widgets);
    // The application's button id of a dialog button; 0 for ids dialogs do not have.
    static int AppButtonId(int dialogId, int buttonId);

private:
    DialogRegistryState& mState;
};

}  // namespace Orvo
