// ImageLibGif.cpp - the GIF reader: the first image of a GIF87a/89a file through a
// decoder of our own (LZW, least-significant bit first, with interlaced row order).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"

namespace Orvo::ImageLib {

namespace {

constexpr int GIF_MAX_CODES = 4096;
constexpr int GIF_MAX_CODE_SIZE = 12;
// A minimum code size above 11 leaves no room in the tables for the clear and end codes.
constexpr int GIF_MAX_DATA_SIZE = 11;
constexpr uint8_t GIF_EXTENSION = 0x21;
constexpr uint8_t GIF_IMAGE_SEPARATOR = 0x2C;
constexpr uint8_t GIF_TRAILER = 0x3B;
constexpr uint8_t GIF_GRAPHIC_CONTROL = 0xF9;

bool ReadBytes(PakFileHandle* file, void* buffer, int count) {
    return PakFRead(buffer, 1, count, file) == count;
}

bool ReadByte(PakFileHandle* file, uint8_t& value) { return ReadBytes(file, &value, 1); }

bool ReadU16(PakFileHandle* file, int& value) {
    uint8_t bytes[2];
    if (!ReadBytes(file, bytes, 2)) return false;
    value = bytes[0] | bytes[1] << 8;
    return true;
}

int ColorCount(uint8_t flags) { return 1 << ((flags & 7) + 1); }

// Reads a colour table into the palette; entries past the table stay zero.
bool ReadColorTable(PakFileHandle* file, int count, uint32_t* palette) {
    uint8_t rgb[256 * 3];
    if (!ReadBytes(file, rgb, count * 3)) return false;
    for (int i = 0; i < count; ++i) {
        palette[i] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    }
    return true;
}

// Reads extension blocks up to the first image separator, noting the transparent
// index of graphic control extensions. False at the trailer or the end of the data.
bool SkipToImage(PakFileHandle* file, int& transparentIndex) {
    uint8_t block[256] = {};
    for (;;) {
        uint8_t introducer = 0;
        if (!ReadByte(file, introducer) || introducer == GIF_TRAILER) return false;
        if (introducer == GIF_IMAGE_SEPARATOR) return true;
        if (introducer != GIF_EXTENSION) continue;
        uint8_t label = 0;
        if (!ReadByte(file, label)) return false;
        int lastCount = 0;
        for (int count; (count = ReadGifDataBlock(file, block)) > 0;) {
            if (label == GIF_GRAPHIC_CONTROL) lastCount = count;
        }
        if (label == GIF_GRAPHIC_CONTROL && lastCount >= 4 && (block[0] & 1) != 0) transparentIndex = block[3];
    }
}

// The LZW decoder's state for one image.
struct GifDecoder {
    PakFileHandle* mFile;
    uint16_t mPrefix[GIF_MAX_CODES] = {};
    uint8_t mSuffix[GIF_MAX_CODES] = {};
    uint8_t mStack[GIF_MAX_CODES + 1] = {};
    int mStackSize = 0;
    uint8_t mBlock[256] = {};
    int mBlockLeft = 0;
    int mBlockPos = 0;
    uint32_t mAccumulator = 0;
    int mBits = 0;
    int mDataSize = 0;
    int mClearCode = 0;
    int mEndCode = 0;
    int mNextCode = 0;
    int mCodeSize = 0;
    int mCodeMask = 0;
    int mPrevCode = -1;
    uint8_t mFirstByte = 0;

    void Reset() {
        mCodeSize = mDataSize + 1;
        mCodeMask = (1 << mCodeSize) - 1;
        mNextCode = mClearCode + 2;
        mPrevCode = -1;
    }

    bool Push(uint8_t value) {
        if (mStackSize > GIF_MAX_CODES) return false;
        mStack[mStackSize++] = value;
        return true;
    }

    // The next code from the stream, or -1 when the sub-blocks run out.
    int NextCode() {
        while (mBits < mCodeSize) {
            if (mBlockLeft == 0) {
                mBlockLeft = ReadGifDataBlock(mFile, mBlock);
                mBlockPos = 0;
                if (mBlockLeft < 1) return -1;
            }
            mAccumulator |= uint32_t(mBlock[mBlockPos++]) << mBits;
            --mBlockLeft;
            mBits += 8;
        }
        const int code = int(mAccumulator & uint32_t(mCodeMask));
        mAccumulator >>= mCodeSize;
        mBits -= mCodeSize;
        return code;
    }

    // Puts the pixels of the next string on the stack; false when decoding stops.
    bool MakePixels() {
        int code = NextCode();
        while (code == mClearCode) {
            Reset();
            code = NextCode();
        }
        if (code < 0 || code > mNextCode || code == mEndCode) return false;
        if (mPrevCode < 0) {
            mPrevCode = code;
            mFirstByte = uint8_t(code);
            return Push(mSuffix[code]);
        }
        const int incoming = code;
        if (code == mNextCode) {
            if (!Push(mFirstByte)) return false;
            code = mPrevCode;
        }
        while (code >= mClearCode) {
            if (!Push(mSuffix[code])) return false;
            code = mPrefix[code];
        }
        mFirstByte = mSuffix[code];
        if (!Push(mFirstByte)) return false;
        AddEntry();
        mPrevCode = incoming;
        return true;
    }

    // Adds the previous string plus the first byte to the table. An encoder may defer
    // its clear code once the table is full: codes then go on at 12 bits and add
    // nothing until the next clear code.
    void AddEntry() {
        if (mNextCode >= GIF_MAX_CODES) return;
        mPrefix[mNextCode] = uint16_t(mPrevCode);
        mSuffix[mNextCode] = mFirstByte;
        ++mNextCode;
        if ((mNextCode & mCodeMask) == 0 && mNextCode < GIF_MAX_CODES && mCodeSize < GIF_MAX_CODE_SIZE) {
            ++mCodeSize;
            mCodeMask += mNextCode;
        }
    }
};

// The row after this one: top to bottom, or the four interlace passes.
int NextRow(int row, int height, bool interlaced, int& pass) {
    if (!interlaced) return row + 1;
    static constexpr int STEP[4] = {8, 8, 4, 2};
    static constexpr int START[4] = {0, 4, 2, 1};
    row += STEP[pass];
    while (row >= height && pass < 3) {
        ++pass;
        row = START[pass];
    }
    return row;
}

// Decodes the image data into bits; rows the stream doesn't reach stay zero.
void DecodeImage(GifDecoder& decoder, uint32_t* bits, int width, int height, bool interlaced,
                 const uint32_t* palette, int transparentIndex) {
    decoder.mClearCode = 1 << decoder.mDataSize;
    decoder.mEndCode = decoder.mClearCode + 1;
    decoder.Reset();
    for (int code = 0; code < decoder.mClearCode; ++code) {
        decoder.mPrefix[code] = 0;
        decoder.mSuffix[code] = uint8_t(code);
    }
    int row = 0;
    int pass = 0;
    for (int rowsDone = 0; rowsDone < height && row < height; ++rowsDone) {
        uint32_t* out = bits + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x) {
            if (decoder.mStackSize == 0 && !decoder.MakePixels()) return;
            const uint8_t index = decoder.mStack[--decoder.mStackSize];
            out[x] = index == transparentIndex ? 0 : palette[index];
        }
        row = NextRow(row, height, interlaced, pass);
    }
}

Image* ReadGifFile(PakFileHandle* file) {
    uint8_t header[6];
    if (!ReadBytes(file, header, 6)) return nullptr;
    if (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0) return nullptr;

    int screenWidth = 0, screenHeight = 0;
    uint8_t screen[3];
    if (!ReadU16(file, screenWidth) || !ReadU16(file, screenHeight) || !ReadBytes(file, screen, 3)) return nullptr;
    // Indexes past the colour table (or without one) read zero entries.
    uint32_t globalPalette[256] = {};
    if ((screen[0] & 0x80) != 0 && !ReadColorTable(file, ColorCount(screen[0]), globalPalette)) return nullptr;

    int transparentIndex = -1;
    if (!SkipToImage(file, transparentIndex)) return nullptr;

    int left = 0, top = 0, width = 0, height = 0;
    uint8_t flags = 0;
    if (!ReadU16(file, left) || !ReadU16(file, top) || !ReadU16(file, width) || !ReadU16(file, height) ||
        !ReadByte(file, flags)) {
        return nullptr;
    }
    if (width == 0 || height == 0) return nullptr;
    uint32_t localPalette[256] = {};
    const bool hasLocalTable = (flags & 0x80) != 0;
    if (hasLocalTable && !ReadColorTable(file, ColorCount(flags), localPalette)) return nullptr;
    const uint32_t* palette = hasLocalTable ? localPalette : globalPalette;
    const bool interlaced = (flags & 0x40) != 0;

    auto decoder = std::unique_ptr<GifDecoder>(new (std::nothrow) GifDecoder{file});
    uint8_t dataSize = 0;
    if (decoder == nullptr || !ReadByte(file, dataSize) || dataSize < 1 || dataSize > GIF_MAX_DATA_SIZE) {
        return nullptr;
    }
    decoder->mDataSize = dataSize;
    uint32_t* bits = AllocImageBits(width, height);
    if (bits == nullptr) return nullptr;
    DecodeImage(*decoder, bits, width, height, interlaced, palette, transparentIndex);
    return new Image(width, height, bits);
}

}  // namespace

int ReadGifDataBlock(PakFileHandle* file, uint8_t* buffer) {
    uint8_t count = 0;
    if (!ReadByte(file, count) || count == 0) return 0;
    // A sub-block cut short by the end of the file holds the bytes that are there.
    return std::max(PakFRead(buffer, 1, count, file), 0);
}

Image* ReadGifImage(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;
    Image* image = ReadGifFile(file);
    PakFClose(file);
    return image;
}

}  // namespace Orvo::ImageLib
