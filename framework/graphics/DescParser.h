// DescParser.h - reader of description files: commands of words, quoted texts, numbers,
// define names and nested lists, split into DataElement trees and handed to a derived
// class, with a table of named defines and the conversions command handlers need.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/DataElement.h"

namespace Orvo {

// Bits of DescParser::mCmdSep.
constexpr int CMDSEP_SEMICOLON = 1;  // an unquoted ';' ends a command
constexpr int CMDSEP_NO_INDENT = 2;  // a line starting in the first column starts a new command

class DescParser {
public:
    // Lists nested deeper than this are refused: the element trees are walked recursively.
    static constexpr int MAX_LIST_DEPTH = 64;
    // Elements that copies of defines may make in one load: a define holding copies of
    // others doubles with every line, and a file of such lines would never finish.
    static constexpr size_t MAX_COPIED_ELEMENTS = size_t(1) << 20;

    int mCmdSep = CMDSEP_SEMICOLON;
    std::string mError;
    int mCurrentLineNum = 0;   // line on which the command being read begins; 0 outside a load
    std::string mCurrentLine;  // text of the command being read; empty outside a load
    std::map<std::string, std::unique_ptr<DataElement>> mDefineMap;  // upper-cased name to its value

    DescParser();
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    // Stores the text in mError; false.
    virtual bool Error(const std::string& text);
    virtual DataElement* FindDefine(const std::string& name);
    virtual bool HandleCommand(ListDataElement* command) = 0;
    virtual ~DescParser();

    // Reads and executes the whole file; true when every command succeeded. A file that
    // does not open gives false without a message.
    bool LoadDescriptor(const std::string& path);
    bool ParseDescriptorLine(const std::string& text);
    // pos (optional) is the reading position, shared by the nested calls.
    bool ParseToList(const std::string& text, ListDataElement* out, bool inList, int* pos);

    static bool IsImmediate(const std::string& text);
    // Drops the quote character the text starts with: each run of n of them gives n - 1.
    static std::string Unquote(const std::string& text);
    // Resolves a list: texts unquoted, numbers kept, names replaced by their defines.
    bool GetValues(ListDataElement* source, ListDataElement* out);
    static std::string DataElementToString(const DataElement* element);
    bool DataToString(DataElement* element, std::string& out);
    bool DataToInt(DataElement* element, int& out);
    bool DataToStringVector(DataElement* element, std::vector<std::string>& out);
    bool DataToList(DataElement* element, ListDataElement& out);
    bool DataToIntVector(DataElement* element, std::vector<int>& out);
    bool DataToDoubleVector(DataElement* element, std::vector<double>& out);

protected:
    bool DereferenceError(const std::string& name);
    // A deep copy of a define's value for a list at nesting level `level` (1: the top
    // list); null after an error when the copy would nest too deeply or exceed what one
    // load may copy.
    DataElement* CopyDefine(const DataElement* define, int level);
    // Replaces (or adds) the define of that upper-cased name, taking ownership of value.
    void SetDefine(const std::string& upperName, std::unique_ptr<DataElement> value);
    void DeleteDefine(const std::string& upperName);

private:
    template <typename Value>
    bool DataToNumberVector(DataElement* element, std::vector<Value>& out, bool (*parse)(const std::string&, Value*));
    bool GetValuesAt(ListDataElement* source, ListDataElement* out, int level);

    int mListDepth = 0;
    size_t mCopiedElements = 0;  // made by CopyDefine since the load began
};

}  // namespace Orvo
