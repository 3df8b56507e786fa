// BufferTest.cpp - the bit stream, strings, text form and CRC of Buffer, and random input
// to every read operation.
#include "framework/core/Buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/DebugCapture.h"

using Orvo::Buffer;

namespace {

// Upper-case two-digit hex per byte, separated by single spaces; no bytes give an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char part[4];
    for (uint8_t b : bytes) {
        // The first byte has no leading space; `part` holds a space, two digits and the
        // terminator.
        std::snprintf(part, sizeof(part), text.empty() ? "%02X" : " %02X", b);
        text += part;
    }
    return text;
}

// The bytes and the three counters, as one comparable line.
std::string State(const Buffer& buffer) {
    // All three counters are in bits, so one written byte shows as size=8.
    return Hex(buffer.mData) + " size=" + std::to_string(buffer.mDataBitSize) +
           " r=" + std::to_string(buffer.mReadBitPos) + " w=" + std::to_string(buffer.mWriteBitPos);
}

// A new buffer starts with both positions at 0, and AssignBytes keeps them, so reading starts at
// bit 0.
Buffer FromBytes(std::vector<uint8_t> bytes) {
    Buffer buffer;
    buffer.AssignBytes(bytes);
    return buffer;
}

// Each wide character prints as at least four hex digits, so U+00E9 shows as 00E9.
std::string Wide(const std::wstring& text) {
    std::string out;
    char part[8];
    for (wchar_t c : text) {
        std::snprintf(part, sizeof(part), out.empty() ? "%04X" : " %04X", static_cast<unsigned>(c));
        out += part;
    }
    return out;
}

// Decodes the bytes as UTF-8 text; a leading byte-order mark is dropped.
std::string DecodeText(std::vector<uint8_t> bytes) { return Wide(FromBytes(std::move(bytes)).DecodeUtf8Text()); }

// Reads a UTF-8 field with the given character count from the bytes; the result names the
// characters, the read position and any assertion raised.
std::string TakeUtf8Field(int16_t count, std::vector<uint8_t> bytes) {
    // Assertions raised by the read are collected here and appended to the result rather than
    // failing the test.
    DebugCapture capture;
    Buffer buffer;
    // The count is a little-endian 16-bit prefix, so the character bytes start at bit 16. Count 1
    // with the single byte 0x7F ends at r=24.
    buffer.PutShort(count);
    buffer.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    std::string text = Wide(buffer.TakeUtf8String());
    text += " r=" + std::to_string(buffer.mReadBitPos);
    for (const std::string& assertion : capture.Assertions()) text += " assert:" + assertion;
    return text;
}

// One check: a label, a function producing a comparable string, and the string it must produce.
struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string want;
};

// Runs every case even after a failure, naming the failing case by its label.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.want) << c.what;
}

}  // namespace

// The bit stream: bit order, little-endian numbers, sign extension and bit counts.
TEST(BufferTest, BitsAndNumbers) {
    // Bits fill from the least significant end. 5 is 101 in bits 0–2, so a following 0xFF takes
    // bits 3–10: the first byte becomes FD and the second 07, 11 bits in all. PutBits only ORs
    // bits in, so 12 zero bits then a 1 gives 00 10.
    Check({
        // Bit order: least significant bit first, bytes filled from bit 0.
        {"3 bits of 5", [] { Buffer b; b.PutBits(5, 3); return State(b); }, "05 size=3 r=0 w=3"},
        {"byte after 3 bits straddles two bytes",
         [] { Buffer b; b.PutBits(5, 3); b.PutByte(0xFF); return State(b); }, "FD 07 size=11 r=0 w=11"},
        {"unaligned byte reads back",
         [] { Buffer b; b.PutBits(5, 3); b.PutByte(0xA7); int bits = b.TakeBits(3, false); int byte = b.TakeByte();
              // The 3 bits give back 5, and the next 8 bits, though unaligned, give 0xA7 = 167.
              return std::to_string(bits) + "," + std::to_string(byte); }, "5,167"},
        {"PutBits never clears bits",
         [] { Buffer b; b.PutBits(0, 12); b.PutBits(1, 1); return State(b); }, "00 10 size=13 r=0 w=13"},
        {"little-endian short and long",
         [] { Buffer b; b.PutShort(-2); b.PutLong(0x12345678); return State(b); },
         "FE FF 78 56 34 12 size=48 r=0 w=48"},
        {"short and long read back",
         [] { Buffer b; b.PutShort(-2); b.PutLong(INT32_MIN); int16_t s = b.TakeShort(); int32_t l = b.TakeLong();
              // A short and a long read back with their sign, INT32_MIN included.
              return std::to_string(s) + "," + std::to_string(l); },
         "-2,-2147483648"},
        {"bool is one byte", [] { Buffer b; b.PutBool(true); b.PutBool(false); return State(b); },
         "01 00 size=16 r=0 w=16"},
        // Sign extension from the requested width.
        {"3 bits 101 signed", [] { Buffer b; b.PutBits(5, 3); return std::to_string(b.TakeBits(3, true)); }, "-3"},
        {"3 bits 101 unsigned", [] { Buffer b; b.PutBits(5, 3); return std::to_string(b.TakeBits(3, false)); }, "5"},
        {"3 bits 011 signed stays positive",
         [] { Buffer b; b.PutBits(3, 3); return std::to_string(b.TakeBits(3, true)); }, "3"},
        {"32 signed bits", [] { Buffer b; b.PutLong(-5); return std::to_string(b.TakeBits(32, true)); }, "-5"},
        // The top bit of a 32-bit field, written and read.
        {"32 bits with the top bit set",
         [] { Buffer b; b.PutBits(int(0x80000001u), 32); const std::string written = State(b);
              // State is taken before the read so the written bytes show; read unsigned into an
              // int, 0x80000001 still prints as -2147483647.
              return written + " " + std::to_string(b.TakeBits(32, false)); },
         "01 00 00 80 size=32 r=0 w=32 -2147483647"},
        {"32 bits all set", [] { Buffer b; b.PutBits(-1, 32); return State(b); }, "FF FF FF FF size=32 r=0 w=32"},
        {"31 signed bits fill bit 31",
         [] { Buffer b; b.PutBits(0x40000000, 31); return std::to_string(b.TakeBits(31, true)); }, "-1073741824"},
        {"31 unsigned bits leave bit 31",
         [] { Buffer b; b.PutBits(0x40000000, 31); return std::to_string(b.TakeBits(31, false)); }, "1073741824"},
        // Bits needed.
        {"BitsNeeded",
         [] { std::string s; for (auto [v, sgn] : {std::pair{5, false}, {5, true}, {-1, true}, {0, false},
                                                   {0, true}, {-4, true}, {255, false}})
                  s += std::to_string(Buffer::BitsNeeded(v, sgn)) + " ";
              // The sign bit is counted when asked: 5 needs 3 bits unsigned and 4 signed, -1 needs
              // 1 and -4 needs 3 (100). Zero needs 0 bits unsigned but 1 signed, and 255 needs 8.
              return s; }, "3 4 1 0 1 3 8 "},
    });
}

// Reads past the end give zeros and do not move the read position further.
TEST(BufferTest, ReadsPastTheEnd) {
    // A whole byte that would cross the end is refused, while a long takes the bytes that are
    // there.
    Check({
        {"byte at bit 1 of a one-byte buffer",
         [] { Buffer b = FromBytes({0xFF}); b.mReadBitPos = 1; int v = b.TakeByte();
              // Bits 1 to 8 would be needed and only 0 to 7 exist, so the result is 0 and the read
              // position stays at 1.
              return std::to_string(v) + " r=" + std::to_string(b.mReadBitPos); }, "0 r=1"},
        {"long over two bytes",
         [] { Buffer b = FromBytes({0x01, 0x02}); int v = b.TakeLong();
              // Only 0x0201 = 513 is there, and the position stops at the end, bit 16.
              return std::to_string(v) + " r=" + std::to_string(b.mReadBitPos); }, "513 r=16"},
        {"bits stop at the end; the sign fills from the requested width",
         [] { Buffer b = FromBytes({0x81}); int v = b.TakeBits(12, true);
              // Eight bits are read (0x81); bits 8–11 stay zero and every bit from 12 up is set,
              // giving 0x81 − 4096 = −3967. The position stops at the end, so AtEnd holds but
              // IsPastEnd does not.
              return std::to_string(v) + " r=" + std::to_string(b.mReadBitPos) + " past=" +
                     std::to_string(b.IsPastEnd()) + " end=" + std::to_string(b.AtEnd()); },
         "-3967 r=8 past=0 end=1"},
    });
}

// Reads at the limits of what the buffer holds: a field followed by more data stops at
// its own end, a field read from an unaligned position counts whole bytes from there, and
// a bit size larger than the stored bytes never reads past them.
TEST(BufferTest, ReadsAtTheLimits) {
    // ByteLength rounds the bit size up to whole bytes: 0 bits give 0, 1 or 8 give 1, 9 give 2,
    // and a bit size of 17 over 3 bytes gives 3.
    Check({
        {"UTF-8 field whose bit size runs past the stored bytes",
         [] { DebugCapture capture; Buffer b; b.PutShort(5); b.PutBytes(reinterpret_cast<const uint8_t*>("ab"), 2);
              // The bit size now claims 400 bytes while only 4 are stored; the count of 5 still
              // stops after the two stored characters, at r=32.
              b.mDataBitSize = 8 * 400;
              std::string text = Wide(b.TakeUtf8String());
              text += " r=" + std::to_string(b.mReadBitPos);
              for (const std::string& assertion : capture.Assertions()) text += " assert:" + assertion;
              return text; },
         "0061 0062 r=32 assert:i == aLen"},
        {"UTF-8 field followed by more data",
         [] { Buffer b; b.PutUtf8String(L"ab"); b.PutByte('c'); std::string s = Wide(b.TakeUtf8String());
              // 16 count bits plus 2 bytes end at r=32, and the 'c' (99) read next shows the field
              // took no more than its own bytes.
              s += " r=" + std::to_string(b.mReadBitPos);
              return s + " " + std::to_string(b.TakeByte()); },
         "0061 0062 r=32 99"},
        {"string field followed by more data",
         [] { Buffer b; b.PutString("ab"); b.PutByte('c'); std::string s = b.TakeString();
              // The next byte is 'c', so the string read took exactly its length.
              const int next = b.TakeByte(); return s + " " + std::to_string(next); }, "ab 99"},
        {"buffer field at an unaligned position",
         [] { Buffer b; b.PutBits(5, 3); b.PutBuffer({1, 2, 3}); b.PutByte(9);
              // 3 bits, then the buffer field, then a byte; each is read back in turn from its
              // unaligned position.
              int bits = b.TakeBits(3, false); std::vector<uint8_t> out; b.TakeBuffer(out); const int next = b.TakeByte();
              return std::to_string(bits) + " " + Hex(out) + " " + std::to_string(next); }, "5 01 02 03 9"},
        {"buffer field at an unaligned position, exactly the bytes it needs",
         [] { Buffer b; b.PutBits(5, 3); b.PutBuffer({1, 2, 3});
              b.TakeBits(3, false); std::vector<uint8_t> out; b.TakeBuffer(out);
              // 3 bits, a 32-bit length and 3 bytes end at 3 + 32 + 24 = 59.
              return Hex(out) + " r=" + std::to_string(b.mReadBitPos); }, "01 02 03 r=59"},
        {"buffer field at an unaligned position, a byte short",
         [] { Buffer b; b.PutBits(5, 3); b.PutLong(3); b.PutByte(1); b.PutByte(2);
              b.TakeBits(3, false); std::vector<uint8_t> out{9}; b.TakeBuffer(out);
              // A written length of 3 with only 2 bytes after it: the output is emptied, not left
              // as {9}, and AtEnd reports true afterwards.
              return "[" + Hex(out) + "] end=" + std::to_string(b.AtEnd()); }, "[] end=1"},
        {"byte length of no bits", [] { return std::to_string(Buffer().ByteLength()); }, "0"},
        {"byte length of one bit", [] { Buffer b; b.PutBits(1, 1); return std::to_string(b.ByteLength()); }, "1"},
        {"byte length of a whole byte", [] { Buffer b; b.PutBits(1, 8); return std::to_string(b.ByteLength()); }, "1"},
        {"byte length of a byte and a bit",
         [] { Buffer b; b.PutBits(1, 9); return std::to_string(b.ByteLength()); }, "2"},
        {"byte length of a bit size cut inside a byte",
         [] { Buffer b = FromBytes({1, 2, 3}); b.mDataBitSize = 17; return std::to_string(b.ByteLength()); }, "3"},
        // A field wider than the result still spans all its bits, as it was written.
        {"40 bits read back as written",
         [] { Buffer b; b.PutBits(0x7654321, 40); b.PutByte(0xAB); int v = b.TakeBits(40, false);
              // 0x7654321 = 124076833 reads back whole. r=40 and the next byte 0xAB = 171 show
              // that all 40 bits were consumed.
              const int at = b.mReadBitPos; const int next = b.TakeByte();
              return std::to_string(v) + " r=" + std::to_string(at) + " " + std::to_string(next); },
         "124076833 r=40 171"},
        {"40 signed bits keep the low 32",
         [] { Buffer b; b.PutBits(-2, 40); int v = b.TakeBits(40, true); return std::to_string(v) + " r=" +
              std::to_string(b.mReadBitPos); }, "-2 r=40"},
        {"40 bits keep the low 32 when the high ones are set",
         [] { Buffer b = FromBytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}); int v = b.TakeBits(40, false);
              // The low 32 bits are all ones, so the int result is -1; the fifth byte is consumed
              // but lost.
              return std::to_string(v) + " r=" + std::to_string(b.mReadBitPos); }, "-1 r=40"},
        {"40 bits past the end of 4 bytes",
         [] { Buffer b = FromBytes({0x01, 0, 0, 0}); int v = b.TakeBits(40, false);
              // Only 4 bytes exist, so the read stops at bit 32 with the value 1.
              return std::to_string(v) + " r=" + std::to_string(b.mReadBitPos); }, "1 r=32"},
    });
}

// Length-prefixed strings, lines and byte buffers, including counts the data cannot hold.
TEST(BufferTest, Strings) {
    // A length word of 0x8000 gives an empty string. A length past the data gives a string of that
    // full length with zero bytes where data is missing.
    Check({
        {"string round trip", [] { Buffer b; b.PutString("abc"); return b.TakeString(); }, "abc"},
        {"string length 0x8000 reads as empty",
         [] { Buffer b = FromBytes({0x00, 0x80, 'a'}); return "[" + b.TakeString() + "]"; }, "[]"},
        {"string past the end reads zero bytes",
         [] { Buffer b = FromBytes({0x03, 0x00, 'a'}); std::string s = b.TakeString();
              // Length 3 over one byte: "a" followed by two zero bytes.
              return std::to_string(s.size()) + (s == std::string("a\0\0", 3) ? " ok" : " bad"); }, "3 ok"},
        {"lines drop CR and stop at LF, zero or the end",
         [] { Buffer b; b.PutLine("a\rb"); b.PutBytes(reinterpret_cast<const uint8_t*>("cd\0ef"), 5);
              // The first line drops its CR. The raw bytes then split at the zero into "cd" and
              // "ef", and a read at the end gives an empty line.
              std::string l1 = b.TakeLine(), l2 = b.TakeLine(), l3 = b.TakeLine(), l4 = b.TakeLine();
              return l1 + "|" + l2 + "|" + l3 + "|" + l4; }, "ab|cd|ef|"},
        {"buffer round trip",
         [] { Buffer b; b.PutBuffer({1, 2, 3}); std::vector<uint8_t> out{9}; b.TakeBuffer(out); return Hex(out); },
         "01 02 03"},
        {"buffer longer than the data is refused",
         [] { Buffer b; b.PutLong(1000); b.PutByte(7); std::vector<uint8_t> out{9}; b.TakeBuffer(out);
              // Length 1000 against one byte: the output is emptied and AtEnd reports true.
              return "[" + Hex(out) + "] end=" + std::to_string(b.AtEnd()); }, "[] end=1"},
        {"negative buffer length reads nothing",
         [] { Buffer b; b.PutLong(-1); b.PutByte(7); std::vector<uint8_t> out{9}; b.TakeBuffer(out);
              // A negative length reads nothing and leaves the following byte, 7, to be read next.
              return "[" + Hex(out) + "] " + std::to_string(b.TakeByte()); }, "[] 7"},
    });
}

// UTF-8 fields: aligned to a byte, count first, one to three bytes per character.
TEST(BufferTest, Utf8Fields) {
    // Refused sequences are overlongs, surrogates, U+FFFE and U+FFFF, continuation bytes as leads,
    // leads 0xFC and above, and truncated input. Each stops the read after the last good character
    // (r=16 when the first character fails) and raises `i == aLen`. Four- and five-byte leads are
    // accepted and keep the low 16 bits: U+1F600 becomes F600 and U+10000 becomes 0000. A negative
    // count reads nothing and raises no assertion.
    Check({
        {"UTF-8 field after 3 bits",
         [] { Buffer b; b.PutBits(0, 3); b.PutUtf8String(L"\u00E9\u20AC"); return State(b); },
         "00 02 00 C3 A9 E2 82 AC size=64 r=0 w=64"},
        {"UTF-8 field read from bit 3",
         [] { Buffer b; b.PutBits(0, 3); b.PutUtf8String(L"\u00E9\u20AC"); b.mReadBitPos = 3;
              // The read skips from bit 3 to byte 1, where the count was written, and ends at bit
              // 64: 8 + 16 + 5 × 8.
              std::wstring s = b.TakeUtf8String(); return Wide(s) + " r=" + std::to_string(b.mReadBitPos); },
         "00E9 20AC r=64"},
        {"UTF-8 field of one, two and three bytes",
         [] { Buffer b; b.PutUtf8String(L"A\u07FF\u0800\uFFFD"); return Wide(b.TakeUtf8String()); },
         "0041 07FF 0800 FFFD"},
        {"UTF-8 field short of its count", [] { return TakeUtf8Field(3, {'a', 'b'}); },
         "0061 0062 r=32 assert:i == aLen"},
        {"UTF-8 overlong two bytes stops", [] { return TakeUtf8Field(2, {'a', 0xC1, 0xBF}); },
         "0061 r=24 assert:i == aLen"},
        {"UTF-8 overlong three bytes stops", [] { return TakeUtf8Field(1, {0xE0, 0x80, 0x80}); },
         " r=16 assert:i == aLen"},
        {"UTF-8 surrogate stops", [] { return TakeUtf8Field(1, {0xED, 0xA0, 0x80}); }, " r=16 assert:i == aLen"},
        {"UTF-8 U+FFFE stops", [] { return TakeUtf8Field(1, {0xEF, 0xBF, 0xBE}); }, " r=16 assert:i == aLen"},
        {"UTF-8 four bytes keep the low 16 bits", [] { return TakeUtf8Field(1, {0xF0, 0x9F, 0x98, 0x80}); },
         "F600 r=48"},
        {"UTF-8 five bytes", [] { return TakeUtf8Field(1, {0xF8, 0x88, 0x80, 0x80, 0x81}); }, "0001 r=56"},
        {"UTF-8 lead 0xFE fails", [] { return TakeUtf8Field(1, {0xFE, 0x80}); }, " r=16 assert:i == aLen"},
        {"UTF-8 truncated sequence", [] { return TakeUtf8Field(1, {0xE2, 0x82}); }, " r=16 assert:i == aLen"},
        {"UTF-8 negative count reads nothing", [] { return TakeUtf8Field(-1, {'a'}); }, " r=16"},
        // Both sides of every lead-byte and value bound of the decoder.
        {"UTF-8 0x7F is one byte", [] { return TakeUtf8Field(1, {0x7F}); }, "007F r=24"},
        {"UTF-8 lead 0x80 is a continuation", [] { return TakeUtf8Field(1, {0x80, 0x80}); }, " r=16 assert:i == aLen"},
        {"UTF-8 lead 0xBF is a continuation", [] { return TakeUtf8Field(1, {0xBF, 0x80}); }, " r=16 assert:i == aLen"},
        {"UTF-8 lead 0xC2 is the first two-byte one", [] { return TakeUtf8Field(1, {0xC2, 0x80}); }, "0080 r=32"},
        {"UTF-8 lead 0xDF, last two-byte", [] { return TakeUtf8Field(1, {0xDF, 0xBF}); }, "07FF r=32"},
        {"UTF-8 U+0800, first three-byte", [] { return TakeUtf8Field(1, {0xE0, 0xA0, 0x80}); }, "0800 r=40"},
        {"UTF-8 overlong U+07FF in three bytes", [] { return TakeUtf8Field(1, {0xE0, 0x9F, 0xBF}); },
         " r=16 assert:i == aLen"},
        {"UTF-8 U+D7FF below the surrogates", [] { return TakeUtf8Field(1, {0xED, 0x9F, 0xBF}); }, "D7FF r=40"},
        {"UTF-8 U+DFFF, last surrogate", [] { return TakeUtf8Field(1, {0xED, 0xBF, 0xBF}); }, " r=16 assert:i == aLen"},
        {"UTF-8 U+E000 above the surrogates", [] { return TakeUtf8Field(1, {0xEE, 0x80, 0x80}); }, "E000 r=40"},
        {"UTF-8 U+FFFD below the non-characters", [] { return TakeUtf8Field(1, {0xEF, 0xBF, 0xBD}); }, "FFFD r=40"},
        {"UTF-8 U+FFFF", [] { return TakeUtf8Field(1, {0xEF, 0xBF, 0xBF}); }, " r=16 assert:i == aLen"},
        {"UTF-8 overlong four bytes", [] { return TakeUtf8Field(1, {0xF0, 0x8F, 0xBF, 0xBF}); }, " r=16 assert:i == aLen"},
        {"UTF-8 U+10000 keeps its low 16 bits", [] { return TakeUtf8Field(1, {0xF0, 0x90, 0x80, 0x80}); }, "0000 r=48"},
        {"UTF-8 lead 0xF7, last four-byte", [] { return TakeUtf8Field(1, {0xF7, 0xBF, 0xBF, 0xBF}); }, "FFFF r=48"},
        {"UTF-8 lead 0xFB, last five-byte", [] { return TakeUtf8Field(1, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}); },
         "FFFF r=56"},
        {"UTF-8 lead 0xFC fails", [] { return TakeUtf8Field(1, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}); },
         " r=16 assert:i == aLen"},
        {"UTF-8 written at each length bound",
         [] { Buffer b; b.PutUtf8String(std::wstring{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}); return State(b); },
         "05 00 7F C2 80 DF BF E0 A0 80 EF BF BF size=104 r=0 w=104"},
        {"whole text drops a leading BOM", [] { return DecodeText({0xEF, 0xBB, 0xBF, 0x41}); }, "0041"},
        {"whole text keeps a later BOM", [] { return DecodeText({0x41, 0xEF, 0xBB, 0xBF}); }, "0041 FEFF"},
        {"whole text stops at an overlong pair", [] { return DecodeText({0x41, 0xC0, 0x80, 0x42}); }, "0041"},
        {"whole text starts at byte 0 whatever the read position",
         [] { Buffer b = FromBytes({0x41, 0x42}); b.mReadBitPos = 8; return Wide(b.DecodeUtf8Text()); },
         "0041 0042"},
    });
}

// The text form: eight count digits, then six bits per character.
TEST(BufferTest, TextForm) {
    // Eight hex count digits in either case give the bit size (0000001a is 26 bits), then six bits
    // per character. Text under 4 characters, or count digits cut short, empties the buffer. A
    // count of 0x80000000 writes nothing, and a count past the characters given stops at the bits
    // they hold (one character, 6 bits). In "0000000C+*" the 12 bits C0 0F are six zero bits, then
    // six ones.
    Check({
        {"text form of an empty buffer", [] { return Buffer().ToWebString(); }, "00000000"},
        {"text form of one byte 0xFF", [] { Buffer b; b.PutByte(0xFF); return b.ToWebString(); }, "00000008z1"},
        {"text form keeps the read position",
         [] { Buffer b; b.PutByte(0xFF); b.TakeBits(3, false); b.ToWebString();
              // Producing the text form leaves the read position where the earlier 3-bit read put
              // it.
              return std::to_string(b.mReadBitPos); }, "3"},
        {"text form parsed", [] { Buffer b; b.FromWebString("00000008z1"); return State(b); },
         "FF size=8 r=0 w=8"},
        {"lower-case count digits",
         [] { Buffer a, b; a.FromWebString("0000001aABCDE"); b.FromWebString("0000001AABCDE");
              // Lower- and upper-case count digits parse to the same state.
              return State(a) + (State(a) == State(b) ? " same" : " differ"); }, "4C E3 3C 00 size=26 r=0 w=26 same"},
        {"'+' reads as '.' and unknown characters as all ones",
         [] { Buffer b; b.FromWebString("0000000C+*"); return State(b); }, "C0 0F size=12 r=0 w=12"},
        {"text shorter than 4 characters", [] { Buffer b; b.PutByte(1); b.FromWebString("000"); return State(b); },
         " size=0 r=0 w=0"},
        {"text shorter than its count", [] { Buffer b; b.FromWebString("00000FFFz"); return State(b); },
         "3F size=6 r=0 w=6"},
        {"count digits cut short", [] { Buffer b; b.FromWebString("0001"); return State(b); }, " size=0 r=0 w=0"},
        {"count of 0x80000000 writes nothing", [] { Buffer b; b.FromWebString("80000000zzzz"); return State(b); },
         " size=0 r=0 w=0"},
        {"text form round trip of odd widths",
         [] { Buffer a; a.PutBits(0x2AB, 11); a.PutLong(-123456); a.PutBits(1, 1); Buffer b;
              // 11 + 32 + 1 = 44 bits survive the round trip exactly, so the count records bits
              // rather than whole bytes.
              b.FromWebString(a.ToWebString()); return State(b) + (State(b) == State(a) ? " same" : " differ"); },
         "AB 02 EE F0 FF 0F size=44 r=0 w=44 same"},
    });
}

// CRC-32 of the bytes, from a seed and across calls.
TEST(BufferTest, Crc) {
    // Byte 0x01 with seed 0 gives the CRC-32 polynomial 0x04C11DB7 itself, so bits are fed most
    // significant first with no reflection. An empty buffer returns its seed unchanged (0x1234 =
    // 4660), so there is no final inversion.
    Check({
        {"CRC of the byte 0x01", [] { return std::to_string(FromBytes({0x01}).GetCrc32(0)); },
         std::to_string(0x04C11DB7u)},
        {"CRC of an empty buffer is the seed", [] { return std::to_string(Buffer().GetCrc32(0x1234)); }, "4660"},
        {"CRC of 123456789 seeded with all ones",
         [] { return std::to_string(FromBytes({'1', '2', '3', '4', '5', '6', '7', '8', '9'}).GetCrc32(0xFFFFFFFF)); },
         std::to_string(0x0376E6E7u)},
        {"CRC continues across calls",
         [] { const uint8_t data[] = {'a', 'b', 'c'};
              // Feeding 1 byte and then 2, chaining the first result in as the seed, equals
              // feeding all 3 at once; the comparison prints as 1.
              return std::to_string(Orvo::Crc32Update(Orvo::Crc32Update(7, data, 1), data + 1, 2) ==
                                    Orvo::Crc32Update(7, data, 3)); }, "1"},
    });
}

// Operations on the whole buffer and the positions they keep.
TEST(BufferTest, WholeBufferOperations) {
    // AssignBytes replaces the bytes and sets the size to 8 bits per byte but keeps r and w.
    // ClearAll zeroes all three and releases the storage. After AssignBytes(nullptr, 0), writing
    // resumes at w=3: 0xFF fills bits 3–10 (F8 07), and the next 2 bits set bit 11, making the
    // second byte 0F at size 13.
    Check({
        {"assigning bytes keeps the positions",
         [] { Buffer b; b.PutBits(1, 3); b.TakeBits(2, false); b.AssignBytes(std::vector<uint8_t>{1, 2});
              return State(b) + " bytes=" + std::to_string(b.ByteLength()); }, "01 02 size=16 r=2 w=3 bytes=2"},
        {"clear", [] { Buffer b; b.PutLong(1); b.TakeByte(); b.ClearAll();
                       return State(b) + (b.DataPointer() == nullptr ? " null" : " data"); }, " size=0 r=0 w=0 null"},
        {"write after bytes were replaced under an unaligned write position",
         [] { Buffer b; b.PutBits(1, 3); b.AssignBytes(nullptr, 0); b.PutByte(0xFF); b.PutBits(1, 2); return State(b); },
         "F8 0F size=13 r=0 w=13"},
    });
}

// Every read operation, fed random bytes and random positions, stays inside the data.
TEST(BufferTest, RandomInputStaysInsideTheData) {
    DebugCapture capture;  // short UTF-8 fields raise assertions; keep them off stderr
    // A fixed seed gives the same inputs on every run, so a failure reproduces.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        // From 0 to 39 bytes, the empty buffer included.
        std::vector<uint8_t> bytes(random() % 40);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        Buffer buffer;
        // Even rounds load raw bytes; odd rounds parse them as the text form.
        if (round % 2 == 0) {
            buffer.AssignBytes(bytes);
        } else {
            std::string text(bytes.begin(), bytes.end());
            // Every other text round starts with "0000" and decimal digits, so the count field
            // begins with digits the parser accepts.
            if (round % 4 == 1) text = "0000" + std::to_string(random() % 10000) + text;
            buffer.FromWebString(text);
            // Parsed storage never holds more than the written bits rounded up to a byte, and
            // never more than 8 bytes beyond the input's length.
            ASSERT_LE(buffer.mData.size() * 8, static_cast<size_t>(buffer.mWriteBitPos) + 7);
            ASSERT_LE(buffer.mData.size(), 8 + bytes.size());
        }
        // The start may lie up to 16 bits past the stored data, so reads that begin past the end
        // are exercised.
        buffer.mReadBitPos = static_cast<int32_t>(random() % (buffer.mData.size() * 8 + 16));
        for (int step = 0; step < 12; ++step) {
            uint8_t scratch[8];
            std::vector<uint8_t> taken;
            // Twelve random operations per round, each continuing from where the previous one left
            // the read position.
            switch (random() % 11) {
                case 0: buffer.TakeByte(); break;
                // Bit counts from -4 to 35, zero and negative widths included, each signed or
                // unsigned.
                case 1: buffer.TakeBits(static_cast<int>(random() % 40) - 4, random() % 2 == 0); break;
                case 2: buffer.TakeBool(); break;
                case 3: buffer.TakeShort(); break;
                case 4: buffer.TakeLong(); break;
                case 5: buffer.TakeString(); break;
                case 6: buffer.TakeUtf8String(); break;
                case 7: buffer.TakeLine(); break;
                // A taken buffer can never be larger than the bytes stored.
                case 8: buffer.TakeBuffer(taken); ASSERT_LE(taken.size(), buffer.mData.size()); break;
                // Between 0 and 8 bytes, which always fits the 8-byte scratch.
                case 9: buffer.TakeBytes(scratch, static_cast<int>(random() % 9)); break;
                // Case 10 runs the whole-text decode and the text form, neither of which should
                // depend on the read position.
                default: buffer.DecodeUtf8Text(); buffer.ToWebString(); break;
            }
        }
    }
}
