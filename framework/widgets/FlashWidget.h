// FlashWidget.h - a movie of the Shockwave Flash player inside the widget tree: pausing
// that nests and follows the application's activity, detection of the movie's end,
// invalidated areas gathered for the next draw into an offscreen image over a background,
// and the mouse forwarded to the player. This platform has no player: the widget runs
// without one (nothing plays), and tests give it a player of their own.
#pragma once

#include <memory>
#include <string>

#include "framework/core/Color.h"
#include "framework/core/Rect.h"
#include "framework/widgets/FlashControl.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetHost.h"

namespace Orvo {

class FlashWidgetListener;
class MemoryImage;

enum FlashState {
    FLASH_STATE_STOPPED = 0,
    FLASH_STATE_PLAYING = 1,
    FLASH_STATE_ENDED = 2,
};

class FlashWidget : public Widget, public FlashControlSite {
public:
    using Widget::MouseDown;
    using Widget::MouseUp;
    using Widget::Resize;

    int mState = FLASH_STATE_STOPPED;
    int mId;
    FlashWidgetListener* mListener;         // not owned; may be null
    std::unique_ptr<FlashControl> mControl;  // null when no player could be created
    std::unique_ptr<MemoryImage> mImage;     // offscreen image of the widget's size
    int mPauseCount = 0;
    bool mPausedByApp = false;
    Rect mDirtyRect;                        // in the player's object-rectangle coordinates
    // The offscreen image must be redrawn. Named apart from the tree's own dirty flag.
    bool mMovieDirty = true;
    AppCursor mCursor = CURSOR_ARROW;
    bool mPauseWhenInactive = true;
    Image* mBkgImage = nullptr;             // not owned
    Rect mBkgImageSrcRect;                  // no width or height: the whole image
    Color mBkgColor;
    bool mHasBkgColor = false;
    // StartMovie has given the player a movie: a resume plays only then.
    bool mMovieStarted = false;

    // With the platform's player (none on this platform).
    FlashWidget(int id, FlashWidgetListener* listener);
    // With the given player, which may be null.
    FlashWidget(int id, FlashWidgetListener* listener, std::unique_ptr<FlashControl> control);
    ~FlashWidget() override;

    // The platform player's version as major + minor / 65536; 0 without a player.
    static double GetFlashVersion();
    static double VersionOf(FlashControl* control);

    // False without a player or when it could not start.
    bool StartMovie(const std::string& path);
    void PauseMovie();
    void ResumeMovie();
    void RewindMovie();
    void GotoFrame(int frame);
    void BackFrame();
    void ForwardFrame();
    bool IsPlaying();
    int GetCurrentFrame();
    std::string GetCurrentLabel(const std::string& target);
    void CallFrame(const std::string& target, int frame);
    void CallLabel(const std::string& target, const std::string& label);
    std::string GetVariable(const std::string& name);
    void SetVariable(const std::string& name, const std::string& value);
    // 0 low, 1 medium, 2 high; other values are ignored.
    void SetQuality(int quality);

    virtual void DrawBackground(Graphics* g);

    void Update() override;
    void Draw(Graphics* g) override;
    void SystemColorsChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void InvalidateRect(const Rect* rect) override;
    void InvalidateRgn() override;
    void OnFSCommand(const std::string& command, const std::string& args) override;

private:
    void RebuildImage();
    void SendMouse(uint32_t message, uint32_t wParam, int x, int y);
    void UpdateCursor();
};

}  // namespace Orvo
