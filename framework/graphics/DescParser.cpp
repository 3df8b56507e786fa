// DescParser.cpp - splitting a description file into commands, tokenizing a command into
// elements, and the conversions of elements into texts, numbers and lists.
#include "framework/graphics/DescParser.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"

namespace Orvo {

namespace {

// Both quote kinds open a quoted text, so either can be used in a description file.
bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Only these characters end a token. A carriage return is not one; LoadDescriptor drops every '\r'
// before a command is parsed.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ','; }

// Counts the elements of a value and how deeply its lists nest (0 for a single element).
void Measure(const DataElement* element, size_t& count, int& depth) {
    // The count includes the element itself. For the list (a (b)) the outer list, a, the inner
    // list and b make a count of 4, and the depth is 2: b gives 0, the inner list 1 and the outer
    // list 2.
    ++count;
    depth = 0;
    if (!element->mIsList) return;
    for (const DataElement* child : static_cast<const ListDataElement*>(element)->mElements) {
        int childDepth = 0;
        Measure(child, count, childDepth);
        depth = std::max(depth, childDepth);
    }
    ++depth;
}

// Where one command of a file stands while it is being read.
struct CommandReadState {
    bool inComment = false;
    bool atLineStart = true;
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    // A backslash inside quotes is held back so that a quote character right after it does not
    // toggle the quote state; the backslash is written back before the next kept character.
    bool backslashPending = false;
    // Whether the current line began with blanks; CMDSEP_NO_INDENT uses it to decide where a
    // command ends.
    bool indented = false;
};

}  // namespace

DescParser::DescParser() = default;

DescParser::~DescParser() = default;

bool DescParser::Error(const std::string& text) {
    mError = text;
    return false;
}

// Names are upper-cased before lookup, so define names match without regard to case; SetDefine and
// DeleteDefine expect the name already upper-cased.
DataElement* DescParser::FindDefine(const std::string& name) {
    auto found = mDefineMap.find(MakeUpper(name));
    return found == mDefineMap.end() ? nullptr : found->second.get();
}

void DescParser::SetDefine(const std::string& upperName, std::unique_ptr<DataElement> value) {
    // Erasing the old entry first destroys the value it owned before the new one is stored.
    DeleteDefine(upperName);
    mDefineMap[upperName] = std::move(value);
}

void DescParser::DeleteDefine(const std::string& upperName) {
    auto found = mDefineMap.find(upperName);
    if (found == mDefineMap.end()) return;
    mDefineMap.erase(found);
}

// Only the per-load state is reset here, including the budget CopyDefine draws on; mDefineMap is
// not touched, so defines made by an earlier load stay visible.
bool DescParser::LoadDescriptor(const std::string& path) {
    mCurrentLineNum = 0;
    mError.clear();
    mCurrentLine.clear();
    mCopiedElements = 0;
    PakFileHandle* file = PakFOpen(path.c_str(), "r");
    if (file == nullptr) return false;

    bool ok = true;
    int lineCounter = 0;
    // With CMDSEP_NO_INDENT the first character of a new command is read while the previous one is
    // being read; it is held here so the next command starts with it.
    int heldChar = -1;  // the first character of an unindented line that ended the last command
    bool atEnd = false;
    bool readFailed = false;
    // Each pass of the outer loop reads one command. A held character keeps the loop going even
    // when the file is already at its end.
    while (ok && !atEnd && (heldChar != -1 || !PakFEof(file))) {
        CommandReadState state;
        for (;;) {
            int next = heldChar;
            heldChar = -1;
            if (next == -1) next = PakFGetC(file);
            if (next == -1) {
                // No byte short of the end is a read error (a folder, a failing disk): the
                // end-of-file mark never comes, so reading stops here and the load fails.
                readFailed = !PakFEof(file);
                atEnd = true;
                break;
            }
            const char c = char(next);
            // Carriage returns are dropped entirely, so CRLF files read the same as LF files.
            if (c == '\r') continue;
            if (c == '\n') ++lineCounter;
            // At the start of a line, leading blanks are skipped and the line is marked indented,
            // and empty lines are skipped.
            if (state.atLineStart) {
                if (c == ' ' || c == '\t') {
                    state.indented = true;
                    continue;
                }
                if (c == '\n') continue;
                // With CMDSEP_NO_INDENT, any non-blank line starting in the first column ends the
                // command collected so far, even a '#' comment line; the character is kept for the
                // next command.
                if ((mCmdSep & CMDSEP_NO_INDENT) && !state.indented && !mCurrentLine.empty()) {
                    heldChar = next;
                    break;
                }
                // '#' starts a comment only as the first non-blank character of a line; elsewhere
                // it is an ordinary character.
                if (c == '#') state.inComment = true;
                state.atLineStart = false;
            }
            // The newline that ends a comment is dropped. Any other newline stays in the command
            // text, where ParseToList treats it as a separator.
            if (c == '\n') {
                state.indented = false;
                state.atLineStart = true;
                if (state.inComment) {
                    state.inComment = false;
                    continue;
                }
            }
            if (state.inComment) continue;
            const bool quoted = state.inSingleQuotes || state.inDoubleQuotes;
            if (quoted && c == '\\' && !state.backslashPending) {
                state.backslashPending = true;
                continue;
            }
            // A quote character toggles its state unless the other kind of quote is open or a
            // backslash precedes it, so an apostrophe inside double quotes is plain text.
            if (c == '\'' && !state.inDoubleQuotes && !state.backslashPending) {
                state.inSingleQuotes = !state.inSingleQuotes;
            } else if (c == '"' && !state.inSingleQuotes && !state.backslashPending) {
                state.inDoubleQuotes = !state.inDoubleQuotes;
            }
            // The ';' that ends a command is not kept in the command text.
            if (c == ';' && !state.inSingleQuotes && !state.inDoubleQuotes && (mCmdSep & CMDSEP_SEMICOLON)) break;
            if (state.backslashPending) {
                mCurrentLine += '\\';
                state.backslashPending = false;
            }
            // The command's line number is set from its first kept character, so blank and comment
            // lines before it are not counted as its start.
            if (mCurrentLine.empty()) mCurrentLineNum = lineCounter + 1;
            mCurrentLine += c;
        }
        // After a read error the partial command is not executed.
        if (readFailed) {
            ok = false;
        } else if (!mCurrentLine.empty()) {
            // The first command that fails stops the load; the remaining commands are not read.
            ok = ParseDescriptorLine(mCurrentLine);
            mCurrentLine.clear();
        }
    }
    // Clearing these means an Error raised outside a load reports no line.
    mCurrentLine.clear();
    mCurrentLineNum = 0;
    PakFClose(file);
    return ok;
}

bool DescParser::ParseDescriptorLine(const std::string& text) {
    // The command list is owned here, so it goes on every way out.
    auto command = std::make_unique<ListDataElement>();
    int pos = 0;
    if (!ParseToList(text, command.get(), false, &pos)) return false;
    // A command made only of separators succeeds without reaching HandleCommand.
    if (command->mElements.empty()) return true;
    if (command->mElements[0]->mIsList) return Error("Missing Command");
    return HandleCommand(command.get());
}

bool DescParser::ParseToList(const std::string& text, ListDataElement* out, bool inList, int* pos) {
    if (text.size() > size_t(INT_MAX)) return Error("Command Too Long");
    int localPos = 0;
    // With a caller's position, nested calls advance the same index; when a nested call returns,
    // the caller carries on after the ')' it consumed.
    int& at = pos != nullptr ? *pos : localPos;
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    bool escapePending = false;
    // The token being built. Null after a separator, so the next kept character starts a new
    // element, and consecutive separators make no empty tokens.
    SingleDataElement* building = nullptr;
    auto append = [&](char c) {
        if (building == nullptr) {
            building = new SingleDataElement();
            out->mElements.push_back(building);
        }
        building->mString += c;
    };

    while (at >= 0 && size_t(at) < text.size()) {
        const char c = text[size_t(at)];
        ++at;
        // The character after a backslash is kept literally, even a quote, a parenthesis or a
        // separator, and the backslash itself is dropped: a\,b gives the single token a,b.
        if (escapePending) {
            append(c);
            escapePending = false;
            continue;
        }
        if (c == '\'' && !inDoubleQuotes) {
            inSingleQuotes = !inSingleQuotes;
        } else if (c == '"' && !inSingleQuotes) {
            inDoubleQuotes = !inDoubleQuotes;
        } else if (c == '\\') {
            escapePending = true;
            continue;
        }
        // Quote characters are kept in the token: the opening one here, the closing one by the
        // append further down. The token 'it''s' therefore arrives whole, and Unquote later turns
        // it into it's.
        if (inSingleQuotes || inDoubleQuotes) {
            append(c);
            continue;
        }
        // A ')' returns from a nested call after being consumed; at the top level it is an error.
        if (c == ')') {
            if (inList) return true;
            return Error("Unexpected List End");
        }
        if (c == '(') {
            // A '(' directly after token characters, as in a(b), is refused; a separator must come
            // first.
            if (building != nullptr) return Error("Unexpected List Start");
            if (mListDepth >= MAX_LIST_DEPTH) return Error("Lists Nested Too Deeply");
            auto* list = new ListDataElement();
            out->mElements.push_back(list);
            ++mListDepth;
            const bool nestedOk = ParseToList(text, list, true, &at);
            --mListDepth;
            if (!nestedOk) return false;
            continue;
        }
        if (IsSeparator(c)) {
            building = nullptr;
            continue;
        }
        append(c);
    }
    // Reaching the end of the text inside a nested call gives Unterminated List, unless an open
    // quote is reported first.
    if (inSingleQuotes) return Error("Unterminated Single Quotes");
    if (inDoubleQuotes) return Error("Unterminated Double Quotes");
    if (inList) return Error("Unterminated List");
    return true;
}

// Numbers and quoted texts are immediate values; any other token is taken as a define name. A lone
// "-" or "+" counts as immediate.
bool DescParser::IsImmediate(const std::string& text) {
    if (text.empty()) return false;
    const char c = text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || IsQuote(c);
}

// Tracing 'it''s': the first quote is dropped, the next single quote is dropped, the one after it
// is kept, and the closing quote is dropped, which gives it's. A quote character of the other kind
// is copied like any other character.
std::string DescParser::Unquote(const std::string& text) {
    if (text.empty() || !IsQuote(text[0])) return text;
    const char quote = text[0];
    std::string result;
    bool afterQuote = false;
    for (char c : text) {
        if (c == quote) {
            if (afterQuote) result += quote;
            afterQuote = true;
        } else {
            result += c;
            afterQuote = false;
        }
    }
    return result;
}

bool DescParser::DereferenceError(const std::string& name) {
    return Error("Unable to Dereference \"" + name + "\"");
}

DataElement* DescParser::CopyDefine(const DataElement* define, int level) {
    size_t count = 0;
    int depth = 0;
    Measure(define, count, depth);
    if (level + depth > MAX_LIST_DEPTH) {
        Error("Lists Nested Too Deeply");
        return nullptr;
    }
    // The comparison is written as a subtraction so it cannot wrap; mCopiedElements therefore
    // never exceeds MAX_COPIED_ELEMENTS.
    if (count > MAX_COPIED_ELEMENTS - mCopiedElements) {
        Error("Defines Too Large");
        return nullptr;
    }
    mCopiedElements += count;
    return define->Duplicate();
}

bool DescParser::GetValues(ListDataElement* source, ListDataElement* out) { return GetValuesAt(source, out, 1); }

bool DescParser::GetValuesAt(ListDataElement* source, ListDataElement* out, int level) {
    // Out is emptied first. On failure it keeps, and owns, whatever was resolved before the
    // failing element.
    out->Clear();
    for (DataElement* element : source->mElements) {
        if (element->mIsList) {
            // Level 1 is the top list, so a source nested MAX_LIST_DEPTH deep is refused before it
            // recurses further.
            if (level >= MAX_LIST_DEPTH) return Error("Lists Nested Too Deeply");
            auto* list = new ListDataElement();
            out->mElements.push_back(list);
            if (!GetValuesAt(static_cast<ListDataElement*>(element), list, level + 1)) return false;
            continue;
        }
        const std::string& text = static_cast<SingleDataElement*>(element)->mString;
        // Empty tokens give no value.
        if (text.empty()) continue;
        if (IsQuote(text[0])) {
            out->mElements.push_back(new SingleDataElement(Unquote(text)));
        } else if (IsImmediate(text)) {
            out->mElements.push_back(new SingleDataElement(text));
        } else {
            DataElement* define = FindDefine(text);
            if (define == nullptr) return DereferenceError(text);
            // The define's depth is checked against this list's level, so splicing a list define
            // cannot exceed MAX_LIST_DEPTH.
            DataElement* copy = CopyDefine(define, level);
            if (copy == nullptr) return false;
            out->mElements.push_back(copy);
        }
    }
    return true;
}

// A list is written as (a, b); tokens appear as stored, quotes included.
std::string DescParser::DataElementToString(const DataElement* element) {
    if (!element->mIsList) return static_cast<const SingleDataElement*>(element)->mString;
    const auto* list = static_cast<const ListDataElement*>(element);
    std::string text = "(";
    for (size_t i = 0; i < list->mElements.size(); ++i) {
        if (i > 0) text += ", ";
        text += DataElementToString(list->mElements[i]);
    }
    return text + ")";
}

bool DescParser::DataToString(DataElement* element, std::string& out) {
    out.clear();
    if (element->mIsList) return false;
    const std::string& text = static_cast<SingleDataElement*>(element)->mString;
    // A token that names a define converts to the define's unquoted text; any other token, even a
    // name with no define, converts to its own unquoted text.
    DataElement* define = FindDefine(text);
    if (define != nullptr) {
        if (define->mIsList) return false;
        out = Unquote(static_cast<SingleDataElement*>(define)->mString);
    } else {
        out = Unquote(text);
    }
    return true;
}

bool DescParser::DataToInt(DataElement* element, int& out) {
    out = 0;
    std::string text;
    if (!DataToString(element, text)) return false;
    return ParseInt(text, &out);
}

bool DescParser::DataToStringVector(DataElement* element, std::vector<std::string>& out) {
    out.clear();
    // Holds the resolved copies, which are freed when this call returns.
    ListDataElement values;
    const ListDataElement* source = nullptr;
    if (element->mIsList) {
        if (!GetValues(static_cast<ListDataElement*>(element), &values)) return false;
        source = &values;
    } else {
        const std::string& name = static_cast<SingleDataElement*>(element)->mString;
        DataElement* define = FindDefine(name);
        if (define == nullptr) return DereferenceError(name);
        if (!define->mIsList) return false;
        // A named define's elements are taken as stored, without the unquoting and resolving that
        // GetValues applies to a written list.
        source = static_cast<ListDataElement*>(define);
    }
    for (DataElement* value : source->mElements) {
        if (value->mIsList) {
            // A nested list makes the whole conversion fail, and the strings gathered so far are
            // dropped.
            out.clear();
            return false;
        }
        out.push_back(static_cast<SingleDataElement*>(value)->mString);
    }
    return true;
}

bool DescParser::DataToList(DataElement* element, ListDataElement& out) {
    if (element->mIsList) return GetValues(static_cast<ListDataElement*>(element), &out);
    DataElement* define = FindDefine(static_cast<SingleDataElement*>(element)->mString);
    if (define == nullptr || !define->mIsList) return false;
    // The copy counts against the per-load budget, like a define used inside a list.
    std::unique_ptr<DataElement> copy(CopyDefine(define, 0));
    if (copy == nullptr) return false;
    out.Clear();
    // Swapping moves the copied elements into out, and the copy's now empty list is freed when
    // this call returns.
    std::swap(out.mElements, static_cast<ListDataElement*>(copy.get())->mElements);
    return true;
}

// The texts converted in order; the first that does not convert ends the list there.
template <typename Value>
bool DescParser::DataToNumberVector(DataElement* element, std::vector<Value>& out,
                                    bool (*parse)(const std::string&, Value*)) {
    out.clear();
    std::vector<std::string> texts;
    if (!DataToStringVector(element, texts)) return false;
    for (const std::string& text : texts) {
        Value value = 0;
        if (!parse(text, &value)) return false;
        out.push_back(value);
    }
    return true;
}

bool DescParser::DataToIntVector(DataElement* element, std::vector<int>& out) {
    return DataToNumberVector<int>(element, out, &ParseInt);
}

bool DescParser::DataToDoubleVector(DataElement* element, std::vector<double>& out) {
    return DataToNumberVector<double>(element, out, &ParseDouble);
}

}  // namespace Orvo
