// CelAnimation.h - the timing record of an animated image: which cel shows at a time.
#pragma once

#include <vector>

namespace Orvo {

enum AnimType {
    ANIM_NONE = 0,
    ANIM_ONCE = 1,
    ANIM_PINGPONG = 2,
    ANIM_LOOP = 3,
};

class CelAnimation {
public:
    // The most frames an animation has: a manifest's cel grid can name billions, and
    // every frame takes a delay and a cel entry (two in a ping-pong run).
    static constexpr int MAX_FRAMES = 1 << 16;

    AnimType mAnimType = ANIM_NONE;
    int mFrameDelay = 1;               // time units per frame without per-frame delays
    int mNumCels = 1;                  // number of frames
    std::vector<int> mPerFrameDelay;   // empty: every frame lasts mFrameDelay
    std::vector<int> mFrameMap;        // frame to cel; empty: frame n shows cel n
    int mTotalTime = 0;                // one run of all frames; set by Setup

    void SetFrameDelay(int index, int delay);
    void Setup(int numCels, int beginDelay, int endDelay);
    int GetPerFrameCel(int time) const;
    int GetCel(int time) const;

private:
    int CelOfFrame(int frame) const;
};

}  // namespace Orvo
