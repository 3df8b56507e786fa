// WindowDump.h - reads a screen grab in the X window dump format (xwd), for tests that
// check what a program showed in a real window.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// A screen grab in the X window dump format: a big-endian header of 25 words, the window
// name, the colour map, then rows of little- or big-endian pixels.
class WindowDump {
public:
    bool Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        mData.assign(std::istreambuf_iterator<char>(in), {});
        if (mData.size() < 100) return Fail("shorter than its header");
        uint32_t header[25];
        for (int i = 0; i < 25; ++i) header[i] = Word(size_t(i) * 4);
        const uint32_t headerSize = header[0], format = header[2], bitsPerPixel = header[11];
        mWidth = header[4];
        mHeight = header[5];
        mLittleEndian = header[7] == 0;
        mBytesPerLine = header[12];
        mRedMask = header[14];
        mGreenMask = header[15];
        mBlueMask = header[16];
        if (format != 2) return Fail("not a full-colour pixmap");
        if (bitsPerPixel != 24 && bitsPerPixel != 32) return Fail("unexpected pixel size");
        mBytesPerPixel = bitsPerPixel / 8;
        mPixelsAt = uint64_t(headerSize) + uint64_t(header[19]) * 12;
        if (uint64_t(mBytesPerLine) < uint64_t(mWidth) * mBytesPerPixel) return Fail("rows too short");
        if (mPixelsAt + uint64_t(mBytesPerLine) * mHeight > mData.size()) return Fail("pixels run past the end");
        return true;
    }

    // 0xRRGGBB of the screen pixel; 0xFF000000 outside the screen.
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || uint32_t(x) >= mWidth || uint32_t(y) >= mHeight) return 0xFF000000u;
        const size_t at = size_t(mPixelsAt) + size_t(y) * mBytesPerLine + size_t(x) * mBytesPerPixel;
        uint32_t value = 0;
        for (uint32_t i = 0; i < mBytesPerPixel; ++i) {
            const uint32_t byte = mData[at + i];
            value |= mLittleEndian ? byte << (8 * i) : byte << (8 * (mBytesPerPixel - 1 - i));
        }
        return Channel(value, mRedMask) << 16 | Channel(value, mGreenMask) << 8 | Channel(value, mBlueMask);
    }

    const std::string& Error() const { return mError; }

private:
    uint32_t Word(size_t at) const {
        return uint32_t(mData[at]) << 24 | uint32_t(mData[at + 1]) << 16 | uint32_t(mData[at + 2]) << 8 | mData[at + 3];
    }
    static uint32_t Channel(uint32_t value, uint32_t mask) {
        if (mask == 0) return 0;
        while ((mask & 1) == 0) {
            mask >>= 1;
            value >>= 1;
        }
        return value & mask & 0xFF;
    }
    bool Fail(const char* why) {
        mError = why;
        return false;
    }

    std::vector<uint8_t> mData;
    uint32_t mWidth = 0, mHeight = 0, mBytesPerLine = 0, mBytesPerPixel = 0;
    uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0;
    uint64_t mPixelsAt = 0;
    bool mLittleEndian = true;
    std::string mError;
};

}  // namespace testsupport
