// XMLParser.h - the framework's small, tolerant XML reader: one item (start tag, end tag,
// text, processing instruction) per call, from a file through the pak layer or from text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvo {

struct PakFileHandle;

enum XmlItemKind {
    XML_ITEM_NONE = 0,
    XML_ITEM_START = 1,
    XML_ITEM_END = 2,
    XML_ITEM_TEXT = 3,
    XML_ITEM_INSTRUCTION = 4,
    XML_ITEM_COMMENT = 5,  // only while a comment is read; comments are never handed out
};

enum XmlEncoding {
    XML_ENCODING_SINGLE_BYTE = 0,
    XML_ENCODING_UTF8 = 1,
    XML_ENCODING_UTF16 = 2,  // byte order from a byte-order mark
    XML_ENCODING_UTF16_LE = 3,
    XML_ENCODING_UTF16_BE = 4,
};

struct XmlItem {
    XmlItemKind mKind = XML_ITEM_NONE;
    std::string mSection;      // open elements when the read began, joined by '/'
    std::string mValue;        // tag name or text, entities decoded
    std::string mInstruction;  // a processing instruction's body
    std::map<std::string, std::string> mAttributes;  // a repeated key keeps its last value
};

class XMLParser {
public:
    // The longest path of open elements, in characters with its '/' separators: a start
    // tag that would make it longer fails with "Nesting Too Deep" (at least 512 levels of
    // one-letter names fit).
    static constexpr size_t MAX_SECTION_LENGTH = 1024;

    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool OpenXmlFile(const std::string& fileName);
    // Reads the text before any open file; the narrow form widens each byte.
    void SetStringSource(const std::wstring& text);
    void SetStringSource(const std::string& text);
    // Values 0 to 4 force that character reader; others change nothing.
    void SetEncoding(int encoding);

    // The next item; false at the end of the input or on an error (then HasFailed).
    bool ReadNextItem(XmlItem* item);

    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    int GetCurrentLineNum() const { return mLineNum; }
    std::string GetFileName() const { return mFileName; }

protected:
    using GetCharFunc = bool (XMLParser::*)(char16_t* out, bool* error);

    void Fail(const std::string& text);
    void AddAttribute(XmlItem* item, const std::wstring& key, const std::wstring& value);

    std::string mFileName;
    std::string mErrorText;
    bool mHasFailed = false;
    int mLineNum = 0;
    PakFileHandle* mFile = nullptr;
    std::vector<char16_t> mPushback;  // popped from the back before the file is read
    std::string mSection;
    GetCharFunc mGetCharFunc;
    bool mForcedEncoding = false;
    bool mFirstChar = true;
    bool mByteSwap = false;

private:
    void ResetState();
    void ChooseReaderFromMark();
    // The next character of the input; false at its end (an undecodable one fails first).
    bool NextChar(char16_t* out);
    void PushBack(const std::string& text);

    bool GetSingleByteChar(char16_t* out, bool* error);
    bool GetUtf8Char(char16_t* out, bool* error);
    bool GetUtf16Char(char16_t* out, bool* error);
    bool GetUtf16LeChar(char16_t* out, bool* error);
    bool GetUtf16BeChar(char16_t* out, bool* error);
    bool ReadUtf16Unit(bool swap, uint16_t* unit);
    bool ReadUtf16Pair(uint16_t first, bool swap, char16_t* out);
    bool ReadByte(uint8_t* out);

    // One read's working state, and the steps of ReadNextItem.
    struct ReadState;
    enum class Step { NEXT, DONE, FAILED };
    Step HandleChar(XmlItem* item, ReadState& state, char16_t c);
    Step HandleTagChar(XmlItem* item, ReadState& state, char16_t c);
    void TakeChar(XmlItem* item, ReadState& state, char16_t c);
    Step CloseStartTag(XmlItem* item, ReadState& state);
    Step CloseEndTag(XmlItem* item);
    void StorePending(XmlItem* item, ReadState& state);
};

}  // namespace Orvo
