// widgetgallery - the framework's standard widgets in one 800 x 600 window titled
// "Orvo Widget Gallery": a push button that opens a modal dialog, a check box, a
// hyperlink, a scroll bar, a slider, an edit field, a two-column sorted list and a
// coloured log of what happened, over a plain backdrop.
// It reports on standard output, one line each: "ready X Y" (the client area's screen
// position) once the widgets are up, "dialog X Y W H" when the dialog opens and after
// each move, "no X Y W H" with the dialog's NO button, "button ID" for every click the
// application hears (dialog buttons as 2000/3000 plus the dialog's id), "checkbox 0|1",
// "scroll V", "slider V", "list LINE", "entered TEXT" and "closed" when the dialog went
// away.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/EditWidgetListener.h"
#include "framework/widgets/HyperlinkWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ListWidgetListener.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/SliderListener.h"
#include "framework/widgets/TextWidget.h"
#include "framework/display/SysFont.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"

namespace {

using namespace Orvo;

constexpr int OPEN_BUTTON_ID = 1;
constexpr int CHECKBOX_ID = 2;
constexpr int LINK_ID = 3;
constexpr int SCROLLBAR_ID = 4;
constexpr int SLIDER_ID = 5;
constexpr int LIST_ID = 6;
constexpr int LIST_BAR_ID = 7;
constexpr int LOG_BAR_ID = 8;
constexpr int EDIT_ID = 9;
constexpr int DIALOG_ID = 100;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Numbers(int a, int b, int c, int d) {
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d);
}

// The plain colour everything else is drawn over.
class Backdrop : public Widget {
public:
    void Draw(Graphics* g) override {
        g->SetColor(Color(40, 70, 100));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

// Tells where it is after each move, with its NO button.
class GalleryDialog : public Dialog {
public:
    using Dialog::Dialog;
    using Dialog::MouseUp;

    void MouseUp(int x, int y, int button, int clickCount) override {
        const bool moved = mDragging;
        Dialog::MouseUp(x, y, button, clickCount);
        if (moved) ReportPlace();
    }

    void ReportPlace() {
        Say("dialog " + Numbers(mX, mY, mWidth, mHeight));
        if (mNoButton != nullptr)
            Say("no " + Numbers(mNoButton->mX, mNoButton->mY, mNoButton->mWidth, mNoButton->mHeight));
    }
};

// An image of one colour.
void MakeSolid(MemoryImage& image, int width, int height, uint32_t pixel) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), pixel);
    image.SetBits(pixels.data(), width, height);
}

class GalleryApp : public OrvoAppBase,
                   public CheckboxListener,
                   public ScrollListener,
                   public SliderListener,
                   public ListWidgetListener,
                   public EditWidgetListener {
public:
    GalleryApp() {
        mProductName = "OrvoWidgetGallery";
        mWindowTitle = "Orvo Widget Gallery";
        mRegistryKey = "OrvoWidgetGallery";
        mWidth = 800;
        mHeight = 600;
        mNoMusic = true;
    }

    ~GalleryApp() override {
        if (mWidgetMgr == nullptr) return;
        DeleteDialogs();
        for (Widget* widget : Widgets()) mWidgetMgr->RemoveWidget(widget);
    }

    Dialog* MakeDialog(int id, bool modal, const std::string& header, const std::string& lines,
                       const std::string& footer, int buttonMode) override {
        return new GalleryDialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
    }

    void OnLoadingDone() override {
        // The slider's track: three 8 x 8 cells (cap, middle, cap); its thumb 12 x 24.
        std::vector<uint32_t> track(24 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 24; ++x) track[size_t(y * 24 + x)] = x < 8 || x >= 16 ? 0xFF202020 : 0xFF909090;
        mTrackImage.SetBits(track.data(), 24, 8);
        MakeSolid(mThumbImage, 12, 24, 0xFFE0A000);

        mBackdrop.Resize(0, 0, mWidth, mHeight);
        mOpenButton.mLabel = "Open dialog";
        mOpenButton.Resize(40, 40, 160, 32);
        mCheckbox.Resize(40, 100, 20, 20);
        mLink.mLabel = "Project page";
        mLink.mOverTextColor = Color(255, 255, 0);
        mLink.Resize(40, 140, 160, 20);
        mScrollbar.ResizeScrollbar(760, 40, 16, 300);
        mScrollbar.SetMaxValue(100);
        mScrollbar.SetPageSize(10);
        mSlider.Resize(40, 200, 300, 24);
        mEdit.Resize(360, 40, 200, 24);
        mEdit.SetText("Type here", true);
        SetUpList();
        SetUpLog();
        for (Widget* widget : Widgets()) mWidgetMgr->AddWidget(widget);

        win32::POINT origin{0, 0};
        win32::ClientToScreen(mMainWindow, &origin);
        Say("ready " + std::to_string(origin.x) + " " + std::to_string(origin.y));
    }

    std::vector<Widget*> Widgets() {
        return {&mBackdrop, &mOpenButton, &mCheckbox, &mLink,    &mScrollbar, &mSlider,
                &mNames,    &mScores,     &mListBar, &mLog,     &mLogBar, &mEdit};
    }

    // Names sorted as they come in, with their scores in a chained second column.
    void SetUpList() {
        mListFont = std::make_unique<SysFont>("Arial", 10);
        mNames.mFont = mScores.mFont = mListFont.get();
        mNames.mNextColumn = &mScores;
        mScores.mPrevColumn = &mNames;
        mNames.mScrollbar = &mListBar;
        mListBar.ResizeScrollbar(286, 260, 16, 120);
        mNames.Resize(40, 260, 150, 120);
        mScores.Resize(190, 260, 96, 120);
        const char* const entries[][2] = {{"Wren", "12"}, {"Ash", "7"},  {"Moss", "100"}, {"Fern", "31"},
                                          {"Birch", "5"}, {"Sedge", "64"}, {"Alder", "18"}, {"Heath", "9"}};
        for (const auto& entry : entries) {
            const int line = mNames.AddLine(entry[0], true);
            mScores.SetLine(line, entry[1]);
        }
        mNames.SetLineColorByText("Moss", Color(0, 128, 0));
    }

    void SetUpLog() {
        mLogFont = std::make_unique<SysFont>("Arial", 9);
        mLog.mFont = mLogFont.get();
        mLog.mScrollbar = &mLogBar;
        mLogBar.ResizeScrollbar(340, 420, 16, 140);
        mLog.Resize(40, 420, 300, 140);
        Log(TextWidget::ColorCode(Color(0, 0, 160)) + "Widget gallery started. Every event is listed here.");
    }

    void Log(const std::string& line) { mLog.AddLine(line); }

    void EditTextEntered(int, const std::string& text) override {
        Say("entered " + text);
        Log("Entered " + TextWidget::ColorCode(Color(0, 0, 192)) + text);
    }

    void ListLineClicked(int, int line, int) override {
        Say("list " + std::to_string(line));
        Log("Picked " + TextWidget::ColorCode(Color(0, 128, 0)) + mNames.GetLine(line));
    }

    void ButtonReleased(int id) override {
        Say("button " + std::to_string(id));
        Log("Button " + TextWidget::ColorCode(Color(192, 0, 0)) + std::to_string(id));
        if (id == OPEN_BUTTON_ID) {
            auto* dialog = static_cast<GalleryDialog*>(OpenDialog(
                DIALOG_ID, true, "Widget gallery", "Drag this dialog by its frame, then answer it.", "", DLG_YES_NO));
            dialog->ReportPlace();
        } else if (id == LINK_ID) {
            LaunchUrl("https://example.invalid/", false);
        } else if (id == DIALOG_ID + 2000 || id == DIALOG_ID + 3000) {
            CloseDialogById(DIALOG_ID);
            Say("closed");
        }
    }

    void CheckboxChecked(int, bool checked) override {
        Say(checked ? "checkbox 1" : "checkbox 0");
        Log(checked ? "Checked" : "Unchecked");
    }
    void ScrollPositionChanged(int, double position) override { Say("scroll " + std::to_string(int(position))); }
    void SliderValueChanged(int, double value) override { Say("slider " + std::to_string(int(value * 100.0 + 0.5))); }

private:
    MemoryImage mTrackImage;
    MemoryImage mThumbImage;
    Backdrop mBackdrop;
    ButtonWidget mOpenButton{OPEN_BUTTON_ID, this};
    Checkbox mCheckbox{nullptr, nullptr, CHECKBOX_ID, this};
    HyperlinkWidget mLink{LINK_ID, this};
    ScrollbarWidget mScrollbar{SCROLLBAR_ID, this};
    Slider mSlider{&mTrackImage, &mThumbImage, SLIDER_ID, this};
    // Made once the window is there: system fonts take their metrics from it.
    std::unique_ptr<SysFont> mListFont;
    std::unique_ptr<SysFont> mLogFont;
    ListWidget mNames{LIST_ID, nullptr, this};
    ListWidget mScores{LIST_ID, nullptr, this};
    ScrollbarWidget mListBar{LIST_BAR_ID, &mNames};
    TextWidget mLog;
    EditWidget mEdit{EDIT_ID, this};
    ScrollbarWidget mLogBar{LOG_BAR_ID, &mLog};
};

}  // namespace

int main() {
    auto* app = new GalleryApp();
    app->Initialize();
    app->Run();
    delete app;
    return 0;
}
