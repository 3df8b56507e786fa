// OrvoAppBaseClipboard.cpp - the clipboard's text, which takes part in a demo.
#include <cstring>

#include "framework/app/OrvoAppBase.h"
#include "platform/Clipboard.h"
#include "platform/GlobalMemory.h"

namespace Orvo {
namespace {

constexpr size_t MAX_DEMO_TEXT_LENGTH = 32767;

}  // namespace

void OrvoAppBase::SetClipboardText(const std::string& text) {
    if (mPlayingDemo) return;
    if (!win32::OpenClipboard(mMainWindow)) return;
    win32::EmptyClipboard();
    win32::HGLOBAL narrow = win32::GlobalAlloc(win32::GMEM_MOVEABLE | win32::GMEM_DDESHARE, text.size() + 1);
    if (auto* bytes = static_cast<char*>(win32::GlobalLock(narrow))) {
        memcpy(bytes, text.c_str(), text.size() + 1);
        win32::GlobalUnlock(narrow);
        win32::SetClipboardData(win32::CF_TEXT, narrow);
    }
    // Narrow text is Latin-1: each byte widens to the character of the same value.
    win32::HGLOBAL wide =
        win32::GlobalAlloc(win32::GMEM_MOVEABLE | win32::GMEM_DDESHARE, (text.size() + 1) * sizeof(win32::WCHAR));
    if (auto* units = static_cast<win32::WCHAR*>(win32::GlobalLock(wide))) {
        for (size_t i = 0; i < text.size(); ++i) units[i] = win32::WCHAR(uint8_t(text[i]));
        units[text.size()] = 0;
        win32::GlobalUnlock(wide);
        win32::SetClipboardData(win32::CF_UNICODETEXT, wide);
    }
    win32::CloseClipboard();
}

std::string OrvoAppBase::GetClipboardText() {
    std::string text;
    if (!mPlayingDemo && win32::OpenClipboard(mMainWindow)) {
        win32::HANDLE block = win32::GetClipboardData(win32::CF_TEXT);
        if (const auto* bytes = static_cast<const char*>(win32::GlobalLock(block))) {
            text.assign(bytes, strnlen(bytes, win32::GlobalSize(block)));
            win32::GlobalUnlock(block);
        }
        win32::CloseClipboard();
    }
    if (!mRecordingDemo && !mPlayingDemo) return text;
    // A pasted text is part of the demo, so a replay pastes what the recording did. The
    // stream keeps a text's length in 16 signed bits: a longer one is cut there, for
    // the recording run as for its replay.
    if (text.size() > MAX_DEMO_TEXT_LENGTH) text.resize(MAX_DEMO_TEXT_LENGTH);
    SyncDemoString(text);
    return text;
}

}  // namespace Orvo
