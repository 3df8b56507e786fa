// OrvoAppBaseFiles.cpp - whole-file reads, writes, existence tests and deletions whose
// outcomes are recorded into a demo and handed back from it on playback.
#include <cstdio>
#include <limits>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"
#include "platform/Files.h"

namespace Orvo {
namespace {

// A buffer counts its bits in 32 bits: larger files cannot be held.
constexpr long MAX_FILE_BYTES = std::numeric_limits<int32_t>::max() / 8;

// The whole file through the pak-aware functions; false when it cannot be opened, its
// length cannot be told or it cannot be read whole.
bool ReadWholePakFile(const std::string& path, std::vector<uint8_t>& bytes) {
    PakFileHandle* file = PakFOpen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bool ok = PakFSeek(file, 0, SEEK_END) == 0;
    const long length = ok ? PakFTell(file) : -1;
    ok = length >= 0 && length <= MAX_FILE_BYTES && PakFSeek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(length));
        ok = length == 0 || PakFRead(bytes.data(), 1, int(length), file) == int(length);
    }
    PakFClose(file);
    return ok;
}

}  // namespace

bool OrvoAppBase::WriteBytesToFile(const std::string& path, const uint8_t* data, int length) {
    bool replayed = false;
    if (mDemoSession.ReplayedBit(DEMO_FILE_WRITE, "mDemoCmdNum == DEMO_FILE_WRITE", true, &replayed)) return replayed;
    bool written = false;
    if (length >= 0 && (length == 0 || data != nullptr)) {
        CreateDirectoryChain(GetDirectoryPart(path, false));
        if (FILE* file = win32::OpenFile(path.c_str(), "w+b")) {
            // A short write (a full disk) is a failure, not a success.
            written = length == 0 || std::fwrite(data, 1, size_t(length), file) == size_t(length);
            written = std::fclose(file) == 0 && written;
        }
    }
    mDemoSession.RecordResultBit(DEMO_FILE_WRITE, written);
    return written;
}

bool OrvoAppBase::WriteBufferToFile(const std::string& path, Buffer& buffer) {
    return WriteBytesToFile(path, buffer.DataPointer(), buffer.ByteLength());
}

bool OrvoAppBase::ReadFileToBuffer(const std::string& path, Buffer& buffer, bool bypassDemo) {
    const DemoResultSource source = bypassDemo ? DemoResultSource::Live : mDemoSession.SourceOfResult();
    if (source == DemoResultSource::AfterClose) return false;
    if (source == DemoResultSource::Stream) {
        if (!TakeDemoResultCommand(DEMO_FILE_READ, "mDemoCmdNum == DEMO_FILE_READ") || !DemoBitsRemain(1)) {
            return false;
        }
        if (mDemoBuffer.TakeBits(1, false) != 1 || !DemoBitsRemain(32)) return false;
        const int32_t length = mDemoBuffer.TakeLong();
        // A length beyond what the stream still holds is corrupt: playback of the stream ends.
        if (length < 0 || !DemoBitsRemain(int64_t(length) * 8)) return false;
        buffer.ClearAll();
        for (int32_t i = 0; i < length; ++i) buffer.PutByte(mDemoBuffer.TakeByte());
        return true;
    }
    std::vector<uint8_t> bytes;
    const bool read = ReadWholePakFile(path, bytes);
    const bool record = mRecordingDemo && !bypassDemo;
    if (record) {
        WriteLongDemoCommand(DEMO_FILE_READ);
        mDemoBuffer.PutBits(read ? 1 : 0, 1);
    }
    if (!read) return false;
    buffer.ClearAll();
    buffer.AssignBytes(bytes);
    if (record) {
        mDemoBuffer.PutLong(int32_t(bytes.size()));
        mDemoBuffer.PutBytes(bytes.data(), int(bytes.size()));
    }
    return true;
}

bool OrvoAppBase::FileExists(const std::string& path) {
    bool replayed = false;
    if (mDemoSession.ReplayedBit(DEMO_FILE_EXISTS, "mDemoCmdNum == DEMO_FILE_EXISTS", true, &replayed)) return replayed;
    PakFileHandle* file = PakFOpen(path.c_str(), "rb");
    mDemoSession.RecordResultBit(DEMO_FILE_EXISTS, file != nullptr);
    if (file == nullptr) return false;
    PakFClose(file);
    return true;
}

bool OrvoAppBase::EraseFile(const std::string& path) {
    if (mPlayingDemo) return true;
    return win32::DeleteFileA(path.c_str()) != win32::FALSE;
}

}  // namespace Orvo
