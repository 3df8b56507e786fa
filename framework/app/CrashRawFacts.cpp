// CrashRawFacts.cpp - the crashed process's own record of its fault, for when no report
// helper stored one. It runs in the fault handler: no allocation, no stdio, only open,
// write and close on fixed memory, with numbers formatted by hand.
#include "framework/app/CrashRawFacts.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/app/DemoCommand.h"
#include "framework/core/Buffer.h"

namespace Orvo {
namespace {

// The same file name the report helper writes; it is opened relative to the current working
// directory.
constexpr char CRASH_FILE[] = "crash.txt";
// Bound of the text FormatText builds for Write; anything past 16384 bytes is dropped by TextOut.
constexpr size_t TEXT_CAPACITY = 16384;
// The text and the demo file's path, prepared here rather than on the faulting stack.
char gText[TEXT_CAPACITY];
// Filled by NativeDemoPath and read by SaveDemo's open; PATH_MAX counts the terminating zero, so a
// name of PATH_MAX characters or more is refused.
char gDemoPath[PATH_MAX];

// Appends to fixed memory; what does not fit is cut.
class TextOut {
public:
    // The caller owns the memory; nothing is zero-terminated, and Size gives the length written.
    TextOut(char* out, size_t capacity) : mOut(out), mCapacity(capacity) {}
    TextOut& Add(const char* text) { return Add(text, std::strlen(text)); }
    TextOut& Add(const char* text, size_t length) {
        // Copying stops at capacity, so once the memory is full every later call adds nothing and
        // the text is cut mid-word rather than overrunning.
        for (size_t i = 0; i < length && mSize < mCapacity; ++i) mOut[mSize++] = text[i];
        return *this;
    }
    TextOut& Hex(uint64_t value, int digits) {
        char text[16];
        if (digits > 16) digits = 16;
        // Fills from the rightmost digit, shifting one nibble per digit, so only the low digits*4
        // bits appear: Hex(0x1234, 2) gives "34" and Hex(0x1F, 4) gives "001F".
        for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
        return Add(text, size_t(digits));
    }
    // Hexadecimal without leading zeros.
    TextOut& Hex(uint64_t value) {
        // Counts nibbles up to the highest nonzero one: 0 gives "0", and 0x1A3 gives the three
        // digits "1A3".
        int digits = 1;
        while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
        return Hex(value, digits);
    }
    TextOut& Decimal(int64_t value) {
        char text[24];
        int at = int(sizeof(text));
        const bool negative = value < 0;
        // Negating in unsigned arithmetic keeps INT64_MIN representable: its magnitude
        // 9223372036854775808 fits in uint64_t though not in int64_t, and 24 bytes hold its 19
        // digits plus the sign.
        uint64_t left = negative ? 0 - uint64_t(value) : uint64_t(value);
        do {
            // Digits are built backwards from the end of the buffer; the do-while makes 0 print as
            // "0".
            text[--at] = char('0' + left % 10);
            left /= 10;
        } while (left != 0);
        if (negative) text[--at] = '-';
        return Add(text + at, sizeof(text) - size_t(at));
    }
    size_t Size() const { return mSize; }

private:
    char* mOut;
    size_t mCapacity;
    size_t mSize = 0;
};

// Loops over partial writes and retries when a signal interrupts the call, but returns without a
// word on any other error or a zero-byte write, since nothing in the fault handler could report
// it.
void WriteAll(int fd, const void* data, size_t size) {
    const char* cursor = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, cursor, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        cursor += written;
        size -= size_t(written);
    }
}

// Writes a file through a small buffer, and a stream of bits after whole bytes.
class FileOut {
public:
    explicit FileOut(int fd) : mFd(fd) {}
    // Because the destructor flushes, SaveDemo closes the descriptor only after the FileOut's
    // scope has ended.
    ~FileOut() { Flush(); }
    FileOut(const FileOut&) = delete;
    FileOut& operator=(const FileOut&) = delete;

    void Bytes(const void* data, size_t size) {
        // The buffered bytes go out first, so the file keeps the order of the calls.
        Flush();
        WriteAll(mFd, data, size);
    }
    void Byte(uint8_t value) {
        if (mUsed == sizeof(mBuffer)) Flush();
        mBuffer[mUsed++] = value;
    }
    // Little-endian, low byte first: 0x1234 is written as 34 12; U32 likewise writes four bytes
    // from the lowest.
    void U16(uint32_t value) {
        Byte(uint8_t(value));
        Byte(uint8_t(value >> 8));
    }
    void U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) Byte(uint8_t(value >> shift));
    }
    // Bits go in least significant first, as the demo stream takes them.
    void StartBits(uint8_t partial, int bitCount) {
        // Resumes a byte the stream left half-filled: partial holds its low bitCount bits, and
        // further Bits fill it from bit bitCount upward.
        mBits = partial;
        mBitCount = bitCount;
    }
    void Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            // Bit i of value goes to position mBitCount of the current byte; the OR relies on the
            // bits above mBitCount being zero, which the masked partial of StartBits and the reset
            // in EndBits keep.
            if ((value >> i) & 1) mBits = uint8_t(mBits | (1u << mBitCount));
            if (++mBitCount == 8) EndBits();
        }
    }
    void EndBits() {
        // A last partial byte is written with its unused high bits zero; nothing is written when
        // the bits ended on a byte boundary.
        if (mBitCount > 0) Byte(mBits);
        mBits = 0;
        mBitCount = 0;
    }

private:
    void Flush() {
        if (mUsed > 0) WriteAll(mFd, mBuffer, mUsed);
        mUsed = 0;
    }

    int mFd;
    uint8_t mBuffer[4096];
    size_t mUsed = 0;
    uint8_t mBits = 0;
    int mBitCount = 0;
};

// The demo file's name as a path of this system: "\" becomes "/" and a drive goes.
bool NativeDemoPath(const std::string& name) {
    // Only a letter followed by a colon counts as a drive: "C:\demos\a.dmo" becomes
    // "/demos/a.dmo", and "demos\a.dmo" becomes "demos/a.dmo".
    size_t from = 0;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        from = 2;
    }
    const size_t length = name.size() - from;
    // Refuses an empty result, such as the name "C:" alone, and one that would leave no room for
    // the terminator.
    if (length == 0 || length >= sizeof(gDemoPath)) return false;
    for (size_t i = 0; i < length; ++i) gDemoPath[i] = name[from + i] == '\\' ? '/' : name[from + i];
    gDemoPath[length] = '\0';
    return true;
}

// The markers' block: a count, then per marker its name (16-bit length) and update.
void WriteMarkers(FileOut& file, const std::list<std::pair<std::string, int>>* markers, uint32_t count) {
    // Counts the 4 bytes of the marker count plus 2 + name + 4 per marker, written ahead of the
    // block: markers "ab" and "cde" give 4 + 8 + 9 = 21.
    uint32_t blockBytes = 4;
    uint32_t left = count;
    if (markers != nullptr) {
        // At most count markers are taken, fewer if the list is shorter; count - left is then how
        // many were taken, and that is the count written.
        for (auto it = markers->begin(); it != markers->end() && left > 0; ++it, --left) {
            blockBytes += uint32_t(2 + it->first.size() + 4);
        }
    }
    file.U32(blockBytes);
    file.U32(count - left);
    left = count;
    // Without a list the block is just its length 4 and a count of 0.
    if (markers == nullptr) return;
    for (auto it = markers->begin(); it != markers->end() && left > 0; ++it, --left) {
        file.U16(uint32_t(it->first.size()));
        file.Bytes(it->first.data(), it->first.size());
        file.U32(uint32_t(it->second));
    }
}

// The stream up to its write position, then a padding command that carries the update
// count up to the crash (in steps of at most 15 updates).
void WriteStream(FileOut& file, const CrashFactsHeader& header, const Buffer& demo) {
    // The end is the least of the write position, the recorded data size and the buffer's own
    // bits, and never negative, so the read of a partial last byte below stays inside the buffer.
    int64_t endBits = header.mDemoWriteBitPos;
    if (header.mDemoDataBitSize < endBits) endBits = header.mDemoDataBitSize;
    if (int64_t(demo.mData.size()) * 8 < endBits) endBits = int64_t(demo.mData.size()) * 8;
    if (endBits < 0) endBits = 0;
    const size_t wholeBytes = size_t(endBits / 8);
    file.Bytes(demo.mData.data(), wholeBytes);
    const int partialBits = int(endBits % 8);
    // With endBits 19, two whole bytes are copied and the low 3 bits of the third byte (mask 0x07)
    // start the bit stream; bits past the write position are cleared.
    file.StartBits(partialBits > 0 ? uint8_t(demo.mData[wholeBytes] & ((1u << partialBits) - 1)) : 0, partialBits);
    int64_t last = header.mLastDemoUpdateCount;
    const int64_t updates = header.mUpdateCount;
    // Each padding command carries a delta of at most 15 updates: a gap of 40 since the last
    // recorded update writes 15, 15 and then 10, and the final command is written even when the
    // gap is 0.
    while (updates - last > 15) {
        file.Bits(15, DEMO_DELTA_BITS);
        last += 15;
        file.Bits(0, 1);
        file.Bits(DEMO_PADDING, DEMO_LONG_CODE_BITS);
    }
    file.Bits(uint32_t(updates - last), DEMO_DELTA_BITS);
    file.Bits(0, 1);
    file.Bits(DEMO_PADDING, DEMO_LONG_CODE_BITS);
    // Writes the last partial byte into the buffer; the buffered bytes reach the file when FileOut
    // is destroyed.
    file.EndBits();
}

}  // namespace

// Lines end in CRLF; the returned length never exceeds capacity. The product lines need mHasApp
// and a product name, and the version line also needs its own pointer.
size_t CrashRawFacts::FormatText(const CrashFactsHeader& header, const CrashSources& sources, const char* helperPath,
                                 char* out, size_t capacity) {
    TextOut text(out, capacity);
    text.Add("Crash: signal ").Decimal(header.mSignal).Add(" (code ").Decimal(header.mSignalCode);
    text.Add("), exception code 0x").Hex(header.mExceptionCode, 8).Add(", at address ");
    text.Hex(header.mInstruction, 16).Add(" in thread ").Hex(header.mThreadId).Add("\r\n");
    if (header.mHasApp != 0 && sources.mProductName != nullptr) {
        text.Add("Product: ").Add(sources.mProductName->data(), sources.mProductName->size()).Add("\r\n");
        if (sources.mProductVersion != nullptr) {
            text.Add("Version: ").Add(sources.mProductVersion->data(), sources.mProductVersion->size()).Add("\r\n");
        }
    }
    text.Add("\r\nStack (program counter, stack address):\r\n");
    // Frames beyond CRASH_MAX_FRAMES are not printed even when mFrameCount claims more, which
    // keeps the reads inside the header's arrays.
    for (uint32_t i = 0; i < header.mFrameCount && i < uint32_t(CRASH_MAX_FRAMES); ++i) {
        text.Hex(header.mFrames[i], 16).Add("  ").Hex(header.mFrameStacks[i], 16).Add("\r\n");
    }
    text.Add("\r\n");
    // A null and an empty helperPath both mean that no helper was found.
    if (helperPath == nullptr || helperPath[0] == '\0') {
        text.Add("No crash report helper lies beside the program");
    } else {
        text.Add("The crash report helper ").Add(helperPath).Add(" stored no report");
    }
    text.Add(": these are the raw facts of the crash.\r\n");
    return text.Size();
}

bool CrashRawFacts::SaveDemo(const CrashFactsHeader& header, const CrashSources& sources) {
    // Nothing is written unless a demo was being recorded and both its buffer and its file name
    // are known.
    if (header.mRecordingDemo == 0 || sources.mDemoBuffer == nullptr || sources.mDemoFileName == nullptr) return false;
    if (!NativeDemoPath(*sources.mDemoFileName)) return false;
    // O_TRUNC replaces an earlier file of that name; O_CLOEXEC keeps the descriptor out of any
    // program executed afterwards.
    const int fd = open(gDemoPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    {
        FileOut file(fd);
        // Field order: id, version, seed, product version with a 16-bit length (length 0 without
        // an application), markers block, update count, then the stream.
        file.U32(DEMO_FILE_ID);
        file.U32(DEMO_FILE_VERSION);
        file.U32(header.mRandSeed);
        const std::string* version = header.mHasApp != 0 ? sources.mProductVersion : nullptr;
        file.U16(version != nullptr ? uint32_t(version->size()) : 0);
        if (version != nullptr) file.Bytes(version->data(), version->size());
        WriteMarkers(file, sources.mDemoMarkers, header.mMarkerCount);
        file.U32(uint32_t(header.mUpdateCount));
        WriteStream(file, header, *sources.mDemoBuffer);
    }
    close(fd);
    return true;
}

void CrashRawFacts::Write(const CrashFactsHeader& header, const CrashSources& sources, const char* helperPath) {
    // Stderr gets the text first, then "crash.txt", then the demo; a file that cannot be opened
    // skips only that step, and the result of SaveDemo is not used.
    const size_t size = FormatText(header, sources, helperPath, gText, sizeof(gText));
    WriteAll(STDERR_FILENO, gText, size);
    const int fd = open(CRASH_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
        WriteAll(fd, gText, size);
        close(fd);
    }
    SaveDemo(header, sources);
}

}  // namespace Orvo
