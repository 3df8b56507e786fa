// ControlTestSupport.h - what the tests of the standard controls share: a listener that
// writes every event into a log, solid test images, a destination image to draw into,
// and a widget host that counts cursor choices and runs scripted loop steps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/DialogListener.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/SliderListener.h"
#include "framework/widgets/WidgetHost.h"
#include "tests/support/ImagePixels.h"

class EventRecorder : public Orvo::ButtonListener,
                      public Orvo::DialogListener,
                      public Orvo::ScrollListener,
                      public Orvo::SliderListener,
                      public Orvo::CheckboxListener {
public:
    void ButtonPressed(int id, int clickCount) override {
        Say("pressed " + std::to_string(id) + " n" + std::to_string(clickCount));
    }
    void ButtonReleased(int id) override { Say("released " + std::to_string(id)); }
    void ButtonHeld(int id) override { Say("held " + std::to_string(id)); }
    void ButtonEntered(int id) override { Say("entered " + std::to_string(id)); }
    void ButtonExited(int id) override { Say("exited " + std::to_string(id)); }
    void ButtonMouseMoved(int id, int x, int y) override {
        Say("moved " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void DialogButtonPressed(int dialogId, int buttonId) override {
        Say("dialog pressed " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void DialogButtonClicked(int dialogId, int buttonId) override {
        Say("dialog clicked " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void ScrollPositionChanged(int id, double position) override {
        Say("scroll " + std::to_string(id) + " " + Number(position));
    }
    void SliderValueChanged(int id, double value) override { Say("slider " + std::to_string(id) + " " + Number(value)); }
    void CheckboxChecked(int id, bool checked) override {
        Say("checkbox " + std::to_string(id) + (checked ? " on" : " off"));
    }

    static std::string Number(double value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }
    void Say(const std::string& what) { mLog.push_back(what); }

    std::vector<std::string> mLog;
};

// An image of one colour.
inline void MakeSolid(Orvo::MemoryImage& image, int width, int height, uint32_t pixel) {
    testsupport::Fill(image, width, height, pixel);
}

// An image whose columns (or rows) are bands of the given colours, `cell` pixels each.
inline void MakeBands(Orvo::MemoryImage& image, const std::vector<uint32_t>& colours, int cell, int across,
                      bool vertical) {
    const int bands = int(colours.size());
    const int width = vertical ? across : bands * cell;
    const int height = vertical ? bands * cell : across;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[size_t(y * width + x)] = colours[size_t((vertical ? y : x) / cell)];
    image.SetBits(pixels.data(), width, height);
}

// The widget host of a test: remembers cursor choices, runs a scripted step for each
// loop step asked for, and counts dialogs closed by id. Registered for its lifetime.
class ScriptedHost : public Orvo::WidgetHost {
public:
    ScriptedHost() : mPrevious(Current()) { SetCurrent(this); }
    ~ScriptedHost() { SetCurrent(mPrevious); }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    void SelectCursor(Orvo::AppCursor cursor) override { mCursors.push_back(cursor); }
    Orvo::DialogListener* GetDialogListener() override { return mDialogListener; }
    bool StepApp(bool*) override {
        ++mSteps;
        return mStep ? mStep(mSteps) : true;
    }
    bool CloseDialogById(int id) override {
        mClosed.push_back(id);
        return true;
    }
    bool IsAppActive() override { return true; }
    void SetForcedCursor(win32::HCURSOR cursor) override { mForcedCursor = cursor; }
    void SetClipboardText(const std::string& text) override { mClipboard = text; }
    std::string GetClipboardText() override { return mClipboard; }
    bool AreHighCharsAllowed() override { return mHighChars; }

    std::vector<Orvo::AppCursor> mCursors;
    Orvo::DialogListener* mDialogListener = nullptr;
    std::function<bool(int)> mStep;  // given the step number from 1; false ends the loop
    int mSteps = 0;
    std::vector<int> mClosed;
    win32::HCURSOR mForcedCursor = nullptr;
    std::string mClipboard;
    bool mHighChars = true;

private:
    Orvo::WidgetHost* mPrevious;
};
