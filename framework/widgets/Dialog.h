// Dialog.h - the framework's message box as a widget: header, word-wrapped body, footer
// and up to two buttons over a background box, movable by mouse, optionally modal. Its
// buttons are top-level widgets beside it, kept directly above it.
#pragma once

#include <climits>
#include <string>

#include "framework/graphics/Insets.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Orvo {

class DialogButton;
class DialogListener;
class Font;

// The labels of the dialog buttons, built before the entry point runs.
extern std::string gDialogYesLabel;
extern std::string gDialogNoLabel;
extern std::string gDialogOkLabel;
extern std::string gDialogCancelLabel;

enum DialogButtonMode {
    DLG_NO_BUTTONS = 0,
    DLG_YES_NO = 1,
    DLG_OK_CANCEL = 2,
    DLG_FOOTER_BUTTON = 3,
};

enum DialogButtonId {
    DLG_ID_YES = 1000,
    DLG_ID_OK = 1000,
    DLG_ID_NO = 1001,
    DLG_ID_CANCEL = 1001,
};

enum DialogColor {
    DIALOG_COLOR_HEADER = 0,
    DIALOG_COLOR_LINES = 1,
    DIALOG_COLOR_FOOTER = 2,
    DIALOG_COLOR_BUTTON_TEXT = 3,
    DIALOG_COLOR_BUTTON_TEXT_HIGH = 4,
    DIALOG_COLOR_BKG = 5,
    DIALOG_COLOR_OUTLINE = 6,
    NUM_DIALOG_COLORS = 7,
};

// The shared default colour table (alpha 255).
extern const int gDialogDefaultColors[NUM_DIALOG_COLORS][3];

class Dialog : public Widget, public ButtonListener {
public:
    using Widget::MouseDown;
    using Widget::MouseUp;
    using Widget::Resize;
    using ButtonListener::ButtonPressed;

    DialogListener* mDialogListener;        // not owned; the application's, or null
    Image* mBackgroundImage;                // not owned; null: a drawn frame
    DialogButton* mYesButton = nullptr;     // owned, id 1000
    DialogButton* mNoButton = nullptr;      // owned, id 1001
    std::string mHeaderText;
    std::string mFooterText;
    std::string mBodyText;
    int mButtonMode;
    Font* mHeaderFont = nullptr;            // owned; also the footer's
    Font* mBodyFont = nullptr;              // owned
    int mTextJustification = 0;             // 0 centred
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    Insets mBackgroundInsets;
    Insets mContentInsets{24, 24, 24, 24};
    int mHeaderSpacing = 10;
    bool mDragging = false;
    int mDragX = 0;
    int mDragY = 0;
    int mId;
    bool mIsModal;
    int mResult = INT_MAX;                  // the id of the button clicked; INT_MAX while none
    int mButtonSpacing = 8;
    int mButtonSidePadding = 0;

    Dialog(Image* backgroundImage, Image* buttonImage, int id, bool isModal, const std::string& header,
           const std::string& body, const std::string& footer, int buttonMode);
    ~Dialog() override;

    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal();
    // Runs application steps until a button was clicked, the dialog left its manager or
    // the application stops; with autoKill the application then closes the dialog.
    virtual int WaitForResult(bool autoKill);

    void EnsureFonts();

    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void Draw(Graphics* g) override;
    void JoinedManager(WidgetManager* manager) override;
    void LeftManager(WidgetManager* manager) override;
    void OrderChanged() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void ButtonPressed(int id) override;
    void ButtonReleased(int id) override;
    void ButtonHeld(int id) override;

private:
    // What a wait learns when the dialog is deleted under it.
    struct WaitState {
        bool mDeleted = false;
        int mResult = INT_MAX;
    };
    WaitState* mWaitState = nullptr;

    void DrawBackground(Graphics* g);
    void SelectCursor(int cursor);
};

}  // namespace Orvo
