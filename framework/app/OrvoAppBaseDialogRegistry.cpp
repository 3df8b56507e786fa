// OrvoAppBaseDialogRegistry.cpp - the application's calls into its dialog registry
// (DialogRegistry.cpp), with the widget tree, the modal stack and the hooks kept in step,
// and dialog buttons handed on as the application's button events.
#include "framework/app/OrvoAppBase.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"

namespace Orvo {

Dialog* OrvoAppBase::MakeDialog(int id, bool modal, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode) {
    return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

Dialog* OrvoAppBase::OpenDialog(int id, bool modal, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode) {
    CloseDialogById(id);
    Dialog* dialog = MakeDialog(id, modal, header, lines, footer, buttonMode);
    AttachDialogWithId(id, dialog);
    return dialog;
}

Dialog* OrvoAppBase::FindDialog(int id) { return mDialogs.Find(id); }

void OrvoAppBase::AttachDialog(Dialog* dialog) { AttachDialogWithId(dialog->mId, dialog); }

void OrvoAppBase::AttachDialogWithId(int id, Dialog* dialog) {
    CloseDialogById(id);
    DialogRegistry::PlaceUnsized(*dialog, mWidth, mHeight);
    mDialogs.Add(id, dialog);
    mWidgetMgr->AddWidget(dialog);
    if (dialog->IsModal()) {
        mWidgetMgr->PushModal(dialog);
        OnModalDialogOpened();
    }
}

void OrvoAppBase::CloseDialog(Dialog* dialog) { CloseDialogById(dialog->mId); }

bool OrvoAppBase::CloseDialogById(int id) { return CloseDialogEx(id, true, true); }

bool OrvoAppBase::CloseDialogEx(int id, bool removeWidget, bool deleteWidget) {
    Dialog* dialog = mDialogs.Take(id);
    if (dialog == nullptr) return false;
    if (removeWidget || deleteWidget) mWidgetMgr->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        OnModalDialogClosed();
        mWidgetMgr->PopModal(dialog);
    }
    // Deleted at a safe point of the loop, not inside the event that closed it.
    if (deleteWidget) QueueWidgetDelete(dialog);
    return true;
}

int OrvoAppBase::CountDialogs() { return mDialogs.Count(); }

void OrvoAppBase::DeleteDialogs() { mDialogs.DeleteAll(mWidgetMgr); }

void OrvoAppBase::DialogButtonPressed(int dialogId, int buttonId) {
    if (const int id = DialogRegistry::AppButtonId(dialogId, buttonId)) ButtonPressed(id);
}

void OrvoAppBase::DialogButtonClicked(int dialogId, int buttonId) {
    if (const int id = DialogRegistry::AppButtonId(dialogId, buttonId)) ButtonReleased(id);
}

}  // namespace Orvo
