// XMLParserItems.cpp - the XML reader's item loop: tags with attributes and quotes,
// self-closing tags, text with collapsed blanks, comments and processing instructions.
#include <cwctype>

#include "framework/core/Common.h"
#include "framework/resources/XMLParser.h"

namespace Orvo {

// Scratch state for one item, made fresh on each pass of ReadNextItem. An attribute's key and
// value build up here until StorePending hands them to the item.
struct XMLParser::ReadState {
    // Flipped by every '"'. While it is set, HandleTagChar passes each character, even '<', '>'
    // and blanks, straight to TakeChar.
    bool inQuote = false;
    bool sepPending = false;  // a blank came after the name or text had begun
    // Set by the first character after a blank that follows the tag name. From then on, characters
    // go to attrKey or attrValue instead of the name in mValue.
    bool inAttributes = false;
    bool afterEquals = false;
    bool quoteClosed = false;  // a quote closed since the last '='
    std::wstring attrKey;
    std::wstring attrValue;
};

namespace {

// Keeps only the low byte, so a character above 0xFF is cut to one byte in the narrow strings.
char Low8(char16_t c) { return char(uint8_t(c & 0xFF)); }

// Only the low byte is tested. U+0120 has low byte 0x20, so it counts as a blank just like a
// space; tab through carriage return (9..13) also count.
bool IsBlank(char16_t c) {
    const uint8_t low = uint8_t(c & 0xFF);
    return (low >= 9 && low <= 13) || low == 32;
}

// The size test runs first, so a string shorter than the tail returns false instead of comparing
// from a wrapped offset.
bool EndsWith(const std::string& text, const char* tail, size_t length) {
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

}  // namespace

// Clears both strings after the hand-off so the next attribute starts empty. It is called when a
// new attribute begins, when a start tag closes and after an item's loop.
void XMLParser::StorePending(XmlItem* item, ReadState& state) {
    AddAttribute(item, state.attrKey, state.attrValue);
    state.attrKey.clear();
    state.attrValue.clear();
}

// Fills item with the next item that is not a comment, one character at a time through HandleChar,
// until that returns DONE or FAILED. A comment is read whole and then dropped by going round
// again. Returns false at a clean end of input, or after Fail on any error.
bool XMLParser::ReadNextItem(XmlItem* item) {
    for (;;) {
        item->mKind = XML_ITEM_NONE;
        // Taken before the item's own characters. A start tag therefore carries its parent's path,
        // because CloseStartTag extends mSection only afterwards. An end tag carries the path that
        // still ends in its own name.
        item->mSection = mSection;
        item->mValue.clear();
        item->mInstruction.clear();
        item->mAttributes.clear();
        ReadState state;
        Step step = Step::NEXT;
        while (step == Step::NEXT) {
            char16_t c = 0;
            // Blanks never set a kind, so trailing whitespace ends cleanly. Text or an open tag at
            // end of input is an error.
            if (!NextChar(&c)) {
                if (item->mKind == XML_ITEM_NONE) return false;
                Fail("Unexpected End of File");
                return false;
            }
            if (c == 10) ++mLineNum;
            step = HandleChar(item, state, c);
        }
        if (step == Step::FAILED) return false;
        // Flushes an attribute still pending when the loop stopped.
        if (!state.attrKey.empty()) StorePending(item, state);
        item->mValue = XmlDecodeString(item->mValue);
        // A finished comment starts the reset and read over, so callers never see one.
        if (item->mKind != XML_ITEM_COMMENT) return true;
    }
}

XMLParser::Step XMLParser::HandleChar(XmlItem* item, ReadState& state, char16_t c) {
    if (item->mKind == XML_ITEM_COMMENT) {
        // The terminator is collected along with the body, then trimmed. For "<!-- a -->", the
        // blank after "!--" switches to comment, the body becomes "a -->", and it is returned as
        // "a ".
        item->mInstruction += Low8(c);
        if (c == '>' && EndsWith(item->mInstruction, "-->", 3)) {
            item->mInstruction.resize(item->mInstruction.size() - 3);
            return Step::DONE;
        }
        return Step::NEXT;
    }
    if (item->mKind == XML_ITEM_INSTRUCTION) {
        // Non-blank characters go to the target name in mValue until the first whitespace, which
        // lands in mInstruction; after that everything goes there. For "<?xml v?>" this gives
        // "xml" and " v". For "<?x?>" the "?>" is trimmed from mValue.
        const bool toName = item->mInstruction.empty() && !std::iswspace(wint_t(c));
        std::string& target = toName ? item->mValue : item->mInstruction;
        target += Low8(c);
        if (c == '>' && EndsWith(target, "?>", 2)) {
            target.resize(target.size() - 2);
            return Step::DONE;
        }
        return Step::NEXT;
    }
    return HandleTagChar(item, state, c);
}

XMLParser::Step XMLParser::HandleTagChar(XmlItem* item, ReadState& state, char16_t c) {
    const XmlItemKind kind = item->mKind;
    // Quote marks are kept in text, but inside tags they only delimit. On a NONE item a quote
    // starts a text item.
    if (c == '"') {
        state.inQuote = !state.inQuote;
        if (!state.inQuote) state.quoteClosed = true;
        if (kind == XML_ITEM_NONE || kind == XML_ITEM_TEXT) TakeChar(item, state, c);
        return Step::NEXT;
    }
    if (state.inQuote) {
        TakeChar(item, state, c);
        return Step::NEXT;
    }
    if (c == '<') {
        if (kind == XML_ITEM_TEXT) {
            // The '<' is pushed back so the next call begins a tag with it; the text item ends
            // here.
            mPushback.push_back(u'<');
            return Step::DONE;
        }
        if (kind == XML_ITEM_NONE) {
            item->mKind = XML_ITEM_START;
            return Step::NEXT;
        }
        Fail("Unexpected '<'");
        return Step::FAILED;
    }
    if (c == '>') {
        if (kind == XML_ITEM_START) return CloseStartTag(item, state);
        if (kind == XML_ITEM_END) return CloseEndTag(item);
        Fail("Unexpected '>'");
        return Step::FAILED;
    }
    // A '/' or '?' before any name character turns the item into an end tag or an instruction.
    // Blanks before it don't count, since they add nothing to mValue.
    if (kind == XML_ITEM_START && item->mValue.empty() && (c == '/' || c == '?')) {
        item->mKind = c == '/' ? XML_ITEM_END : XML_ITEM_INSTRUCTION;
        return Step::NEXT;
    }
    // A blank is only noted once a value has begun, so leading blanks are dropped and a run
    // becomes one space only if a character follows. "a \n b" gives "a b".
    if (IsBlank(c)) {
        if (!item->mValue.empty()) state.sepPending = true;
        // "<!--" becomes a comment only when a blank follows; "<!--x-->" is read as a start tag.
        if (kind == XML_ITEM_START && item->mValue == "!--") item->mKind = XML_ITEM_COMMENT;
        return Step::NEXT;
    }
    // Control characters other than the blanks above are rejected.
    if (c <= 32) {
        Fail("Illegal Character");
        return Step::FAILED;
    }
    TakeChar(item, state, c);
    return Step::NEXT;
}

void XMLParser::TakeChar(XmlItem* item, ReadState& state, char16_t c) {
    if (item->mKind == XML_ITEM_NONE) item->mKind = XML_ITEM_TEXT;
    // In text and end tags, a pending blank becomes one space. "</a b>" gives "a b", which then
    // fails to match its start tag.
    if (item->mKind != XML_ITEM_START) {
        if (state.sepPending) {
            item->mValue += ' ';
            state.sepPending = false;
        }
        item->mValue += Low8(c);
        return;
    }
    if (state.sepPending) {
        state.sepPending = false;
        if (!state.inAttributes) {
            state.inAttributes = true;
            state.afterEquals = false;
        } else if ((c == '=' && !state.afterEquals) ||
                   (state.afterEquals && state.attrValue.empty() && !state.quoteClosed)) {
            // blanks around '=' are skipped
        } else {
            // Any other blank ends the current attribute and starts a new key.
            StorePending(item, state);
            state.afterEquals = false;
        }
    }
    if (!state.inAttributes) {
        item->mValue += Low8(c);
    } else if (c == '=' && !(state.inQuote && state.afterEquals)) {
        // An '=' inside a quoted value is part of the value; elsewhere it separates.
        state.afterEquals = true;
        state.quoteClosed = false;
    } else if (!state.afterEquals) {
        state.attrKey += wchar_t(c);
    } else {
        state.attrValue += wchar_t(c);
    }
}

XMLParser::Step XMLParser::CloseStartTag(XmlItem* item, ReadState& state) {
    // Every item carries a copy of the path: a bound on its length keeps deep nesting from
    // costing time by the square of the file's size.
    const size_t pathLength = mSection.empty() ? item->mValue.size() : mSection.size() + 1 + item->mValue.size();
    if (pathLength > MAX_SECTION_LENGTH) {
        Fail("Nesting Too Deep");
        return Step::FAILED;
    }
    // A bare "/" key comes from "<a />" or "<a x=1 />": the blank before '/' stored x=1 and began
    // a new key "/".
    bool selfClosing = state.attrKey == L"/";
    if (!selfClosing && !state.attrKey.empty()) {
        if (!state.afterEquals && state.attrValue.empty() && state.attrKey.size() > 1 &&
            state.attrKey.back() == L'/') {
            // A flag attribute right before "/>": the '/' closes the tag.
            state.attrKey.pop_back();
            selfClosing = true;
        } else if (!state.attrValue.empty() && state.attrValue.back() == L'/') {
            state.attrValue.pop_back();
            selfClosing = true;
        }
        StorePending(item, state);
    } else if (!selfClosing && !item->mValue.empty() && item->mValue.back() == '/') {
        item->mValue.pop_back();
        selfClosing = true;
    }
    if (selfClosing) {
        // A made-up end tag is queued, so the next item is a matching end item that pops the path,
        // just as for "<a></a>". Clearing the key keeps the "/" from being added as an attribute
        // after the loop.
        PushBack("</" + item->mValue + ">");
        state.attrKey.clear();
    }
    if (!mSection.empty()) mSection += '/';
    mSection += item->mValue;
    return Step::DONE;
}

XMLParser::Step XMLParser::CloseEndTag(XmlItem* item) {
    if (mSection.empty()) {
        Fail("Unexpected End");
        return Step::FAILED;
    }
    // With mSection "root/item" and end "item", the erase leaves "root". With just "root", there
    // is no slash, so everything is erased.
    const size_t slash = mSection.rfind('/');
    const std::string last = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
    if (last != item->mValue) {
        Fail("End '" + item->mValue + "' Doesn't Match Start '" + last + "'");
        return Step::FAILED;
    }
    mSection.erase(slash == std::string::npos ? 0 : slash);
    return Step::DONE;
}

}  // namespace Orvo
