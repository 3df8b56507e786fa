// Buffer.h - a growable byte store addressed by bit (least significant bit first), with
// separate read and write positions, little-endian integers, strings, a text form and a CRC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    // Writing: every write appends at the write position.
    void PutByte(uint8_t value);
    void PutBits(int value, int count);
    void PutBool(bool value);
    void PutShort(int16_t value);
    void PutLong(int32_t value);
    void PutString(const std::string& text);
    void PutUtf8String(const std::wstring& text);
    void PutLine(const std::string& text);
    void PutBuffer(const std::vector<uint8_t>& bytes);
    void PutBytes(const uint8_t* bytes, int count);

    // Reading: a read past the data yields zero bits and leaves the read position alone.
    uint8_t TakeByte();
    int TakeBits(int count, bool signExtend);
    bool TakeBool();
    int16_t TakeShort();
    int32_t TakeLong();
    std::string TakeString();
    std::wstring TakeUtf8String();
    std::string TakeLine();
    void TakeBuffer(std::vector<uint8_t>& bytes);
    void TakeBytes(uint8_t* bytes, int count);

    // Whole buffer.
    void ClearAll();
    void RewindRead();
    void AssignBytes(const std::vector<uint8_t>& bytes);
    void AssignBytes(const uint8_t* bytes, int length);
    const uint8_t* DataPointer() const;
    int ByteLength() const;
    int BitLength() const;
    bool AtEnd() const;
    bool IsPastEnd() const;
    std::wstring DecodeUtf8Text() const;
    std::string ToWebString() const;
    void FromWebString(const std::string& text);
    uint32_t GetCrc32(uint32_t seed) const;
    static int BitsNeeded(int value, bool isSigned);

    std::vector<uint8_t> mData;
    int32_t mDataBitSize = 0;
    int32_t mReadBitPos = 0;
    int32_t mWriteBitPos = 0;

private:
    uint8_t& LastByteForWrite();
    void RaiseDataBitSize();
    int BytesLeftToTake() const;
};

// CRC-32 (polynomial 0x04C11DB7, most significant bit first, no reflection, no final
// inversion) of the bytes, continued from crc.
uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, int count);

}  // namespace Orvo
