// FlashWidget.cpp - the movie widget's pause nesting, end detection, invalidation,
// offscreen drawing and mouse forwarding.
#include "framework/widgets/FlashWidget.h"

#include "framework/core/Common.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/FlashWidgetListener.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Cursor.h"
#include "platform/WindowMessages.h"

namespace Orvo {

namespace {

// Indexed by SetQuality's argument, which is range-checked to 0..2 before use.
const char* const QUALITY_NAMES[] = {"Low", "Medium", "High"};

}  // namespace

// There is no player on this platform, so the one-argument constructor yields a widget whose every
// player call is skipped by its null checks.
std::unique_ptr<FlashControl> CreateFlashControl(FlashControlSite*) { return nullptr; }

FlashWidget::FlashWidget(int id, FlashWidgetListener* listener)
    : FlashWidget(id, listener, CreateFlashControl(this)) {}

FlashWidget::FlashWidget(int id, FlashWidgetListener* listener, std::unique_ptr<FlashControl> control)
    : mId(id), mListener(listener), mControl(std::move(control)) {
    // Made while the application is inactive, the widget starts paused by it; the pause
    // is counted, so that the resume on reactivation undoes exactly this one.
    WidgetHost* host = WidgetHost::Current();
    if (host != nullptr && !host->IsAppActive()) {
        mPausedByApp = true;
        mPauseCount = 1;
    }
    if (mControl) mControl->PutTransparent();
}

FlashWidget::~FlashWidget() = default;

double FlashWidget::VersionOf(FlashControl* control) {
    // The player reports major x 65536 + minor, so 10 x 65536 + 2 = 655362 gives about 10.00003;
    // without a player the result is 0.
    return control != nullptr ? control->FlashVersion() / 65536.0 : 0.0;
}

double FlashWidget::GetFlashVersion() {
    // A player without a site exists only to answer the version and is destroyed on return.
    std::unique_ptr<FlashControl> control = CreateFlashControl(nullptr);
    return VersionOf(control.get());
}

bool FlashWidget::StartMovie(const std::string& path) {
    if (!mControl) return false;
    mControl->PutMovie(MakeAbsolutePath(path));
    // While a pause is outstanding the movie is only loaded, not played; the last ResumeMovie
    // plays it because mMovieStarted is set below. A failed Play returns before any state changes.
    if (mPauseCount == 0 && !mControl->Play()) return false;
    // The movie learns where the pointer already is.
    if (mWidgetManager != nullptr && mIsOver) {
        // The manager's last pointer position is absolute, so the widget's absolute origin is
        // subtracted to make it local before MouseMove forwards it.
        const Point origin = GetAbsolutePosition();
        MouseMove(mWidgetManager->mLastMouseX - origin.mX, mWidgetManager->mLastMouseY - origin.mY);
    }
    mState = FLASH_STATE_PLAYING;
    mMovieStarted = true;
    return true;
}

void FlashWidget::PauseMovie() {
    // Pauses nest: only the first, taking the count from 0 to 1, stops the player. An ended movie
    // keeps FLASH_STATE_ENDED, so a later resume does not restart it.
    ++mPauseCount;
    if (mState != FLASH_STATE_ENDED) mState = FLASH_STATE_STOPPED;
    if (mPauseCount == 1 && mState != FLASH_STATE_ENDED && mControl) mControl->StopPlay();
}

void FlashWidget::ResumeMovie() {
    // Each resume undoes one pause. For example, pause, pause, resume leaves the count at 1 and
    // the movie stopped; only the resume that reaches zero plays.
    --mPauseCount;
    // Without a movie there is nothing to play, and nothing whose end Update could report.
    if (mPauseCount != 0 || mState == FLASH_STATE_ENDED || !mMovieStarted) return;
    mState = FLASH_STATE_PLAYING;
    if (mControl) mControl->Play();
}

void FlashWidget::RewindMovie() {
    if (!mControl) return;
    // Each navigation call is followed by Play, so the movie goes on from its new position.
    mControl->Rewind();
    mControl->Play();
}

void FlashWidget::GotoFrame(int frame) {
    if (!mControl) return;
    mControl->GotoFrame(frame);
    mControl->Play();
}

void FlashWidget::BackFrame() {
    if (!mControl) return;
    mControl->Back();
    mControl->Play();
}

void FlashWidget::ForwardFrame() {
    if (!mControl) return;
    mControl->Forward();
    mControl->Play();
}

bool FlashWidget::IsPlaying() { return mControl && mControl->IsPlaying(); }

// -1 stands for no player.
int FlashWidget::GetCurrentFrame() { return mControl ? mControl->CurrentFrame() : -1; }

std::string FlashWidget::GetCurrentLabel(const std::string& target) {
    return mControl ? mControl->CurrentLabel(target) : std::string();
}

void FlashWidget::CallFrame(const std::string& target, int frame) {
    if (mControl) mControl->CallFrame(target, frame);
}

void FlashWidget::CallLabel(const std::string& target, const std::string& label) {
    if (mControl) mControl->CallLabel(target, label);
}

std::string FlashWidget::GetVariable(const std::string& name) {
    return mControl ? mControl->GetVariable(name) : std::string();
}

void FlashWidget::SetVariable(const std::string& name, const std::string& value) {
    if (mControl) mControl->SetVariable(name, value);
}

void FlashWidget::SetQuality(int quality) {
    if (!mControl || quality < 0 || quality > 2) return;
    mControl->PutQuality(QUALITY_NAMES[quality]);
}

void FlashWidget::Update() {
    // An inactive application pauses the movie once; mPausedByApp stops a pause being added every
    // frame. While inactive, end detection and redraws are skipped. A missing host counts as
    // active.
    if (mPauseWhenInactive) {
        WidgetHost* host = WidgetHost::Current();
        const bool active = host == nullptr || host->IsAppActive();
        if (!active) {
            if (!mPausedByApp) {
                PauseMovie();
                mPausedByApp = true;
            }
            return;
        }
        if (mPausedByApp) {
            ResumeMovie();
            mPausedByApp = false;
        }
    }
    // The state says playing but the player stopped on its own, so the movie ended. The state
    // switches to ENDED either way, so the end is reported at most once. The listener hears it
    // only when no pause is outstanding.
    if (mState == FLASH_STATE_PLAYING && !IsPlaying()) {
        mState = FLASH_STATE_ENDED;
        if (mListener != nullptr && mPauseCount == 0) mListener->FlashMovieEnded(mId);
    }
    // Player invalidations set mMovieDirty; this turns them into a redraw request for the widget
    // tree.
    if (mMovieDirty) MarkDirty();
}

void FlashWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    // The whole new area is marked for the player to repaint. The offscreen image is then
    // recreated at the new size.
    mDirtyRect = Rect(x, y, width, height);
    RebuildImage();
    if (mControl) mControl->SetObjectRect(GetRect());
}

void FlashWidget::RebuildImage() {
    mImage = std::make_unique<MemoryImage>();
    mImage->Create(mWidth, mHeight);
    mImage->SetAlphaFlags(false, false);
}

void FlashWidget::SystemColorsChanged() {
    mMovieDirty = true;
    // A change of system colours repaints the whole image on the next draw.
    mDirtyRect = GetRect();
    MarkDirty();
}

void FlashWidget::DrawBackground(Graphics* g) {
    if (mHasBkgColor) {
        g->SetColor(mBkgColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    if (mBkgImage == nullptr) return;
    // A source rectangle without a positive width and height means the whole background image is
    // drawn.
    if (mBkgImageSrcRect.mWidth > 0 && mBkgImageSrcRect.mHeight > 0)
        g->DrawImage(mBkgImage, 0, 0, mBkgImageSrcRect);
    else
        g->DrawImage(mBkgImage, 0, 0);
}

void FlashWidget::Draw(Graphics* g) {
    // Sized first: the image exists from the first Resize on.
    if (!mImage) return;
    if (mMovieDirty) {
        Graphics imageGraphics(mImage.get());
        DrawBackground(&imageGraphics);
        if (mControl) {
            const Point origin = GetAbsolutePosition();
            // The dirty area is converted to image-local coordinates by subtracting the absolute
            // origin. A widget at (100,50) with dirty area (110,60,20,20) clips to (10,10,20,20).
            const Rect clip(mDirtyRect.mX - origin.mX, mDirtyRect.mY - origin.mY, mDirtyRect.mWidth,
                            mDirtyRect.mHeight);
            imageGraphics.ClipTo(clip);
            mControl->Draw(&imageGraphics, clip);
        }
        mMovieDirty = false;
    }
    // The cached image is copied out on every draw, even when the movie was not repainted.
    g->DrawImage(mImage.get(), 0, 0);
}

void FlashWidget::SendMouse(uint32_t message, uint32_t wParam, int x, int y) {
    if (!mControl) return;
    const Point origin = GetAbsolutePosition();
    // The reverse of Draw's conversion: local points gain the absolute origin to reach the
    // player's coordinate space.
    mControl->OnWindowMessage(message, wParam, x + origin.mX, y + origin.mY);
}

void FlashWidget::MouseMove(int x, int y) {
    Widget::MouseMove(x, y);
    SendMouse(win32::WM_MOUSEMOVE, 0, x, y);
    if (mIsOver) UpdateCursor();
}

void FlashWidget::MouseDown(int x, int y, int button, int) {
    // Only the left button reaches the player; right and middle presses are ignored.
    if (button != MOUSE_BUTTON_LEFT) return;
    SendMouse(win32::WM_LBUTTONDOWN, uint32_t(win32::MK_LBUTTON), x, y);
    UpdateCursor();
}

void FlashWidget::MouseUp(int x, int y, int button, int) {
    if (button != MOUSE_BUTTON_LEFT) return;
    SendMouse(win32::WM_LBUTTONUP, 0, x, y);
    UpdateCursor();
}

void FlashWidget::MouseDrag(int x, int y) {
    if (mWidgetManager == nullptr || !mWidgetManager->IsLeftButtonHeld()) return;
    // MK_LBUTTON tells the player the move happens with the left button held.
    SendMouse(win32::WM_MOUSEMOVE, uint32_t(win32::MK_LBUTTON), x, y);
    UpdateCursor();
}

void FlashWidget::MouseLeave() {
    Widget::MouseLeave();
    // The point (-1,-1) lies outside the widget, so the player sees the pointer leave. The
    // application's arrow cursor is then restored.
    MouseMove(-1, -1);
    if (WidgetHost* host = WidgetHost::Current()) {
        host->SetForcedCursor(nullptr);
        host->SelectCursor(CURSOR_ARROW);
    }
}

// The player chooses the system cursor while the pointer is over it: the arrow means
// the application's own, anything else is shown as the player set it.
void FlashWidget::UpdateCursor() {
    WidgetHost* host = WidgetHost::Current();
    if (host == nullptr || !mControl) return;
    const win32::HCURSOR cursor = win32::GetCursor();
    if (cursor == win32::LoadCursorA(nullptr, win32::IDC_ARROW)) {
        mCursor = CURSOR_ARROW;
        host->SetForcedCursor(nullptr);
        host->SelectCursor(mCursor);
    } else if (cursor != nullptr) {
        host->SetForcedCursor(cursor);
        mCursor = CURSOR_HAND;
        host->SelectCursor(mCursor);
    }
}

void FlashWidget::InvalidateRect(const Rect* rect) {
    if (rect == nullptr)
        mDirtyRect = GetRect();
    else
        mDirtyRect = mMovieDirty ? mDirtyRect.Union(*rect) : *rect;
    mMovieDirty = true;
}

void FlashWidget::InvalidateRgn() {
    mDirtyRect = GetRect();
    mMovieDirty = true;
}

void FlashWidget::OnFSCommand(const std::string& command, const std::string& args) {
    // The widget's id lets one listener serve several movie widgets.
    if (mListener != nullptr) mListener->FlashCommand(mId, command, args);
}

}  // namespace Orvo
