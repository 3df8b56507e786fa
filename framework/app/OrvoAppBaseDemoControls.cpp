// OrvoAppBaseDemoControls.cpp - the playback controls reached from the playback keys: the
// "Marker List" and "Jump To Time" dialogs and the playback mute.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "platform/DialogBox.h"

namespace Orvo {
namespace {

constexpr size_t TEMPLATE_BYTES = 1024;
constexpr uint32_t DIALOG_STYLE = 0x80C800C0;  // pop-up, caption, system menu, modal frame, set-font
constexpr uint32_t CLIENT_EDGE = 0x200;
constexpr uint16_t CLASS_BUTTON = 0x0080;
constexpr uint16_t CLASS_EDIT = 0x0081;
constexpr uint16_t CLASS_LIST_BOX = 0x0083;
constexpr uint16_t FONT_POINTS = 8;

// Writes a dialog template in the in-memory layout: little-endian words, wide texts with
// a terminating zero, and each control record on a 4-byte boundary.
class DialogTemplateWriter {
public:
    DialogTemplateWriter() : mBytes(TEMPLATE_BYTES, 0) {}

    void Dialog(const std::string& caption, int width, int height, int controls) {
        Long(DIALOG_STYLE);
        Long(0);
        Word(uint16_t(controls));
        Rect16(10, 10, width, height);
        Word(0);  // no menu
        Word(0);  // the standard dialog class
        WideText(caption);
        Word(FONT_POINTS);
        WideText("Tahoma");
    }
    void Control(uint16_t id, uint16_t classAtom, uint32_t style, uint32_t extendedStyle, int x, int y, int width,
                 int height, const std::string& text) {
        mPos = (mPos + 3) & ~size_t(3);
        Long(style);
        Long(extendedStyle);
        Rect16(x, y, width, height);
        Word(id);
        Word(0xFFFF);
        Word(classAtom);
        WideText(text);
        Word(0);  // no creation data
    }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    void Word(uint16_t value) {
        if (mPos + 2 > mBytes.size()) return;
        mBytes[mPos] = uint8_t(value);
        mBytes[mPos + 1] = uint8_t(value >> 8);
        mPos += 2;
    }
    void Long(uint32_t value) {
        Word(uint16_t(value));
        Word(uint16_t(value >> 16));
    }
    void Rect16(int x, int y, int width, int height) {
        Word(uint16_t(x));
        Word(uint16_t(y));
        Word(uint16_t(width));
        Word(uint16_t(height));
    }
    // Texts of the templates are plain ASCII: each byte widens to its character.
    void WideText(const std::string& text) {
        for (char ch : text) Word(uint8_t(ch));
        Word(0);
    }

    std::vector<uint8_t> mBytes;
    size_t mPos = 0;
};

// The dialogs are answered by the platform without running them (see DialogBox.h).
win32::INT_PTR PlaybackDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return 0; }

int RunDialog(const DialogTemplateWriter& writer) {
    if (gAppBase == nullptr) return -1;
    return int(win32::DialogBoxIndirectParamA(gHInstance, writer.Bytes().data(), gAppBase->mMainWindow,
                                              &PlaybackDialogProc, 0));
}

}  // namespace

std::vector<std::pair<std::string, int>> OrvoAppBase::DemoMarkerListLines() const {
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& marker : mDemoMarkerList) {
        if (marker.second <= mUpdateCount) continue;
        // A demo file sets both counts: the difference and the product need 64 bits, and
        // the time left is shown between zero and what an int of seconds holds.
        const int64_t updatesLeft = int64_t(mDemoLength) - int64_t(marker.second);
        const int64_t seconds = std::clamp<int64_t>(updatesLeft * mUpdateIntervalMs / 1000, 0, INT_MAX);
        char line[512];
        std::snprintf(line, sizeof(line), "%s (%02d:%02d:%02d)", marker.first.c_str(), int(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
        lines.emplace_back(line, marker.second);
    }
    return lines;
}

int OrvoAppBase::DemoJumpTarget(const std::string& typedTime) const {
    // "1:30" is 90 seconds, "2:03:10" 7390; each part reads as its leading digits.
    int64_t total = 0;
    size_t start = 0;
    while (true) {
        const size_t colon = typedTime.find(':', start);
        const std::string part = typedTime.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        total = std::min<int64_t>(total * 60 + std::atoi(part.c_str()), INT32_MAX);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (mUpdateIntervalMs <= 0) return mDemoLength;
    // The update at which one more second than the typed time remains.
    const int64_t target = int64_t(mDemoLength) - (total + 1) * 1000 / mUpdateIntervalMs;
    return int(std::max<int64_t>(target, INT32_MIN));
}

int ShowMarkerListDialog() {
    DialogTemplateWriter writer;
    writer.Dialog("Marker List", 200, 200, 1);
    writer.Control(100, CLASS_LIST_BOX, 0x50300001, CLIENT_EDGE, 5, 5, 190, 195, "");
    return RunDialog(writer);
}

int ShowJumpToTimeDialog() {
    DialogTemplateWriter writer;
    writer.Dialog("Jump To Time", 200, 50, 3);
    writer.Control(100, CLASS_EDIT, 0x50000000, CLIENT_EDGE, 5, 5, 190, 15, "");
    writer.Control(1, CLASS_BUTTON, 0x50000001, 0, 30, 25, 60, 15, "Ok");
    writer.Control(2, CLASS_BUTTON, 0x50000000, 0, 100, 25, 60, 15, "Cancel");
    return RunDialog(writer);
}

void ToggleDemoMute() {
    OrvoAppBase* app = gAppBase;
    if (app == nullptr) return;
    const double music = app->QueryMusicVolume();
    if (music != 0.0) {
        app->mSavedMusicVolume = music;
        app->ApplyMusicVolume(0.0);
    } else {
        app->ApplyMusicVolume(app->mSavedMusicVolume);
    }
    const double effects = app->QuerySfxVolume();
    if (effects != 0.0) {
        app->mSavedSfxVolume = effects;
        app->ApplySfxVolume(0.0);
    } else {
        app->ApplySfxVolume(app->mSavedSfxVolume);
    }
}

}  // namespace Orvo
