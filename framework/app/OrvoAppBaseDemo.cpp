// OrvoAppBaseDemo.cpp - the demo file (header, markers, command stream), the command
// headers of the stream and the playback dispatcher that feeds recorded input back.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/app/MTRand.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/core/Debug.h"
#include "framework/widgets/InputCodes.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Threads.h"

namespace Orvo {
namespace {

constexpr size_t MAX_PRODUCT_VERSION_LENGTH = 255;
constexpr char INVALID_DEMO_FILE[] = "Invalid demo file.";
// The stream's bit count is a 32-bit value: a stream must stay below 2^31 bits.
constexpr uint64_t MAX_STREAM_BYTES = uint64_t(std::numeric_limits<int32_t>::max()) / 8;

// Payload widths of the fixed-size commands.
constexpr int MOUSE_DELTA_BITS = 6;
constexpr int MOUSE_ABSOLUTE_BITS = 12;
constexpr int CLICK_CODE_BITS = 3;

void WriteU16(FILE* file, uint32_t value) {
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

void WriteU32(FILE* file, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

// Reads little-endian fields from the demo file's bytes without running past them.
class DemoFileReader {
public:
    explicit DemoFileReader(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    bool ReadU16(uint32_t& out) { return ReadLittleEndian(2, out); }
    bool ReadU32(uint32_t& out) { return ReadLittleEndian(4, out); }
    bool ReadText(size_t length, std::string& out) {
        if (length > Left()) return false;
        out.assign(reinterpret_cast<const char*>(mBytes.data() + mPos), length);
        mPos += length;
        return true;
    }
    const uint8_t* Here() const { return mBytes.data() + mPos; }
    bool Skip(uint64_t count) {
        if (count > Left()) return false;
        mPos += size_t(count);
        return true;
    }
    uint64_t Left() const { return mBytes.size() - mPos; }

private:
    bool ReadLittleEndian(int size, uint32_t& out) {
        if (Left() < uint64_t(size)) return false;
        out = 0;
        for (int i = 0; i < size; ++i) out |= uint32_t(mBytes[mPos + size_t(i)]) << (8 * i);
        mPos += size_t(size);
        return true;
    }

    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

// The whole file; false when it cannot be opened or its length cannot be told.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* file = win32::OpenFile(path.c_str(), "rb");
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(length));
        ok = length == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

}  // namespace

// --- The file

void OrvoAppBase::SaveDemoFile() {
    if (!mRecordingDemo) return;
    WriteDemoFile(mDemoFileName, mRandSeed, mProductVersion, mDemoMarkerList, mUpdateCount, mDemoBuffer);
}

bool OrvoAppBase::WriteDemoFile(const std::string& path, uint32_t randSeed, const std::string& productVersion,
                                const std::list<std::pair<std::string, int>>& markers, int updateCount,
                                const Buffer& stream) {
    FILE* file = win32::OpenFile(path.c_str(), "w+b");
    if (file == nullptr) return false;
    WriteU32(file, DEMO_FILE_ID);
    WriteU32(file, DEMO_FILE_VERSION);
    WriteU32(file, randSeed);
    WriteU16(file, uint32_t(productVersion.size()));
    std::fwrite(productVersion.data(), 1, productVersion.size(), file);

    Buffer markerBlock;
    markerBlock.PutLong(int32_t(markers.size()));
    for (const auto& marker : markers) {
        markerBlock.PutString(marker.first);
        markerBlock.PutLong(marker.second);
    }
    WriteU32(file, uint32_t(markerBlock.ByteLength()));
    std::fwrite(markerBlock.DataPointer(), 1, size_t(markerBlock.ByteLength()), file);

    WriteU32(file, uint32_t(updateCount));
    if (stream.ByteLength() > 0) std::fwrite(stream.DataPointer(), 1, size_t(stream.ByteLength()), file);
    return std::fclose(file) == 0;
}

bool OrvoAppBase::LoadDemoFile(std::string* errorText) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(mDemoFileName, bytes)) {
        *errorText = "Demo file not found: " + mDemoFileName;
        return false;
    }
    DemoFileReader reader(bytes);
    uint32_t fileId = 0;
    const bool idRead = reader.ReadU32(fileId);
    ORVO_ASSERT(fileId == DEMO_FILE_ID, "aFileID == DEMO_FILE_ID");
    uint32_t version = 0;
    if (!idRead || fileId != DEMO_FILE_ID || !reader.ReadU32(version) || !reader.ReadU32(mRandSeed)) {
        *errorText = INVALID_DEMO_FILE;
        return false;
    }
    SeedRandom(mRandSeed);

    uint32_t versionLength = 0;
    std::string productVersion;
    if (!reader.ReadU16(versionLength) ||
        !reader.ReadText(std::min<size_t>(versionLength, MAX_PRODUCT_VERSION_LENGTH), productVersion)) {
        *errorText = INVALID_DEMO_FILE;
        return false;
    }
    ORVO_ASSERT(mProductVersion == productVersion, "mProductVersion == aStr");
    if (mProductVersion != productVersion) {
        *errorText = "This demo file appears to be for '" + productVersion + "'";
        return false;
    }

    if (version >= 2) {
        uint32_t markerBytes = 0;
        if (!reader.ReadU32(markerBytes) || markerBytes >= reader.Left() || markerBytes > MAX_STREAM_BYTES) {
            *errorText = INVALID_DEMO_FILE;
            return false;
        }
        Buffer markers;
        markers.PutBytes(reader.Here(), int(markerBytes));
        reader.Skip(markerBytes);
        markers.RewindRead();
        // Read unsigned: a count above what the block holds ends at the block's end.
        const uint32_t count = uint32_t(markers.TakeLong());
        uint32_t read = 0;
        while (read < count && !markers.AtEnd()) {
            std::string name = markers.TakeString();
            const int updateCount = markers.TakeLong();
            mDemoMarkerList.emplace_back(std::move(name), updateCount);
            ++read;
        }
        if (read < count) {
            *errorText = INVALID_DEMO_FILE;
            return false;
        }
    }

    uint32_t totalUpdates = 0;
    if (!reader.ReadU32(totalUpdates)) {
        *errorText = INVALID_DEMO_FILE;
        return false;
    }
    mDemoLength = int(totalUpdates);
    if (reader.Left() == 0 || reader.Left() > MAX_STREAM_BYTES) {
        *errorText = INVALID_DEMO_FILE;
        return false;
    }
    mDemoBuffer.ClearAll();
    mDemoBuffer.PutBytes(reader.Here(), int(reader.Left()));
    mDemoBuffer.RewindRead();
    mDemoNeedsCommand = true;
    mDemoStreamEnded = false;
    mLastDemoUpdateCnt = 0;
    return true;
}

// --- Command headers

void OrvoAppBase::WriteDemoCommandStart() {
    ORVO_ASSERT(win32::GetCurrentThreadId() == mPrimaryThreadId || mPrimaryThreadId == 0,
                "GetCurrentThreadId() == mPrimaryThreadId");
    PutDemoCommandStart(mDemoBuffer, mUpdateCount, &mLastDemoUpdateCnt);
}

void OrvoAppBase::PutDemoCommandStart(Buffer& stream, int updateCount, int* lastUpdateCount) {
    while (updateCount - *lastUpdateCount > 15) {
        stream.PutBits(15, DEMO_DELTA_BITS);
        *lastUpdateCount += 15;
        stream.PutBits(0, 1);
        stream.PutBits(DEMO_PADDING, DEMO_LONG_CODE_BITS);
    }
    stream.PutBits(updateCount - *lastUpdateCount, DEMO_DELTA_BITS);
    *lastUpdateCount = updateCount;
}

void OrvoAppBase::WriteLongDemoCommand(int code) {
    WriteDemoCommandStart();
    mDemoBuffer.PutBits(0, 1);
    mDemoBuffer.PutBits(code, DEMO_LONG_CODE_BITS);
}

bool OrvoAppBase::DemoBitsRemain(int64_t bits) {
    const int64_t left = int64_t(mDemoBuffer.mDataBitSize) - mDemoBuffer.mReadBitPos;
    if (bits >= 0 && left >= bits) return true;
    mDemoBuffer.mReadBitPos = std::max(mDemoBuffer.mReadBitPos, mDemoBuffer.mDataBitSize);
    if (!mDemoStreamEnded) {
        mDemoStreamEnded = true;
        DebugPrintf("Demo playback: the recorded stream has ended\r\n");
    }
    return false;
}

bool OrvoAppBase::ReadDemoCommandStart(bool required) {
    if (mDemoNeedsCommand) {
        // The file keeps whole bytes: up to 7 zero bits of padding follow the last command,
        // and fewer bits than the shortest command cannot start one.
        if (!DemoBitsRemain(DEMO_SHORTEST_COMMAND_BITS)) return false;
        mLastDemoUpdateCnt += mDemoBuffer.TakeBits(DEMO_DELTA_BITS, false);
        mDemoIsShortCmd = mDemoBuffer.TakeBits(1, false) == 1;
        mDemoCmdNum = mDemoBuffer.TakeBits(mDemoIsShortCmd ? DEMO_SHORT_CODE_BITS : DEMO_LONG_CODE_BITS, false);
        mDemoNeedsCommand = false;
    }
    ORVO_ASSERT(mUpdateCount == mLastDemoUpdateCnt || !required, "(mUpdateCount == mLastDemoUpdateCnt) || (!required)");
    return mUpdateCount == mLastDemoUpdateCnt;
}

bool OrvoAppBase::TakeDemoResultCommand(int code, const char* codeCheckText) {
    ReadDemoCommandStart(true);
    if (mDemoNeedsCommand) return false;  // no header was left to read
    mDemoNeedsCommand = true;
    ORVO_ASSERT(!mDemoIsShortCmd, "!mDemoIsShortCmd");
    ORVO_ASSERT(mDemoCmdNum == code, codeCheckText);
    return true;
}

void OrvoAppBase::ReadDemoVideoData() {
    ReadDemoCommandStart(true);
    if (mDemoNeedsCommand) return;
    ORVO_ASSERT(!mDemoIsShortCmd, "!mDemoIsShortCmd");
    ORVO_ASSERT(mDemoCmdNum == DEMO_VIDEO_DATA, "mDemoCmdNum == DEMO_VIDEO_DATA");
    // Anything else stays waiting for the dispatcher.
    if (mDemoIsShortCmd || mDemoCmdNum != DEMO_VIDEO_DATA) return;
    mDemoNeedsCommand = true;
    if (!DemoBitsRemain(16)) return;
    mWindowedWanted = mDemoBuffer.TakeBool();
    mRefreshRate = mDemoBuffer.TakeByte();
}

// --- Playback

void OrvoAppBase::FeedDemoPlayback() {
    if (!mPlayingDemo) return;
    // A header read ahead may be the stream's last bits: its command is still to come.
    auto commandsLeft = [this] { return !mDemoNeedsCommand || !mDemoBuffer.AtEnd(); };
    ORVO_ASSERT(commandsLeft() || mDemoStreamEnded, "!mDemoBuffer.AtEnd()");
    while (!mIsShutDown && mUpdateCount == mLastDemoUpdateCnt && commandsLeft()) {
        if (!ReadDemoCommandStart(false)) continue;
        mDemoNeedsCommand = true;
        DispatchDemoCommand();
    }
}

void OrvoAppBase::DispatchDemoCommand() {
    const bool afterMove = mDemoMoveUpdate == mUpdateCount;
    mDemoMoveUpdate = -1;
    Buffer& stream = mDemoBuffer;
    if (mDemoIsShortCmd) {
        if (mDemoCmdNum == DEMO_SHORT_MOUSE_DELTA) {
            if (!DemoBitsRemain(2 * MOUSE_DELTA_BITS)) return;
            mLastDemoMouseX += stream.TakeBits(MOUSE_DELTA_BITS, true);
            mLastDemoMouseY += stream.TakeBits(MOUSE_DELTA_BITS, true);
            mDemoMoveUpdate = mUpdateCount;
            if (mWidgetMgr != nullptr) mWidgetMgr->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
            return;
        }
        if (!DemoBitsRemain(1 + CLICK_CODE_BITS)) return;
        const bool down = stream.TakeBits(1, false) == 1;
        const ClickCode code = ClickCode(stream.TakeBits(CLICK_CODE_BITS, true));
        if (mWidgetMgr == nullptr) return;
        // The live routing moves the mouse to every button message's point first; the
        // stream leaves out a move that did not change the position.
        if (!afterMove) mWidgetMgr->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
        if (down) {
            mWidgetMgr->MouseDown(mLastDemoMouseX, mLastDemoMouseY, code);
        } else {
            mWidgetMgr->MouseUp(mLastDemoMouseX, mLastDemoMouseY, code);
        }
        return;
    }
    switch (mDemoCmdNum) {
    case DEMO_MOUSE_ABSOLUTE:
        if (!DemoBitsRemain(2 * MOUSE_ABSOLUTE_BITS)) return;
        // Sign-extended, so a drag that left the window replays at its negative position.
        mLastDemoMouseX = stream.TakeBits(MOUSE_ABSOLUTE_BITS, true);
        mLastDemoMouseY = stream.TakeBits(MOUSE_ABSOLUTE_BITS, true);
        mDemoMoveUpdate = mUpdateCount;
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
        return;
    case DEMO_APP_ACTIVATION:
        if (!DemoBitsRemain(1)) return;
        mHasFocus = stream.TakeBits(1, false) == 1;
        UpdateActiveState();
        if (mHasFocus && !mWindowedWanted && mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
        if (!mHasFocus && mUrlPending) {
            mUrlPending = false;
            OnUrlOpened(mUrlPendingText);
        }
        return;
    case DEMO_MINIMIZED: {
        if (!DemoBitsRemain(8)) return;
        const bool minimized = stream.TakeBool();
        if (!mIsShutDown && minimized != mMinimized) {
            mMinimized = minimized;
            if (minimized) {
                MuteSound(true);
            } else {
                UnmuteSound(true);
                if (mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
            }
        }
        UpdateActiveState();
        return;
    }
    case DEMO_KEY_PRESSED:
    case DEMO_KEY_RELEASED: {
        if (!DemoBitsRemain(8)) return;
        const KeyCode key = KeyCode(stream.TakeBits(8, false));
        if (mWidgetMgr == nullptr) return;
        if (mDemoCmdNum == DEMO_KEY_PRESSED) {
            mWidgetMgr->KeyDown(key);
        } else {
            mWidgetMgr->KeyUp(key);
        }
        return;
    }
    case DEMO_CHAR_TYPED: {
        if (!DemoBitsRemain(1)) return;
        const int width = stream.TakeBits(1, false) == 1 ? 16 : 8;
        if (!DemoBitsRemain(width)) return;
        const int ch = stream.TakeBits(width, false);
        if (mWidgetMgr != nullptr) mWidgetMgr->CharTyped(char(uint8_t(ch & 0xFF)));
        return;
    }
    case DEMO_WINDOW_CLOSED: PerformShutdown(); return;
    case DEMO_MOUSE_ENTERED:
        mMouseIn = true;
        ApplyCursor();
        return;
    case DEMO_MOUSE_LEFT:
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseLeftWindow(mLastDemoMouseX, mLastDemoMouseY);
        mMouseIn = false;
        ApplyCursor();
        return;
    case DEMO_LOADING_DONE: mDemoLoadingComplete = true; return;
    case DEMO_WHEEL:
    {
        if (!DemoBitsRemain(8)) return;
        const int steps = stream.TakeBits(8, true);
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseWheel(steps);
        return;
    }
    case DEMO_VIDEO_DATA:
        if (!DemoBitsRemain(16)) return;
        mWindowedWanted = stream.TakeBool();
        mRefreshRate = stream.TakeByte();
        return;
    case DEMO_PADDING: return;
    default: ORVO_ASSERT_FAIL("Invalid Demo Command"); return;
    }
}

}  // namespace Orvo
