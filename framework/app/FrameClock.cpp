// FrameClock.cpp - the loop's timing arithmetic.
#include "framework/app/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace Orvo {
namespace {

// The most backlog the accumulator keeps, in ms.
constexpr double MAX_BACKLOG_MS = 200.0;
// The most updates counted between draws: far above any speed's cap, far below overflow.
constexpr int MAX_UPDATES_BEFORE_DRAW = 1 << 24;

// Signed difference a - b of two wrapping millisecond clocks.
int32_t TickDiff(uint32_t a, uint32_t b) { return int32_t(a - b); }

}  // namespace

double FrameClock::Period(const FrameSettings& settings) {
    if (settings.refreshLocked) return (1000.0 / settings.refreshRate) / settings.speed;
    return settings.updateIntervalMs / settings.speed;
}

float FrameClock::UpdatesPerPeriod(const FrameSettings& settings) {
    if (settings.refreshLocked) return float(1000.0 / int(settings.updateIntervalMs * settings.refreshRate));
    return 1.0f;
}

int FrameClock::UpdatesBeforeDraw(double speed) {
    return int(std::min(std::ceil(10.0 * speed), double(MAX_UPDATES_BEFORE_DRAW)));
}

void FrameClock::CountUpdateSinceDraw() {
    if (mState.mUpdatesSinceDraw < MAX_UPDATES_BEFORE_DRAW) ++mState.mUpdatesSinceDraw;
}

void FrameClock::Accumulate(uint32_t now) {
    if (mState.mLastAccumulateTime != 0) {
        const int elapsed = TickDiff(now, mState.mLastAccumulateTime);
        mState.mUpdateTimeAcc = std::min(mState.mUpdateTimeAcc + elapsed, MAX_BACKLOG_MS);
        if (mState.mNoCatchUpMs >= 1) mState.mNoCatchUpMs = std::max(mState.mNoCatchUpMs - elapsed, 0);
    }
    mState.mLastAccumulateTime = now;
}

void FrameClock::Reset(uint32_t now, bool holdOff) {
    mState.mLastAccumulateTime = now;
    mState.mUpdateTimeAcc = 0.0;
    if (holdOff) mState.mNoCatchUpMs = 1000;
}

FramePass FrameClock::Plan(int stepState, const FrameSettings& settings, bool loadingReported, bool drawPending,
                           uint32_t now) {
    const double period = Period(settings);
    if (!settings.refreshLocked) Accumulate(now);
    if (stepState == STEP_UPDATE_WANTED) {
        // At most about ten updates in a row (at speed 1) once loading is over: then a draw.
        const int cap = UpdatesBeforeDraw(settings.speed);
        // The count saturates at the cap, which is all it is compared with: a loop that
        // keeps attempting updates without drawing cannot make it overflow.
        if (mState.mUpdatesSinceDraw < cap) ++mState.mUpdatesSinceDraw;
        if (!(mState.mUpdatesSinceDraw >= cap && loadingReported)) {
            const bool due = settings.refreshLocked ? (!drawPending || int(0.75 * period) <= mState.mUpdateTimeAcc)
                                                    : period <= mState.mUpdateTimeAcc;
            if (due) return {FrameAction::Update};
        }
    } else if (stepState == STEP_UPDATE_RAN) {
        return {FrameAction::CatchUp};
    }
    mState.mUpdatesSinceDraw = 0;
    if (drawPending) return {FrameAction::Draw};
    return {FrameAction::Sleep, int(period - mState.mUpdateTimeAcc)};
}

void FrameClock::Settle(const FrameSettings& settings) {
    const double period = Period(settings);
    if (settings.refreshLocked) {
        mState.mUpdateTimeAcc = std::max(mState.mUpdateTimeAcc - period - double(0.2f), 0.0);
    } else {
        mState.mUpdateTimeAcc -= period;
    }
    if (mState.mNoCatchUpMs > 0) mState.mUpdateTimeAcc = 0.0;
}

bool FrameClock::UpdatesRunFast(uint32_t start, int updateIntervalMs) {
    ++mState.mFastCheckUpdates;
    if (mState.mFastCheckUpdates < (updateIntervalMs + 999) / updateIntervalMs) return false;
    bool fast = false;
    if (TickDiff(start, mState.mFastCheckTime) <= 800) {
        fast = ++mState.mFastSecondCount >= 3;
    } else {
        mState.mFastSecondCount = 0;
    }
    mState.mFastCheckTime = start;
    mState.mFastCheckUpdates = 0;
    return fast;
}

}  // namespace Orvo
