// OrvoAppBaseDialogRegistry.cpp - the registry of open dialogs by id with the modal stack
// kept in step, dialog buttons handed on as the application's button events, URL launching
// and the product version.
#include <algorithm>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Library.h"
#include "platform/Shell.h"
#include "platform/Time.h"

namespace Orvo {

namespace {

// Dialog button events reach the application's button listener as these ids plus the
// dialog's id.
constexpr int FIRST_BUTTON_BASE = 2000;
constexpr int SECOND_BUTTON_BASE = 3000;

// The application's button id of a dialog button; 0 for ids dialogs do not have.
int AppButtonId(int dialogId, int buttonId) {
    if (buttonId == DLG_ID_YES) return dialogId + FIRST_BUTTON_BASE;
    if (buttonId == DLG_ID_NO) return dialogId + SECOND_BUTTON_BASE;
    return 0;
}

}  // namespace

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

Dialog* OrvoAppBase::FindDialog(int id) {
    auto found = mDialogMap.find(id);
    return found == mDialogMap.end() ? nullptr : found->second;
}

void OrvoAppBase::AttachDialog(Dialog* dialog) { AttachDialogWithId(dialog->mId, dialog); }

void OrvoAppBase::AttachDialogWithId(int id, Dialog* dialog) {
    CloseDialogById(id);
    if (dialog->mWidth == 0) {
        // Unsized: half the application's width, centred, a fifth of the height down.
        const int width = mWidth / 2;
        const int height = dialog->GetPreferredHeight(width);
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, height);
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetMgr->AddWidget(dialog);
    if (dialog->IsModal()) {
        mWidgetMgr->PushModal(dialog);
        OnModalDialogOpened();
    }
}

void OrvoAppBase::CloseDialog(Dialog* dialog) { CloseDialogById(dialog->mId); }

bool OrvoAppBase::CloseDialogById(int id) { return CloseDialogEx(id, true, true); }

bool OrvoAppBase::CloseDialogEx(int id, bool removeWidget, bool deleteWidget) {
    auto found = mDialogMap.find(id);
    if (found == mDialogMap.end()) return false;
    Dialog* dialog = found->second;
    if (dialog->mResult == -1) dialog->mResult = 0;
    auto listed = std::find(mDialogList.begin(), mDialogList.end(), dialog);
    if (listed != mDialogList.end()) mDialogList.erase(listed);
    mDialogMap.erase(found);
    if (removeWidget || deleteWidget) mWidgetMgr->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        OnModalDialogClosed();
        mWidgetMgr->PopModal(dialog);
    }
    // Deleted at a safe point of the loop, not inside the event that closed it.
    if (deleteWidget) QueueWidgetDelete(dialog);
    return true;
}

int OrvoAppBase::CountDialogs() { return int(mDialogMap.size()); }

void OrvoAppBase::DeleteDialogs() {
    while (!mDialogList.empty()) {
        Dialog* dialog = mDialogList.front();
        mDialogList.pop_front();
        if (mWidgetMgr != nullptr) mWidgetMgr->RemoveWidget(dialog);
        delete dialog;
    }
    mDialogMap.clear();
}

void OrvoAppBase::DialogButtonPressed(int dialogId, int buttonId) {
    if (const int id = AppButtonId(dialogId, buttonId)) ButtonPressed(id);
}

void OrvoAppBase::DialogButtonClicked(int dialogId, int buttonId) {
    if (const int id = AppButtonId(dialogId, buttonId)) ButtonReleased(id);
}

bool OrvoAppBase::LaunchUrl(const std::string& url, bool shutdownAfter) {
    if (mUrlPending && mUrlPendingText == url) return true;
    mShutdownAfterUrl = shutdownAfter;
    mUrlPending = true;
    mUrlPendingText = url;
    mUrlLaunchTime = win32::GetTickCount();
    // The shell stand-in refuses anything but http, https and mailto URLs.
    if (win32::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, win32::SW_SHOWNORMAL) > 32) return true;
    OnUrlOpenFailed(url);
    return false;
}

void OrvoAppBase::OnUrlOpenFailed(const std::string&) { mUrlPending = false; }

void OrvoAppBase::OnUrlOpened(const std::string&) {
    mUrlPending = false;
    if (mShutdownAfterUrl) PerformShutdown();
}

std::string OrvoAppBase::ReadProductVersion(const std::string& path) { return ReadFileProductVersion(path); }

std::string OrvoAppBase::ReadFileProductVersion(const std::string& path) {
    using SizeFunc = win32::DWORD (*)(win32::LPCSTR, win32::DWORD*);
    using InfoFunc = win32::BOOL (*)(win32::LPCSTR, win32::DWORD, win32::DWORD, win32::LPVOID);
    using QueryFunc = win32::BOOL (*)(const void*, win32::LPCSTR, win32::LPVOID*, win32::UINT*);
    win32::HMODULE module = win32::LoadLibraryA("version.dll");
    if (module == nullptr) return std::string();
    const auto sizeOf = reinterpret_cast<SizeFunc>(win32::GetProcAddress(module, "GetFileVersionInfoSizeA"));
    const auto infoOf = reinterpret_cast<InfoFunc>(win32::GetProcAddress(module, "GetFileVersionInfoA"));
    const auto query = reinterpret_cast<QueryFunc>(win32::GetProcAddress(module, "VerQueryValueA"));
    std::string version;
    win32::DWORD handle = 0;
    const win32::DWORD size = sizeOf != nullptr && infoOf != nullptr && query != nullptr ? sizeOf(path.c_str(), &handle) : 0;
    std::vector<char> block(size);
    if (size != 0 && infoOf(path.c_str(), handle, size, block.data())) {
        for (const char* key : {"\\StringFileInfo\\040904B0\\ProductVersion", "\\StringFileInfo\\040904E4\\ProductVersion"}) {
            win32::LPVOID text = nullptr;
            win32::UINT length = 0;
            if (query(block.data(), key, &text, &length) && text != nullptr) {
                version = static_cast<const char*>(text);
                break;
            }
        }
    }
    win32::FreeLibrary(module);
    return version;
}

}  // namespace Orvo
