// OrvoAppBaseDemoSync.cpp - outside values that take part in a demo: synchronised values,
// replay checks, markers and waits on tracked handles.
#include "framework/app/DemoCommand.h"
#include "framework/app/OrvoAppBase.h"
#include "platform/DebugOutput.h"
#include "platform/Events.h"

namespace Orvo {

void OrvoAppBase::SyncDemoBuffer(Buffer& buffer) {
    if (mRecordingDemo) {
        WriteLongDemoCommand(DEMO_SYNC);
        mDemoBuffer.PutLong(buffer.ByteLength());
        for (int i = 0; i < buffer.ByteLength(); ++i) mDemoBuffer.PutByte(buffer.mData[size_t(i)]);
        return;
    }
    if (!mPlayingDemo || mCloseRequested) return;
    if (!TakeDemoResultCommand(DEMO_SYNC, "mDemoCmdNum == DEMO_SYNC")) return;
    if (!DemoBitsRemain(32)) return;
    const int32_t count = mDemoBuffer.TakeLong();
    // A count beyond what the stream still holds is corrupt: playback of the stream ends.
    if (count < 0 || !DemoBitsRemain(int64_t(count) * 8)) return;
    buffer.ClearAll();
    for (int32_t i = 0; i < count; ++i) buffer.PutByte(mDemoBuffer.TakeByte());
}

void OrvoAppBase::SyncDemoString(std::string& value) {
    Buffer buffer;
    buffer.PutString(value);
    SyncDemoBuffer(buffer);
    buffer.RewindRead();
    value = buffer.TakeString();
}

void OrvoAppBase::SyncDemoInt(int& value) {
    Buffer buffer;
    buffer.PutLong(value);
    SyncDemoBuffer(buffer);
    buffer.RewindRead();
    value = buffer.TakeLong();
}

void OrvoAppBase::SyncDemoBool(bool& value) {
    Buffer buffer;
    buffer.PutBool(value);
    SyncDemoBuffer(buffer);
    buffer.RewindRead();
    value = buffer.TakeBool();
}

void OrvoAppBase::AssertDemoStringEqual(const std::string& value) {
    if (mRecordingDemo) {
        WriteLongDemoCommand(DEMO_ASSERT_STRING_EQUAL);
        mDemoBuffer.PutString(value);
        return;
    }
    if (!mPlayingDemo || mCloseRequested) return;
    if (!TakeDemoResultCommand(DEMO_ASSERT_STRING_EQUAL, "mDemoCmdNum == DEMO_ASSERT_STRING_EQUAL")) return;
    const std::string recorded = mDemoBuffer.TakeString();
    ORVO_ASSERT(value == recorded, "aString == theString");
}

void OrvoAppBase::AssertDemoIntEqual(int value) {
    if (mRecordingDemo) {
        WriteLongDemoCommand(DEMO_ASSERT_INT_EQUAL);
        mDemoBuffer.PutLong(value);
        return;
    }
    if (!mPlayingDemo || mCloseRequested) return;
    if (!TakeDemoResultCommand(DEMO_ASSERT_INT_EQUAL, "mDemoCmdNum == DEMO_ASSERT_INT_EQUAL")) return;
    const int recorded = mDemoBuffer.TakeLong();
    ORVO_ASSERT(value == recorded, "anInt == theInt");
}

void OrvoAppBase::MarkDemoPosition(const std::string& name) {
    if (mRecordingDemo) {
        mDemoMarkerList.emplace_back(name, mUpdateCount);
    } else if (mPlayingDemo) {
        mDemoFastForwardToEnd = false;
    }
}

void OrvoAppBase::TrackDemoHandle(win32::HANDLE handle) {
    if (!mRecordingDemo && !mPlayingDemo) return;
    const bool inserted = mHandleToIntMap.emplace(handle, mCurHandleNum).second;
    ORVO_ASSERT(inserted, "aPair.second");
    ++mCurHandleNum;
}

void OrvoAppBase::WaitOnTrackedHandle(win32::HANDLE handle) {
    win32::WaitForSingleObject(handle, win32::INFINITE);
    if (!mRecordingDemo && !mPlayingDemo) return;
    auto found = mHandleToIntMap.find(handle);
    ORVO_ASSERT(found != mHandleToIntMap.end(), "anItr != mHandleToIntMap.end()");
    if (found != mHandleToIntMap.end()) mHandleToIntMap.erase(found);
}

bool OrvoAppBase::WaitOnTrackedHandleTimed(win32::HANDLE handle) {
    if (!mPlayingDemo) {
        if (win32::WaitForSingleObject(handle, 0) != win32::WAIT_OBJECT_0) return false;
        if (!mRecordingDemo) return true;
        auto found = mHandleToIntMap.find(handle);
        ORVO_ASSERT(found != mHandleToIntMap.end(), "anItr != mHandleToIntMap.end()");
        if (found == mHandleToIntMap.end()) return true;
        WriteLongDemoCommand(DEMO_HANDLE_SIGNALED);
        mDemoBuffer.PutLong(found->second);
        mHandleToIntMap.erase(found);
        return true;
    }
    // Playback: the live state is not looked at before the recorded signal of this handle.
    if (!ReadDemoCommandStart(false) || mDemoNeedsCommand || mDemoIsShortCmd || mDemoCmdNum != DEMO_HANDLE_SIGNALED) {
        return false;
    }
    auto found = mHandleToIntMap.find(handle);
    ORVO_ASSERT(found != mHandleToIntMap.end(), "anItr != mHandleToIntMap.end()");
    if (found == mHandleToIntMap.end()) return false;
    const int32_t readPosition = mDemoBuffer.mReadBitPos;
    if (!DemoBitsRemain(32)) return false;
    if (mDemoBuffer.TakeLong() != found->second) {
        // The signal belongs to another tracked handle and stays waiting for its check.
        mDemoBuffer.mReadBitPos = readPosition;
        return false;
    }
    mDemoNeedsCommand = true;
    win32::WaitForSingleObject(handle, win32::INFINITE);
    mHandleToIntMap.erase(found);
    return true;
}

}  // namespace Orvo
