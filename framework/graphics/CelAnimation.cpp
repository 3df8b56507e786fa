// CelAnimation.cpp - setting up frame tables and finding the cel at a time.
#include "framework/graphics/CelAnimation.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Orvo {

namespace {

// A run longer than an int can count (delays from a manifest can be anything) lasts INT_MAX.
int ClampedTime(int64_t time) { return int(std::min<int64_t>(time, INT_MAX)); }

}  // namespace

void CelAnimation::SetFrameDelay(int index, int delay) {
    if (index < 0) return;
    if (mPerFrameDelay.size() < size_t(index) + 1) mPerFrameDelay.resize(size_t(index) + 1, 0);
    mPerFrameDelay[size_t(index)] = delay;
}

void CelAnimation::Setup(int numCels, int beginDelay, int endDelay) {
    mNumCels = numCels < 1 ? 1 : numCels;
    if (mFrameDelay < 1) mFrameDelay = 1;
    if (mAnimType == ANIM_PINGPONG && mNumCels > 1) {
        mFrameMap.clear();
        for (int cel = 0; cel < mNumCels; ++cel) mFrameMap.push_back(cel);
        for (int cel = mNumCels - 2; cel >= 1; --cel) mFrameMap.push_back(cel);
    }
    if (!mFrameMap.empty()) mNumCels = int(mFrameMap.size());
    if (beginDelay > 0) SetFrameDelay(0, beginDelay);
    if (endDelay > 0) SetFrameDelay(mNumCels - 1, endDelay);
    if (mPerFrameDelay.empty()) {
        mTotalTime = ClampedTime(int64_t(mFrameDelay) * mNumCels);
    } else {
        mPerFrameDelay.resize(size_t(mNumCels), 0);
        int64_t total = 0;
        for (int& delay : mPerFrameDelay) {
            if (delay < 1) delay = mFrameDelay;
            total += delay;
        }
        mTotalTime = ClampedTime(total);
    }
    if (!mFrameMap.empty()) mFrameMap.resize(size_t(mNumCels));
}

int CelAnimation::GetPerFrameCel(int time) const {
    const int frames = std::min<int>(mNumCels, int(mPerFrameDelay.size()));
    for (int frame = 0; frame < frames; ++frame) {
        time -= mPerFrameDelay[size_t(frame)];
        if (time < 0) return frame;
    }
    return std::max(mNumCels - 1, 0);
}

int CelAnimation::CelOfFrame(int frame) const {
    if (mFrameMap.empty()) return frame;
    if (frame < 0 || size_t(frame) >= mFrameMap.size()) return mFrameMap.back();
    return mFrameMap[size_t(frame)];
}

int CelAnimation::GetCel(int time) const {
    if (mNumCels < 1) return 0;
    if (mAnimType == ANIM_ONCE && time >= mTotalTime) {
        return mFrameMap.empty() ? mNumCels - 1 : mFrameMap.back();
    }
    // A record never set up (or with a non-positive length) and negative times both
    // stay inside the tables: the time is taken modulo the run, as a positive value.
    if (mTotalTime <= 0) return CelOfFrame(0);
    int u = time % mTotalTime;
    if (u < 0) u += mTotalTime;
    int frame;
    if (mPerFrameDelay.empty()) {
        const int delay = mFrameDelay < 1 ? 1 : mFrameDelay;
        frame = (u / delay) % mNumCels;
    } else {
        frame = GetPerFrameCel(u);
    }
    return CelOfFrame(frame);
}

}  // namespace Orvo
