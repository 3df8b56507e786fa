// OrvoAppBaseDemo.cpp - the playback dispatcher that hands the replayed input on, and the
// application's calls into its demo session (DemoSession.cpp: the file and the stream;
// DemoInput.cpp: the input commands).
#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "platform/DebugOutput.h"

namespace Orvo {

// --- The file

void OrvoAppBase::SaveDemoFile() { mDemoSession.Save(mDemoFileName, {mRandSeed, mProductVersion}); }

// Told at the start, while the user can still do something about it: the session is
// recorded all the same, and its save says so again when it fails.
void OrvoAppBase::CheckDemoFileWritable() {
    if (!DemoSession::PrepareFile(mDemoFileName)) ShowErrorBoxA(DemoSession::CannotWriteText(mDemoFileName));
}

bool OrvoAppBase::LoadDemoFile(std::string* errorText) {
    return mDemoSession.Load(mDemoFileName, mProductVersion, &mRandSeed, errorText);
}

// --- Command headers

void OrvoAppBase::WriteDemoCommandStart() { mDemoSession.WriteCommandStart(); }

void OrvoAppBase::WriteLongDemoCommand(int code) { mDemoSession.WriteLongCommand(code); }

bool OrvoAppBase::DemoBitsRemain(int64_t bits) { return mDemoSession.BitsRemain(bits); }

bool OrvoAppBase::ReadDemoCommandStart(bool required) { return mDemoSession.ReadCommandStart(required); }

bool OrvoAppBase::TakeDemoResultCommand(int code, const char* codeCheckText) {
    return mDemoSession.ReplayResult(code, codeCheckText);
}

void OrvoAppBase::RecordVideoData() {
    if (mDisplayInterface != nullptr) mRefreshRate = int(mDisplayInterface->mRefreshRate);
    mDemoInput.RecordVideoData(mWindowedWanted, mRefreshRate);
}

void OrvoAppBase::ReadDemoVideoData() {
    if (const std::optional<DemoVideoData> video = mDemoInput.TakeStartupVideoData()) ApplyReplayedVideoData(*video);
}

// --- Playback

void OrvoAppBase::FeedDemoPlayback() {
    if (!mPlayingDemo) return;
    ORVO_ASSERT(mDemoInput.CommandsLeft() || mDemoStreamEnded, "!mDemoBuffer.AtEnd()");
    while (!mIsShutDown) {
        const std::optional<DemoInputCommand> command = mDemoInput.TakeDue();
        if (!command) return;
        ApplyReplayedInput(*command);
    }
}

}  // namespace Orvo
