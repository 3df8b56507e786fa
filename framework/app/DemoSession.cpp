// DemoSession.cpp - the demo file, the command headers of the stream and the results,
// values, checks and handle waits that take part in a demo.
#include "framework/app/DemoSession.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/app/MTRand.h"
#include "framework/core/Common.h"
#include "framework/core/Debug.h"
#include "platform/DebugOutput.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Threads.h"

namespace Orvo {
namespace {

constexpr size_t MAX_PRODUCT_VERSION_LENGTH = 255;
constexpr char INVALID_DEMO_FILE[] = "Invalid demo file.";
constexpr uint64_t MAX_DEMO_FILE_BYTES = DemoSession::MAX_FILE_BYTES;

// Writes the low byte first, so 0x1234 goes out as the bytes 34 12; Load reads it back with
// DemoFileReader::ReadU16.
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
    // Only a reference is kept, so the byte vector must outlive the reader; in Load it is a local
    // that does.
    explicit DemoFileReader(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    bool ReadU16(uint32_t& out) { return ReadLittleEndian(2, out); }
    bool ReadU32(uint32_t& out) { return ReadLittleEndian(4, out); }
    // Fails without moving the position when fewer than `length` bytes are left, so a truncated
    // file ends as an error rather than a short read.
    bool ReadText(size_t length, std::string& out) {
        if (length > Left()) return false;
        out.assign(reinterpret_cast<const char*>(mBytes.data() + mPos), length);
        mPos += length;
        return true;
    }
    // Points at the unread bytes; Load copies a block from here and then calls Skip past it.
    const uint8_t* Here() const { return mBytes.data() + mPos; }
    bool Skip(uint64_t count) {
        if (count > Left()) return false;
        mPos += size_t(count);
        return true;
    }
    // Cannot underflow: every advance of mPos is checked against Left() first, so mPos never
    // passes the end.
    uint64_t Left() const { return mBytes.size() - mPos; }

private:
    // Assembles the value low byte first: the bytes 01 02 give 0x0201.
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

}  // namespace

std::string DemoSession::ShownPath(const std::string& fileName) { return win32::ToNativePath(fileName); }

std::string DemoSession::CannotWriteText(const std::string& fileName) {
    return "Demo file cannot be written: " + ShownPath(fileName);
}

// Opens the file for writing after making its folder, which a fresh home lacks (the shared
// data folder is made by nothing else); says so in the debug output when it cannot.
FILE* DemoSession::OpenForWriting(const std::string& fileName, const char* mode) {
    // With an empty folder part the name has no folder to make.
    const std::string folder = GetDirectoryPart(fileName, false);
    if (!folder.empty()) CreateDirectoryChain(folder);
    FILE* file = win32::OpenFile(fileName.c_str(), mode);
    if (file == nullptr) DebugPrintf("%s\r\n", CannotWriteText(fileName).c_str());
    return file;
}

bool DemoSession::PrepareFile(const std::string& fileName) {
    // Opened to append, so that a file that is there keeps its bytes; one made here goes.
    const bool existed = win32::GetFileAttributesA(fileName.c_str()) != win32::INVALID_FILE_ATTRIBUTES;
    FILE* file = OpenForWriting(fileName, "ab");
    if (file == nullptr) return false;
    std::fclose(file);
    // Deleted so that checking whether the file can be written leaves no empty file behind.
    if (!existed) win32::DeleteFileA(fileName.c_str());
    return true;
}

// The layout that Load reads back, in order: id, version, seed, a 16-bit length followed by the
// version text, the marker block's byte length followed by the block, the total update count, then
// the raw stream bytes.
bool DemoSession::Save(const std::string& fileName, const FileHeader& header) const {
    if (!mState.mRecordingDemo) return true;
    FILE* file = OpenForWriting(fileName, "w+b");
    if (file == nullptr) return false;
    WriteU32(file, DEMO_FILE_ID);
    WriteU32(file, DEMO_FILE_VERSION);
    WriteU32(file, header.randSeed);
    WriteU16(file, uint32_t(header.productVersion.size()));
    std::fwrite(header.productVersion.data(), 1, header.productVersion.size(), file);

    // The markers go into a Buffer first so that the block's byte length can be written ahead of
    // it; Load bounds and skips the block with that length.
    Buffer markers;
    markers.PutLong(int32_t(mState.mDemoMarkerList.size()));
    for (const auto& marker : mState.mDemoMarkerList) {
        markers.PutString(marker.first);
        markers.PutLong(marker.second);
    }
    WriteU32(file, uint32_t(markers.ByteLength()));
    std::fwrite(markers.DataPointer(), 1, size_t(markers.ByteLength()), file);

    // The current update count becomes the demo's length; Load keeps it in mDemoLength.
    WriteU32(file, uint32_t(mUpdateCount));
    const Buffer& stream = mState.mDemoBuffer;
    // An empty stream writes nothing, and Load refuses a file with no stream bytes after the
    // update count.
    if (stream.ByteLength() > 0) std::fwrite(stream.DataPointer(), 1, size_t(stream.ByteLength()), file);
    std::fclose(file);
    return true;
}

bool DemoSession::Load(const std::string& fileName, const std::string& productVersion, uint32_t* randSeed,
                       std::string* errorText) {
    std::vector<uint8_t> bytes;
    switch (ReadWholeFile(fileName, MAX_DEMO_FILE_BYTES, bytes)) {
    case WholeFileRead::Read: break;
    case WholeFileRead::TooLarge:
        DebugPrintf("Demo file is larger than %llu bytes: %s\r\n", (unsigned long long)MAX_DEMO_FILE_BYTES,
                    ShownPath(fileName).c_str());
        *errorText = INVALID_DEMO_FILE;
        return false;
    // Any other read outcome is reported as a missing file.
    default: *errorText = "Demo file not found: " + ShownPath(fileName); return false;
    }
    DemoFileReader reader(bytes);
    uint32_t fileId = 0;
    const bool idRead = reader.ReadU32(fileId);
    ORVO_ASSERT(fileId == DEMO_FILE_ID, "aFileID == DEMO_FILE_ID");
    uint32_t version = 0;
    // Short-circuit order: the version and seed are read only after the id was read and matched.
    if (!idRead || fileId != DEMO_FILE_ID || !reader.ReadU32(version) || !reader.ReadU32(*randSeed)) {
        *errorText = INVALID_DEMO_FILE;
        return false;
    }
    // The generator is seeded before the version text and markers are checked, so it stays seeded
    // even when a later check fails.
    SeedRandom(*randSeed);

    uint32_t versionLength = 0;
    std::string fileProduct;
    // At most MAX_PRODUCT_VERSION_LENGTH bytes of the text are taken, however large the 16-bit
    // length field is.
    if (!reader.ReadU16(versionLength) ||
        !reader.ReadText(std::min<size_t>(versionLength, MAX_PRODUCT_VERSION_LENGTH), fileProduct)) {
        *errorText = INVALID_DEMO_FILE;
        return false;
    }
    ORVO_ASSERT(productVersion == fileProduct, "mProductVersion == aStr");
    if (productVersion != fileProduct) {
        *errorText = "This demo file appears to be for '" + fileProduct + "'";
        return false;
    }

    // A session that loads a second file keeps none of the first one's markers.
    mState.mDemoMarkerList.clear();
    // Only version 2 and later hold a marker block; older files go straight on to the update
    // count.
    if (version >= 2) {
        uint32_t markerBytes = 0;
        // A block that takes every remaining byte is refused as well, since the update count and
        // the stream must still follow it. The cap keeps the block's byte length within int for
        // PutBytes.
        if (!reader.ReadU32(markerBytes) || markerBytes >= reader.Left() || markerBytes > MAX_STREAM_BYTES) {
            *errorText = INVALID_DEMO_FILE;
            return false;
        }
        Buffer markers;
        markers.PutBytes(reader.Here(), int(markerBytes));
        // Cannot fail: the block length was checked against Left() above.
        reader.Skip(markerBytes);
        markers.RewindRead();
        // Read unsigned: a count above what the block holds ends at the block's end.
        const uint32_t count = uint32_t(markers.TakeLong());
        uint32_t read = 0;
        // Stops at the end of the block as well as at the count, so a count that is too large
        // cannot read past it.
        while (read < count && !markers.AtEnd()) {
            std::string name = markers.TakeString();
            const int updateCount = markers.TakeLong();
            mState.mDemoMarkerList.emplace_back(std::move(name), updateCount);
            ++read;
        }
        // Fewer entries than the count claimed means the file is invalid; markers taken so far
        // stay in the list.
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
    mState.mDemoLength = int(totalUpdates);
    // An empty stream is refused, and the cap keeps the stream's bit count below 2^31 so the
    // buffer's bit positions fit in int.
    if (reader.Left() == 0 || reader.Left() > MAX_STREAM_BYTES) {
        *errorText = INVALID_DEMO_FILE;
        return false;
    }
    mState.mDemoBuffer.ClearAll();
    mState.mDemoBuffer.PutBytes(reader.Here(), int(reader.Left()));
    mState.mDemoBuffer.RewindRead();
    // The first ReadCommandStart must read a header. Update deltas are added from zero, and no
    // stream end has been reported yet.
    mState.mDemoNeedsCommand = true;
    mState.mDemoStreamEnded = false;
    mState.mLastDemoUpdateCnt = 0;
    // Relative moves count from the origin, as they were recorded.
    mState.mLastDemoMouseX = 0;
    mState.mLastDemoMouseY = 0;
    return true;
}

// Only the primary thread may write, or any thread while its id is still 0.
void DemoSession::WriteCommandStart() {
    ORVO_ASSERT(win32::GetCurrentThreadId() == mPrimaryThreadId || mPrimaryThreadId == 0,
                "GetCurrentThreadId() == mPrimaryThreadId");
    // A delta field holds at most 15 updates, so longer gaps are bridged with padding commands.
    // For example, with the last command at update 3 and the current update at 40: padding brings
    // it to 18, then to 33, and the header carries a delta of 7.
    while (mUpdateCount - mState.mLastDemoUpdateCnt > 15) {
        mState.mDemoBuffer.PutBits(15, DEMO_DELTA_BITS);
        mState.mLastDemoUpdateCnt += 15;
        mState.mDemoBuffer.PutBits(0, 1);
        mState.mDemoBuffer.PutBits(DEMO_PADDING, DEMO_LONG_CODE_BITS);
    }
    mState.mDemoBuffer.PutBits(mUpdateCount - mState.mLastDemoUpdateCnt, DEMO_DELTA_BITS);
    mState.mLastDemoUpdateCnt = mUpdateCount;
}

void DemoSession::WriteLongCommand(int code) {
    WriteCommandStart();
    // A 0 flag bit marks a long code; WriteShortCommand writes 1 followed by a short code.
    mState.mDemoBuffer.PutBits(0, 1);
    mState.mDemoBuffer.PutBits(code, DEMO_LONG_CODE_BITS);
}

void DemoSession::WriteShortCommand(int code) {
    WriteCommandStart();
    mState.mDemoBuffer.PutBits(1, 1);
    mState.mDemoBuffer.PutBits(code, DEMO_SHORT_CODE_BITS);
}

// A negative count never fits. When the bits are not there, the read position is moved to the end
// so that AtEnd holds and later reads find nothing; the end is reported only once.
bool DemoSession::BitsRemain(int64_t bits) {
    const int64_t left = int64_t(mState.mDemoBuffer.mDataBitSize) - mState.mDemoBuffer.mReadBitPos;
    if (bits >= 0 && left >= bits) return true;
    mState.mDemoBuffer.mReadBitPos = std::max(mState.mDemoBuffer.mReadBitPos, mState.mDemoBuffer.mDataBitSize);
    if (!mState.mDemoStreamEnded) {
        mState.mDemoStreamEnded = true;
        DebugPrintf("Demo playback: the recorded stream has ended\r\n");
    }
    return false;
}

// A header read here stays waiting until a consumer sets mDemoNeedsCommand again, so repeated
// calls in one update do not read further. For example, with the last update at 10 and a delta of
// 3, the command is due at 13; at update 12 this returns false and the header is kept.
bool DemoSession::ReadCommandStart(bool required) {
    if (mState.mDemoNeedsCommand) {
        // The file keeps whole bytes: up to 7 zero bits of padding follow the last command,
        // and fewer bits than the shortest command cannot start one.
        if (!BitsRemain(DEMO_SHORTEST_COMMAND_BITS)) return false;
        // The delta accumulates onto the last update; it is not an absolute update number.
        mState.mLastDemoUpdateCnt += mState.mDemoBuffer.TakeBits(DEMO_DELTA_BITS, false);
        mState.mDemoIsShortCmd = mState.mDemoBuffer.TakeBits(1, false) == 1;
        mState.mDemoCmdNum = mState.mDemoBuffer.TakeBits(mState.mDemoIsShortCmd ? DEMO_SHORT_CODE_BITS : DEMO_LONG_CODE_BITS, false);
        mState.mDemoNeedsCommand = false;
    }
    ORVO_ASSERT(mUpdateCount == mState.mLastDemoUpdateCnt || !required, "(mUpdateCount == mLastDemoUpdateCnt) || (!required)");
    return mUpdateCount == mState.mLastDemoUpdateCnt;
}

bool DemoSession::ReplayResult(int code, const char* codeCheckText) {
    ReadCommandStart(true);
    if (mState.mDemoNeedsCommand) return false;  // no header was left to read
    // Consumes the header; the caller reads the command's payload straight from the stream.
    mState.mDemoNeedsCommand = true;
    ORVO_ASSERT(!mState.mDemoIsShortCmd, "!mDemoIsShortCmd");
    ORVO_ASSERT(mState.mDemoCmdNum == code, codeCheckText);
    return true;
}


bool DemoSession::ReplayResultFor(int code, int32_t id, int64_t payloadBits) {
    if (!ReadCommandStart(false) || mState.mDemoNeedsCommand || mState.mDemoIsShortCmd || mState.mDemoCmdNum != code ||
        !BitsRemain(32 + payloadBits)) {
        return false;
    }
    Buffer& stream = mState.mDemoBuffer;
    // Saved so that the id can be put back when it belongs to another caller.
    const int32_t readPosition = stream.mReadBitPos;
    if (stream.TakeLong() != id) {
        // The result belongs to another caller and waits for its check.
        stream.mReadBitPos = readPosition;
        return false;
    }
    mState.mDemoNeedsCommand = true;
    return true;
}

DemoResultSource DemoSession::SourceOfResult() const {
    if (!mState.mPlayingDemo) return DemoResultSource::Live;
    // A close during playback takes precedence over the stream, so no further results are read
    // from it.
    return mState.mCloseRequested ? DemoResultSource::AfterClose : DemoResultSource::Stream;
}

bool DemoSession::ReplayedBit(int code, const char* codeCheckText, bool closedAnswer, bool* result) {
    switch (SourceOfResult()) {
    case DemoResultSource::Live: return false;
    case DemoResultSource::AfterClose: *result = closedAnswer; return true;
    case DemoResultSource::Stream: *result = ReplayResultBit(code, codeCheckText); return true;
    }
    return false;
}

bool DemoSession::ReplayResultBit(int code, const char* codeCheckText) {
    // The success bit follows the header; a stream that ends before the bit answers false.
    if (!ReplayResult(code, codeCheckText) || !BitsRemain(1)) return false;
    return mState.mDemoBuffer.TakeBits(1, false) == 1;
}

void DemoSession::RecordResultBit(int code, bool success) {
    if (!mState.mRecordingDemo) return;
    WriteLongCommand(code);
    mState.mDemoBuffer.PutBits(success ? 1 : 0, 1);
}

void DemoSession::SyncBuffer(Buffer& buffer) {
    if (mState.mRecordingDemo) {
        // Recorded as a 32-bit byte count followed by the bytes, which is what playback reads back
        // below.
        WriteLongCommand(DEMO_SYNC);
        mState.mDemoBuffer.PutLong(buffer.ByteLength());
        for (int i = 0; i < buffer.ByteLength(); ++i) mState.mDemoBuffer.PutByte(buffer.mData[size_t(i)]);
        return;
    }
    // When the result is live or comes after a close, the caller's buffer is left as it is.
    if (SourceOfResult() != DemoResultSource::Stream) return;
    if (!ReplayResult(DEMO_SYNC, "mDemoCmdNum == DEMO_SYNC")) return;
    if (!BitsRemain(32)) return;
    const int32_t count = mState.mDemoBuffer.TakeLong();
    // A count beyond what the stream still holds is corrupt: playback of the stream ends.
    if (count < 0 || !BitsRemain(int64_t(count) * 8)) return;
    // Cleared only after the count was checked, so a corrupt count leaves the caller's buffer
    // intact.
    buffer.ClearAll();
    for (int32_t i = 0; i < count; ++i) buffer.PutByte(mState.mDemoBuffer.TakeByte());
}

void DemoSession::AssertStringEqual(const std::string& value) {
    if (mState.mRecordingDemo) {
        // Recording writes the string; playback reads the recorded one and asserts it equals the
        // live value.
        WriteLongCommand(DEMO_ASSERT_STRING_EQUAL);
        mState.mDemoBuffer.PutString(value);
        return;
    }
    if (SourceOfResult() != DemoResultSource::Stream) return;
    if (!ReplayResult(DEMO_ASSERT_STRING_EQUAL, "mDemoCmdNum == DEMO_ASSERT_STRING_EQUAL")) return;
    const std::string recorded = mState.mDemoBuffer.TakeString();
    ORVO_ASSERT(value == recorded, "aString == theString");
}

void DemoSession::AssertIntEqual(int value) {
    if (mState.mRecordingDemo) {
        WriteLongCommand(DEMO_ASSERT_INT_EQUAL);
        mState.mDemoBuffer.PutLong(value);
        return;
    }
    if (SourceOfResult() != DemoResultSource::Stream) return;
    if (!ReplayResult(DEMO_ASSERT_INT_EQUAL, "mDemoCmdNum == DEMO_ASSERT_INT_EQUAL")) return;
    const int recorded = mState.mDemoBuffer.TakeLong();
    ORVO_ASSERT(value == recorded, "anInt == theInt");
}

void DemoSession::TrackHandle(win32::HANDLE handle) {
    if (!mState.mRecordingDemo && !mState.mPlayingDemo) return;
    // Handles are numbered in the order they are tracked, so playback matches them only when it
    // tracks them in the same order as the recording. A handle tracked twice keeps its first
    // number, but the counter still advances.
    const bool inserted = mState.mHandleToIntMap.emplace(handle, mState.mCurHandleNum).second;
    ORVO_ASSERT(inserted, "aPair.second");
    ++mState.mCurHandleNum;
}

void DemoSession::WaitOnTrackedHandle(win32::HANDLE handle) {
    // The wait runs live in every mode; a demo only drops the handle's number afterwards.
    win32::WaitForSingleObject(handle, win32::INFINITE);
    if (!mState.mRecordingDemo && !mState.mPlayingDemo) return;
    auto found = mState.mHandleToIntMap.find(handle);
    ORVO_ASSERT(found != mState.mHandleToIntMap.end(), "anItr != mHandleToIntMap.end()");
    if (found != mState.mHandleToIntMap.end()) mState.mHandleToIntMap.erase(found);
}

bool DemoSession::WaitOnTrackedHandleTimed(win32::HANDLE handle) {
    if (!mState.mPlayingDemo) {
        // Outside playback the handle is only polled, with a zero timeout. When it is signaled, a
        // recording stores the handle's number so that playback can meet it at the same update.
        if (win32::WaitForSingleObject(handle, 0) != win32::WAIT_OBJECT_0) return false;
        if (!mState.mRecordingDemo) return true;
        auto found = mState.mHandleToIntMap.find(handle);
        ORVO_ASSERT(found != mState.mHandleToIntMap.end(), "anItr != mHandleToIntMap.end()");
        if (found == mState.mHandleToIntMap.end()) return true;
        WriteLongCommand(DEMO_HANDLE_SIGNALED);
        mState.mDemoBuffer.PutLong(found->second);
        mState.mHandleToIntMap.erase(found);
        return true;
    }
    // Playback: the live state is not looked at before the recorded signal of this handle.
    if (!ReadCommandStart(false) || mState.mDemoNeedsCommand || mState.mDemoIsShortCmd || mState.mDemoCmdNum != DEMO_HANDLE_SIGNALED) {
        return false;
    }
    auto found = mState.mHandleToIntMap.find(handle);
    ORVO_ASSERT(found != mState.mHandleToIntMap.end(), "anItr != mHandleToIntMap.end()");
    if (found == mState.mHandleToIntMap.end()) return false;
    // Saved before the id is read so that a signal for another handle can be put back.
    const int32_t readPosition = mState.mDemoBuffer.mReadBitPos;
    if (!BitsRemain(32)) return false;
    if (mState.mDemoBuffer.TakeLong() != found->second) {
        // The signal belongs to another tracked handle and stays waiting for its check.
        mState.mDemoBuffer.mReadBitPos = readPosition;
        return false;
    }
    mState.mDemoNeedsCommand = true;
    // The stream says the handle was signaled at this update, so the live handle is waited on
    // without a timeout before the caller goes on.
    win32::WaitForSingleObject(handle, win32::INFINITE);
    mState.mHandleToIntMap.erase(found);
    return true;
}

}  // namespace Orvo
