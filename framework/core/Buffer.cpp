// Buffer.cpp - bit-addressed byte store: stream writes and reads, UTF-8 strings,
// the printable text form and the CRC-32 of its bytes.
#include "framework/core/Buffer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// Each of the 64 characters stands for one 6-bit group value, by its position; ToWebString picks a
// character with the group's value masked to 0..63.
constexpr char WEB_ALPHABET[] = ".-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The text form opens with the bit count written as this many upper-case hex digits, which
// FromWebString reads back.
constexpr int WEB_COUNT_DIGITS = 8;
// Each alphabet character carries this many bits, so 13 bits take ceil(13 / 6) = 3 characters.
constexpr int WEB_GROUP_BITS = 6;
constexpr uint32_t CRC_POLYNOMIAL = 0x04C11DB7;

// Alphabet index of every byte of a text form: '+' reads as '.', anything unknown as -1.
constexpr std::array<int, 256> MakeWebDecodeTable() {
    std::array<int, 256> table{};
    for (int& entry : table) entry = -1;
    // Inverse of the alphabet: a character maps back to its position, so decoding undoes
    // ToWebString one group at a time.
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(WEB_ALPHABET[i])] = i;
    table['+'] = 0;
    return table;
}
// Built at compile time, so lookups need no setup at run time.
constexpr std::array<int, 256> WEB_DECODE_TABLE = MakeWebDecodeTable();

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // The byte starts in the top 8 bits, because the CRC runs most significant bit first.
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            bool topBitOut = (value & 0x80000000u) != 0;
            value <<= 1;
            // One step of polynomial division: when a 1 shifts out of the top, the polynomial is
            // subtracted (XOR). After 8 steps the entry is the remainder for that byte, so
            // Crc32Update handles each input byte with one lookup.
            if (topBitOut) value ^= CRC_POLYNOMIAL;
        }
        table[i] = value;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = MakeCrcTable();

// A character that is not a hex digit counts 0 here; FromWebString relies on this to read a short
// or damaged count as zeros.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Decodes one UTF-8 character from bytes[0..available). Returns the bytes used, 0 when the
// sequence is invalid or incomplete (out is then unchanged).
int DecodeUtf8Char(const uint8_t* bytes, int available, wchar_t& out) {
    if (available <= 0) return 0;
    uint8_t lead = bytes[0];
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    // 0x80..0xBF are the continuation bytes 10xxxxxx.
    if ((lead & 0xC0) != 0xC0) return 0;  // a continuation byte cannot start a character

    static constexpr uint8_t LEAD_MASKS[] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    int length = 0;
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t mask = LEAD_MASKS[i];
        // Finds the count of leading 1 bits: with mask 0xE0 the test is lead & 0xE0 == 0xC0
        // (110xxxxx, length 2). For lead 0xE2 the mask 0xF0 matches, giving length 3 and payload
        // 0x02. 0xFC..0xFF match no mask, leave length 0 and are rejected.
        if ((lead & mask) == ((mask << 1) & mask)) {
            length = i + 1;
            value = lead & static_cast<uint8_t>(~mask);
            break;
        }
    }
    if (length < 2 || length > available) return 0;
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds 6 bits: 0xE2 0x82 0xAC builds 0x02 → 0x82 → 0x20AC.
        value = (value << 6) | (bytes[i] & 0x3F);
    }

    uint8_t second = bytes[1];
    // Rejects a value encoded in more bytes than it needs. Example: 0xC0 or 0xC1 as a 2-byte lead
    // can only carry a value below 0x80.
    bool overlong = (length == 2 && (lead & 0x3E) == 0) ||
                    (length == 3 && (lead & 0x1F) == 0 && (second & 0x20) == 0) ||
                    (length == 4 && (lead & 0x0F) == 0 && (second & 0x30) == 0) ||
                    (length == 5 && (lead & 0x07) == 0 && (second & 0x38) == 0);
    if (overlong) return 0;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return 0;

    // Only the low 16 bits are kept, the same range PutUtf8String writes.
    out = static_cast<wchar_t>(value & 0xFFFF);
    return length;
}

// Reads count bits from data starting at bitPos, least significant first, stopping at the
// end of the bytes. bitPos advances over every bit read, as the writer wrote them all; the
// result keeps the first 32.
uint32_t ReadBits(const std::vector<uint8_t>& data, int32_t& bitPos, int count, bool& lastBit) {
    uint32_t result = 0;
    lastBit = false;
    for (int i = 0; i < count; ++i) {
        // Stops at a negative position or at the end of the stored bytes, so a short buffer yields
        // zero for the bits it lacks.
        if (bitPos < 0 || static_cast<size_t>(bitPos / 8) >= data.size()) break;
        lastBit = ((data[bitPos / 8] >> (bitPos % 8)) & 1) != 0;
        // The i < 32 test keeps the shift inside a 32-bit word when count is above 32.
        if (lastBit && i < 32) result |= 1u << i;
        ++bitPos;
    }
    return result;
}

}  // namespace

// ---- writing

uint8_t& Buffer::LastByteForWrite() {
    // Under ordinary use the last byte is the one that holds the write position; a buffer
    // whose bytes were replaced under an unaligned write position still gets a byte to use.
    if (mData.empty()) mData.push_back(0);
    return mData.back();
}

void Buffer::RaiseDataBitSize() {
    // Only ever grows. The valid bit count follows the furthest write, so reads can tell real bits
    // from padding in the last byte.
    if (mDataBitSize < mWriteBitPos) mDataBitSize = mWriteBitPos;
}

void Buffer::PutByte(uint8_t value) {
    // On an unaligned position the byte is split. Example at bit 3 with 0xFF: the current last
    // byte gets 0xF8 ORed in, a new byte 0x07 is appended, and the position moves to 11.
    int shift = mWriteBitPos % 8;
    if (shift == 0) {
        mData.push_back(value);
    } else {
        LastByteForWrite() |= static_cast<uint8_t>(value << shift);
        mData.push_back(static_cast<uint8_t>(value >> (8 - shift)));
    }
    mWriteBitPos += 8;
    RaiseDataBitSize();
}

void Buffer::PutBits(int value, int count) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < count; ++i) {
        // A new zero byte is appended whenever the position reaches a byte boundary, so the OR
        // below always has a byte to land in; bits at index 32 and above are written as 0.
        if (mWriteBitPos % 8 == 0) mData.push_back(0);
        if (i < 32 && ((bits >> i) & 1) != 0) {
            LastByteForWrite() |= static_cast<uint8_t>(1u << (mWriteBitPos % 8));
        }
        ++mWriteBitPos;
    }
    RaiseDataBitSize();
}

// A bool takes a whole byte, not one bit.
void Buffer::PutBool(bool value) { PutByte(value ? 1 : 0); }

void Buffer::PutShort(int16_t value) {
    uint16_t bits = static_cast<uint16_t>(value);
    // Low byte first (little-endian), the order TakeShort reads.
    PutByte(static_cast<uint8_t>(bits & 0xFF));
    PutByte(static_cast<uint8_t>(bits >> 8));
}

void Buffer::PutLong(int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) PutByte(static_cast<uint8_t>((bits >> shift) & 0xFF));
}

void Buffer::PutString(const std::string& text) {
    // The prefix is a 16-bit byte count, read back by TakeString.
    PutShort(static_cast<int16_t>(text.size()));
    for (char c : text) PutByte(static_cast<uint8_t>(c));
}

void Buffer::PutUtf8String(const std::wstring& text) {
    // Rounds the write position up to the next byte, e.g. 13 → 16; the skipped bits stay 0.
    // TakeUtf8String aligns the read position the same way, so both sides agree.
    if (mWriteBitPos % 8 != 0) mWriteBitPos = (mWriteBitPos + 7) / 8 * 8;
    // The prefix counts characters, not encoded bytes.
    PutShort(static_cast<int16_t>(text.size()));
    for (wchar_t wide : text) {
        // Each character is taken as 16 bits, so it needs at most three bytes.
        uint32_t c = static_cast<uint32_t>(wide) & 0xFFFF;
        if (c < 0x80) {
            PutByte(static_cast<uint8_t>(c));
        } else if (c < 0x800) {
            PutByte(static_cast<uint8_t>(0xC0 | (c >> 6)));
            PutByte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else {
            PutByte(static_cast<uint8_t>(0xE0 | (c >> 12)));
            PutByte(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            PutByte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
    }
}

void Buffer::PutLine(const std::string& text) {
    for (char c : text) PutByte(static_cast<uint8_t>(c));
    // Ends with CR LF; TakeLine drops the CR and stops at the LF.
    PutByte('\r');
    PutByte('\n');
}

void Buffer::PutBuffer(const std::vector<uint8_t>& bytes) {
    // The prefix is a 32-bit byte count, which TakeBuffer checks against the bytes left.
    PutLong(static_cast<int32_t>(bytes.size()));
    for (uint8_t b : bytes) PutByte(b);
}

void Buffer::PutBytes(const uint8_t* bytes, int count) {
    // bytes must hold count values; nothing is checked.
    for (int i = 0; i < count; ++i) PutByte(bytes[i]);
}

// ---- reading

uint8_t Buffer::TakeByte() {
    if (mReadBitPos < 0) return 0;
    size_t first = static_cast<size_t>(mReadBitPos) / 8;
    // last is the second byte an unaligned read needs (first + 1), or first itself when aligned.
    // Both must be stored, or 0 is returned without advancing.
    size_t last = (static_cast<size_t>(mReadBitPos) + 7) / 8;
    if (last >= mData.size()) return 0;
    int shift = mReadBitPos % 8;
    uint8_t result = mData[first];
    // Unaligned: the high bits of one byte and the low bits of the next are joined, undoing
    // PutByte's split.
    if (shift != 0) result = static_cast<uint8_t>((mData[first] >> shift) | (mData[first + 1] << (8 - shift)));
    mReadBitPos += 8;
    return result;
}

int Buffer::TakeBits(int count, bool signExtend) {
    bool lastBit = false;
    uint32_t result = ReadBits(mData, mReadBitPos, count, lastBit);
    // Sign extension copies the last bit read into every higher bit. Example: 4 bits 1011 give
    // 0xB, then 0xFFFFFFFB = -5.
    if (signExtend && lastBit && count > 0 && count < 32) result |= ~0u << count;
    return static_cast<int>(result);
}

bool Buffer::TakeBool() { return TakeByte() != 0; }

int16_t Buffer::TakeShort() {
    uint32_t low = TakeByte();
    uint32_t high = TakeByte();
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

int32_t Buffer::TakeLong() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(TakeByte()) << shift;
    return static_cast<int32_t>(value);
}

std::string Buffer::TakeString() {
    int length = TakeShort();
    std::string text;
    // A zero or negative length gives an empty string and reads no further bytes.
    if (length <= 0) return text;
    text.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(TakeByte()));
    return text;
}

std::wstring Buffer::TakeUtf8String() {
    // Same byte alignment as PutUtf8String.
    if (mReadBitPos % 8 != 0) mReadBitPos = (mReadBitPos + 7) / 8 * 8;
    int length = TakeShort();
    std::wstring text;
    if (mReadBitPos < 0) return text;

    // Bytes counted by the valid bit size, and never beyond the stored bytes.
    size_t start = static_cast<size_t>(mReadBitPos) / 8;
    // Example: 80 valid bits with the read position at 24 leave (80 - 24) / 8 = 7 bytes. The clamp
    // then keeps this from running past the stored bytes or below zero.
    int64_t available = (static_cast<int64_t>(mDataBitSize) - mReadBitPos) / 8;
    int64_t stored = start < mData.size() ? static_cast<int64_t>(mData.size() - start) : 0;
    available = std::clamp<int64_t>(available, 0, stored);

    const uint8_t* cursor = available > 0 ? mData.data() + start : nullptr;
    int left = static_cast<int>(available);
    int decoded = 0;
    // Stops at the character count, at the end of the bytes, or at the first invalid sequence. The
    // read position moves only over the bytes decoded.
    while (decoded < length && left > 0) {
        wchar_t c = 0;
        int used = DecodeUtf8Char(cursor, left, c);
        if (used == 0) break;
        text.push_back(c);
        cursor += used;
        left -= used;
        mReadBitPos += used * 8;
        ++decoded;
    }
    // Fires when fewer characters than the count were decoded; the partial text is still returned.
    ORVO_ASSERT(decoded >= length, "i == aLen");
    return text;
}

std::string Buffer::TakeLine() {
    std::string line;
    for (;;) {
        uint8_t c = TakeByte();
        // TakeByte yields 0 past the end of the data, so the loop also ends there.
        if (c == '\n' || c == 0) break;
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return line;
}

int Buffer::BytesLeftToTake() const {
    if (mReadBitPos < 0) return 0;
    // Counts from the next byte boundary and uses the stored bytes, not the valid bit count.
    size_t next = (static_cast<size_t>(mReadBitPos) + 7) / 8;
    return next < mData.size() ? static_cast<int>(mData.size() - next) : 0;
}

void Buffer::TakeBuffer(std::vector<uint8_t>& bytes) {
    bytes.clear();
    int32_t length = TakeLong();
    if (length <= 0) return;
    // A length that runs past the stored bytes is corrupt: nothing is taken and the read
    // position goes to the end, so what follows reads as past the end too.
    if (length > BytesLeftToTake()) {
        // Moves the position to at least the valid bit count, so AtEnd reports true.
        mReadBitPos = std::max(mReadBitPos, mDataBitSize);
        return;
    }
    bytes.resize(static_cast<size_t>(length));
    for (uint8_t& b : bytes) b = TakeByte();
}

void Buffer::TakeBytes(uint8_t* bytes, int count) {
    // bytes must hold count values.
    for (int i = 0; i < count; ++i) bytes[i] = TakeByte();
}

// ---- whole buffer

void Buffer::ClearAll() {
    mData.clear();
    mDataBitSize = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

// Only the read position is reset; the data and the write position stay as they are.
void Buffer::RewindRead() { mReadBitPos = 0; }

void Buffer::AssignBytes(const std::vector<uint8_t>& bytes) {
    // Replaces the bytes and sets the valid bit count to all of them. Neither position is touched,
    // so later writes continue from the old write position.
    mData = bytes;
    mDataBitSize = static_cast<int32_t>(mData.size() * 8);
}

void Buffer::AssignBytes(const uint8_t* bytes, int length) {
    mData.clear();
    if (length > 0) mData.assign(bytes, bytes + length);
    mDataBitSize = static_cast<int32_t>(mData.size() * 8);
}

// An empty buffer gives null rather than whatever data() returns for an empty vector.
const uint8_t* Buffer::DataPointer() const { return mData.empty() ? nullptr : mData.data(); }

// Rounds up: 13 valid bits are 2 bytes.
int Buffer::ByteLength() const { return (mDataBitSize + 7) / 8; }

int Buffer::BitLength() const { return mDataBitSize; }

bool Buffer::AtEnd() const { return mReadBitPos >= mDataBitSize; }

// Unlike AtEnd, a position exactly at the valid size is not past the end.
bool Buffer::IsPastEnd() const { return mReadBitPos > mDataBitSize; }

std::wstring Buffer::DecodeUtf8Text() const {
    // Decodes from the first byte, whatever the read position, and stops at the first invalid
    // sequence.
    int left = std::clamp(ByteLength(), 0, static_cast<int>(mData.size()));
    const uint8_t* cursor = mData.data();
    std::wstring text;
    bool first = true;
    while (left > 0) {
        wchar_t c = 0;
        int used = DecodeUtf8Char(cursor, left, c);
        if (used == 0) break;
        cursor += used;
        left -= used;
        if (!(first && c == 0xFEFF)) text.push_back(c);  // a leading byte-order mark is dropped
        first = false;
    }
    return text;
}

std::string Buffer::ToWebString() const {
    char count[16];
    // The bit count comes from the write position, not from the valid size.
    std::snprintf(count, sizeof(count), "%08X", static_cast<uint32_t>(mWriteBitPos));
    std::string text = count;
    // Example: 13 bits give "0000000D" and then three characters; bits in the last group that lie
    // beyond the stored bytes read as 0.
    int groups = mWriteBitPos > 0 ? (mWriteBitPos + WEB_GROUP_BITS - 1) / WEB_GROUP_BITS : 0;
    int32_t bitPos = 0;
    bool lastBit = false;
    for (int i = 0; i < groups; ++i) {
        uint32_t index = ReadBits(mData, bitPos, WEB_GROUP_BITS, lastBit);
        text.push_back(WEB_ALPHABET[index & 63]);
    }
    return text;
}

void Buffer::FromWebString(const std::string& text) {
    // Cleared first, so text too short to parse leaves an empty buffer.
    ClearAll();
    if (text.size() < 4) return;

    // A count digit missing from a short text counts 0, like any other non-digit.
    uint32_t count = 0;
    for (size_t i = 0; i < WEB_COUNT_DIGITS; ++i) {
        int digit = i < text.size() ? HexDigitValue(text[i]) : 0;
        count = (count << 4) | static_cast<uint32_t>(digit);
    }
    int32_t bitsLeft = static_cast<int32_t>(count);

    // The data ends with the text, whatever the count promised.
    for (size_t i = WEB_COUNT_DIGITS; bitsLeft > 0 && i < text.size(); ++i) {
        int index = WEB_DECODE_TABLE[static_cast<uint8_t>(text[i])];
        // The last group writes only the bits still owed. Example: a count of 13 writes 6, 6 and
        // then 1 bit.
        int width = std::min(bitsLeft, WEB_GROUP_BITS);
        PutBits(index, width);
        bitsLeft -= width;
    }
    // Reading starts at bit 0, while the write position stays after the decoded bits.
    RewindRead();
}

uint32_t Buffer::GetCrc32(uint32_t seed) const {
    // Covers every stored byte, including unused bits of the last byte.
    return Crc32Update(seed, mData.data(), static_cast<int>(mData.size()));
}

int Buffer::BitsNeeded(int value, bool isSigned) {
    // A negative value is measured by its complement. Examples: 5 needs 3 bits, 4 when signed; -5
    // gives ~(-5) = 4, so 3 + 1 = 4 bits (range -8..7); -1 needs 1 bit.
    uint32_t magnitude = static_cast<uint32_t>(value < 0 ? ~value : value);
    int bits = 0;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return isSigned ? bits + 1 : bits;
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, int count) {
    // The top byte of the running CRC is XORed with the input byte to pick the table entry, and
    // the rest shifts up by 8.
    for (int i = 0; i < count; ++i) crc = (crc << 8) ^ CRC_TABLE[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

}  // namespace Orvo
