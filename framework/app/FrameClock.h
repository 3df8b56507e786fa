// FrameClock.h - the fixed-step timing of the main loop: the time owed to updates, the
// bursts that catch up a backlog, the 200 ms cap, the refresh-locked arithmetic and the
// too-fast check. It reads no clock and runs nothing itself: each pass it is told the
// time and says what the loop does, so it is tested on a fake clock alone.
#pragma once

#include <cstdint>

namespace Orvo {

// The timing members of the application object, as the loop names them. The application
// inherits them, so they stay reachable as its own members.
struct FrameClockState {
    int mUpdatesSinceDraw = 0;
    double mUpdateTimeAcc = 0.0;       // ms owed to updates
    double mUpdateFractionAcc = 0.0;   // updates owed in refresh-locked mode
    uint32_t mLastAccumulateTime = 0;  // 0: none yet
    int mNoCatchUpMs = 0;              // while above 0 the backlog is dropped after each update
    int mFastSecondCount = 0;
    uint32_t mFastCheckTime = 0;
    int mFastCheckUpdates = 0;
};

// The states of the loop's step (the application's mStepState).
enum StepState : int {
    STEP_MESSAGES = 0,       // take messages and feed a played-back demo
    STEP_UPDATE_WANTED = 1,  // a timing pass: an update when one is due
    STEP_UPDATE_RAN = 2,     // a timing pass after an update: its catch-up burst
    STEP_PASS_DONE = 3,      // the pass is over; the next step starts with messages
};

// What one pass of the timing is run with.
struct FrameSettings {
    bool refreshLocked = false;
    int refreshRate = 100;
    int updateIntervalMs = 10;
    double speed = 1.0;
};

// What the loop does in a pass: run one update, run the catch-up burst after it, draw, or
// sleep (sleepMs, nothing when 0 or below).
enum class FrameAction { Update, CatchUp, Draw, Sleep };

struct FramePass {
    FrameAction action = FrameAction::Sleep;
    int sleepMs = 0;
};

class FrameClock {
public:
    explicit FrameClock(FrameClockState& state) : mState(state) {}
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // The length of a period in ms, and the updates owed per period (refresh-locked: per
    // presented frame).
    static double Period(const FrameSettings& settings);
    static float UpdatesPerPeriod(const FrameSettings& settings);

    // How many updates may run in a row at a speed before a draw is forced (once
    // loading is over).
    static int UpdatesBeforeDraw(double speed);
    // Counts an update of a catch-up burst toward that limit.
    void CountUpdateSinceDraw();

    // Adds the time since the last accumulation to the backlog, at most 200 ms of it.
    void Accumulate(uint32_t now);
    // Forgets the backlog; with holdOff it is dropped after every update for a second.
    void Reset(uint32_t now, bool holdOff);

    // One pass at STEP_UPDATE_WANTED or STEP_UPDATE_RAN, at time now.
    FramePass Plan(int stepState, const FrameSettings& settings, bool loadingReported, bool drawPending,
                   uint32_t now);
    // After the catch-up burst of a pass: the period it ran is taken from the backlog.
    void Settle(const FrameSettings& settings);

    // Counts an update started at `start`; true once updates keep finishing a second's
    // worth in 800 ms or less, three seconds in a row.
    bool UpdatesRunFast(uint32_t start, int updateIntervalMs);

private:
    FrameClockState& mState;
};

}  // namespace Orvo
