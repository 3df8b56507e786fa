// XMLParser.cpp - the XML reader's sources: opening a file and sniffing its byte-order
// mark, text sources, and the character readers (single byte, UTF-8, UTF-16).
#include "framework/resources/XMLParser.h"

#include <cstdio>

#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"

namespace Orvo {

XMLParser::XMLParser() : mGetCharFunc(&XMLParser::GetUtf8Char) {}

XMLParser::~XMLParser() {
    if (mFile != nullptr) PakFClose(mFile);
}

void XMLParser::ResetState() {
    mSection.clear();
    mErrorText.clear();
    mHasFailed = false;
    mLineNum = 1;
    mFirstChar = true;
    mByteSwap = false;
}

// The mark is looked at and the file put back at its start, so no byte is lost even where
// the file layer could push back only one character.
void XMLParser::ChooseReaderFromMark() {
    PakFSeek(mFile, 0, SEEK_END);
    const long length = PakFTell(mFile);
    PakFSeek(mFile, 0, SEEK_SET);
    mGetCharFunc = &XMLParser::GetSingleByteChar;
    uint8_t mark[3] = {};
    if (length >= 2 && PakFRead(mark, 1, 2, mFile) == 2) {
        if ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)) {
            mGetCharFunc = &XMLParser::GetUtf16Char;
        }
    }
    PakFSeek(mFile, 0, SEEK_SET);
    if (mGetCharFunc == &XMLParser::GetSingleByteChar && length >= 3 && PakFRead(mark, 1, 3, mFile) == 3) {
        if (mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) mGetCharFunc = &XMLParser::GetUtf8Char;
    }
    PakFSeek(mFile, 0, SEEK_SET);
}

bool XMLParser::OpenXmlFile(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "r");
    if (file == nullptr) {
        mLineNum = 0;
        Fail("Unable to open file " + fileName);
        return false;
    }
    if (mFile != nullptr) PakFClose(mFile);
    mFile = file;
    // A text given by SetStringSource stays in front: the file is read after it.
    if (!mForcedEncoding) ChooseReaderFromMark();
    mFileName = fileName;
    ResetState();
    return true;
}

void XMLParser::SetStringSource(const std::wstring& text) {
    ResetState();
    mPushback.assign(text.rbegin(), text.rend());
}

void XMLParser::SetStringSource(const std::string& text) { SetStringSource(NarrowToWide(text)); }

void XMLParser::SetEncoding(int encoding) {
    static const GetCharFunc readers[] = {&XMLParser::GetSingleByteChar, &XMLParser::GetUtf8Char,
                                          &XMLParser::GetUtf16Char, &XMLParser::GetUtf16LeChar,
                                          &XMLParser::GetUtf16BeChar};
    if (encoding < XML_ENCODING_SINGLE_BYTE || encoding > XML_ENCODING_UTF16_BE) return;
    mGetCharFunc = readers[encoding];
    mForcedEncoding = true;
}

void XMLParser::Fail(const std::string& text) {
    mHasFailed = true;
    mErrorText = text;
}

void XMLParser::AddAttribute(XmlItem* item, const std::wstring& key, const std::wstring& value) {
    item->mAttributes[WideToAppString(XmlDecodeWString(key))] = WideToAppString(XmlDecodeWString(value));
}

void XMLParser::PushBack(const std::string& text) {
    for (auto it = text.rbegin(); it != text.rend(); ++it) mPushback.push_back(char16_t(uint8_t(*it)));
}

bool XMLParser::NextChar(char16_t* out) {
    if (!mPushback.empty()) {
        *out = mPushback.back();
        mPushback.pop_back();
        return true;
    }
    if (mFile == nullptr) return false;
    bool error = false;
    if ((this->*mGetCharFunc)(out, &error)) return true;
    if (error) Fail("Illegal Character");
    return false;
}

bool XMLParser::ReadByte(uint8_t* out) { return PakFRead(out, 1, 1, mFile) == 1; }

bool XMLParser::GetSingleByteChar(char16_t* out, bool*) {
    uint8_t byte = 0;
    if (!ReadByte(&byte)) return false;
    *out = byte;
    return true;
}

namespace {

// The sequence length a UTF-8 lead byte announces, 0 for a byte that cannot lead.
int Utf8Length(uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    if ((lead & 0xFC) == 0xF8) return 5;
    return 0;
}

// The smallest value that needs a sequence of the length; shorter forms are overlong.
uint32_t Utf8Minimum(int length) {
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000};
    return minimum[length];
}

}  // namespace

bool XMLParser::GetUtf8Char(char16_t* out, bool* error) {
    for (;;) {
        uint8_t lead = 0;
        if (!ReadByte(&lead)) return false;
        uint32_t value = lead;
        if (lead >= 0x80) {
            const int length = Utf8Length(lead);
            if (length == 0) return *error = true, false;
            value = lead & (0x7F >> length);
            for (int i = 1; i < length; ++i) {
                uint8_t next = 0;
                if (!ReadByte(&next) || (next & 0xC0) != 0x80) return *error = true, false;
                value = value << 6 | (next & 0x3F);
            }
            if (value < Utf8Minimum(length)) return *error = true, false;
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) {
            return *error = true, false;
        }
        if (value == 0xFEFF && mFirstChar) {
            mFirstChar = false;
            continue;
        }
        *out = char16_t(value);
        return true;
    }
}

bool XMLParser::ReadUtf16Unit(bool swap, uint16_t* unit) {
    uint8_t bytes[2];
    if (PakFRead(bytes, 1, 2, mFile) != 2) return false;
    *unit = swap ? uint16_t(bytes[0] << 8 | bytes[1]) : uint16_t(bytes[1] << 8 | bytes[0]);
    return true;
}

// A unit from D800 to DFFF needs a low surrogate after it; the pair's value keeps its low
// 16 bits, as every character of this reader is 16 bits wide.
bool XMLParser::ReadUtf16Pair(uint16_t first, bool swap, char16_t* out) {
    if (first < 0xD800 || first > 0xDFFF) {
        *out = first;
        return true;
    }
    uint16_t second = 0;
    if (!ReadUtf16Unit(swap, &second) || second < 0xDC00 || second > 0xDFFF) return false;
    const uint32_t value = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(second) - 0xDC00);
    *out = char16_t(value & 0xFFFF);
    return true;
}

bool XMLParser::GetUtf16Char(char16_t* out, bool*) {
    for (;;) {
        uint16_t raw = 0;
        if (!ReadUtf16Unit(false, &raw)) return false;
        if (mFirstChar) {
            mFirstChar = false;
            if (raw == 0xFEFF || raw == 0xFFFE) {
                mByteSwap = raw == 0xFFFE;
                continue;
            }
        }
        const uint16_t unit = mByteSwap ? uint16_t(raw << 8 | raw >> 8) : raw;
        return ReadUtf16Pair(unit, mByteSwap, out);
    }
}

bool XMLParser::GetUtf16LeChar(char16_t* out, bool*) {
    uint16_t unit = 0;
    return ReadUtf16Unit(false, &unit) && ReadUtf16Pair(unit, false, out);
}

bool XMLParser::GetUtf16BeChar(char16_t* out, bool*) {
    uint16_t unit = 0;
    return ReadUtf16Unit(true, &unit) && ReadUtf16Pair(unit, true, out);
}

}  // namespace Orvo
