// OrvoAppBaseDemoSync.cpp - outside values that take part in a demo: synchronised values,
// replay checks, markers and waits on tracked handles, kept by the demo session.
#include "framework/app/OrvoAppBase.h"

namespace Orvo {

void OrvoAppBase::SyncDemoBuffer(Buffer& buffer) { mDemoSession.SyncBuffer(buffer); }

void OrvoAppBase::SyncDemoString(std::string& value) { mDemoSession.SyncString(value); }

void OrvoAppBase::SyncDemoInt(int& value) { mDemoSession.SyncInt(value); }

void OrvoAppBase::SyncDemoBool(bool& value) { mDemoSession.SyncBool(value); }

void OrvoAppBase::AssertDemoStringEqual(const std::string& value) { mDemoSession.AssertStringEqual(value); }

void OrvoAppBase::AssertDemoIntEqual(int value) { mDemoSession.AssertIntEqual(value); }

void OrvoAppBase::MarkDemoPosition(const std::string& name) {
    if (mRecordingDemo) {
        mDemoSession.AddMarker(name);
    } else if (mPlayingDemo) {
        mDemoFastForwardToEnd = false;
    }
}

void OrvoAppBase::TrackDemoHandle(win32::HANDLE handle) { mDemoSession.TrackHandle(handle); }

void OrvoAppBase::WaitOnTrackedHandle(win32::HANDLE handle) { mDemoSession.WaitOnTrackedHandle(handle); }

bool OrvoAppBase::WaitOnTrackedHandleTimed(win32::HANDLE handle) {
    return mDemoSession.WaitOnTrackedHandleTimed(handle);
}

}  // namespace Orvo
