// PropertiesParser.cpp - the properties reader: "Properties" sections of String,
// StringArray, Boolean, Integer and Double entries, each stored under its "id".
#include "framework/resources/PropertiesParser.h"

#include "framework/core/Buffer.h"
#include "framework/core/Common.h"
#include "framework/resources/PropertiesHost.h"

namespace Orvo {

PropertiesParser::PropertiesParser(PropertiesHost* app) : mApp(app) {}

PropertiesParser::~PropertiesParser() = default;

bool PropertiesParser::ParsePropertiesBuffer(const Buffer& buffer) {
    // A new reader for each parse; ParseRoot drops it when done.
    mXMLParser = std::make_unique<XMLParser>();
    mXMLParser->SetStringSource(buffer.DecodeUtf8Text());
    return ParseRoot();
}

bool PropertiesParser::ParsePropertiesFile(const std::string& fileName) {
    mXMLParser = std::make_unique<XMLParser>();
    mXMLParser->OpenXmlFile(fileName);  // a failed open leaves the reader failed
    return ParseRoot();
}

void PropertiesParser::Fail(const std::string& text) {
    // Later failures, the reader's own error included, leave the first message as it is.
    if (mHasFailed) return;
    mHasFailed = true;
    mErrorText = text;
    if (mXMLParser == nullptr) return;
    // A line number of 0 means none is known, as when the reader could not open its file.
    if (mXMLParser->GetCurrentLineNum() > 0) mErrorText += FormatString(" on Line %d", mXMLParser->GetCurrentLineNum());
    if (!mXMLParser->GetFileName().empty()) mErrorText += " in File '" + mXMLParser->GetFileName() + "'";
}

bool PropertiesParser::ParseRoot() {
    // A reader that already failed skips the loop, and its error is taken below.
    if (!mXMLParser->HasFailed()) {
        for (;;) {
            XmlItem item;
            if (!mXMLParser->ReadNextItem(&item)) break;
            // At the top level only "Properties" start tags are read, any number in a row; end
            // tags and instructions are passed over.
            if (item.mKind == XML_ITEM_START) {
                if (item.mValue != "Properties") {
                    Fail("Invalid Section '" + item.mValue + "'");
                    break;
                }
                if (!ParsePropertiesSection()) break;
            } else if (item.mKind == XML_ITEM_TEXT) {
                Fail("Element Not Expected '" + item.mValue + "'");
                break;
            }
        }
    }
    // Takes the reader's error only when no parser error came first.
    if (mXMLParser->HasFailed()) Fail(mXMLParser->GetErrorText());
    // Destroying the reader closes its file, so the reader exists only during a parse.
    mXMLParser.reset();
    return !mHasFailed;
}

bool PropertiesParser::ParsePropertiesSection() {
    return ParseChildSections([this](const XmlItem& item) { return StoreEntry(item); });
}

bool PropertiesParser::ParseChildSections(const std::function<bool(const XmlItem& item)>& onSection) {
    for (;;) {
        XmlItem item;
        // A false return ends every enclosing loop; whether the parse failed is decided by
        // mHasFailed alone.
        if (!mXMLParser->ReadNextItem(&item)) return false;
        if (item.mKind == XML_ITEM_END) return true;
        if (item.mKind == XML_ITEM_TEXT) {
            Fail("Element Not Expected '" + item.mValue + "'");
            return false;
        }
        // Instructions are passed over.
        if (item.mKind == XML_ITEM_START && !onSection(item)) return false;
    }
}

namespace {

// 1 true, 0 false, -1 neither; the text is compared upper-cased.
int ParseBoolean(const std::string& upper) {
    // The text arrives upper-cased, so "yes", "On" and "true" all give 1, and "off" gives 0.
    for (const char* yes : {"1", "YES", "ON", "TRUE"}) {
        if (upper == yes) return 1;
    }
    for (const char* no : {"0", "NO", "OFF", "FALSE"}) {
        if (upper == no) return 0;
    }
    return -1;
}

}  // namespace

bool PropertiesParser::StoreEntry(const XmlItem& item) {
    const std::string& name = item.mValue;
    auto idAttribute = item.mAttributes.find("id");
    // An entry without an id attribute is stored under the empty id.
    const std::string id = idAttribute == item.mAttributes.end() ? std::string() : idAttribute->second;
    if (name == "StringArray") {
        std::vector<std::string> values;
        // The children are read and checked even when the id already has a list.
        if (!ParseStringArray(values)) return false;
        mApp->mStringVectorProperties.insert({id, values});
        return true;
    }
    // An unknown tag fails at its start tag, before its contents are read.
    if (name != "String" && name != "Boolean" && name != "Integer" && name != "Double") {
        Fail("Invalid Section '" + name + "'");
        return false;
    }
    std::string value;
    // An element with no text yields an empty value, so an empty Boolean fails with "Invalid
    // Boolean Value: ''".
    if (!ParseSingleValue(value)) return false;
    if (name == "String") {
        mApp->SetStringProperty(id, NarrowToWide(value));
    } else if (name == "Boolean") {
        const std::string upper = ToUpperCase(value);
        const int flag = ParseBoolean(upper);
        // The message shows the upper-cased text: "maybe" is reported as 'MAYBE'.
        if (flag < 0) return InvalidValue(name, upper);
        mApp->SetBoolProperty(id, flag == 1);
    } else if (name == "Integer") {
        int number = 0;
        if (!ParseInt(value, &number)) return InvalidValue(name, value);
        mApp->SetIntProperty(id, number);
    } else {
        double number = 0.0;
        if (!ParseDouble(value, &number)) return InvalidValue(name, value);
        mApp->SetDoubleProperty(id, number);
    }
    return true;
}

bool PropertiesParser::InvalidValue(const std::string& type, const std::string& text) {
    Fail("Invalid " + type + " Value: '" + text + "'");
    return false;
}

bool PropertiesParser::ParseSingleValue(std::string& value) {
    value.clear();
    for (;;) {
        XmlItem item;
        if (!mXMLParser->ReadNextItem(&item)) return false;
        if (item.mKind == XML_ITEM_END) return true;
        if (item.mKind == XML_ITEM_START) {
            Fail("Unexpected Section: '" + item.mValue + "'");
            return false;
        }
        // When several text items come before the end tag, only the last is kept.
        if (item.mKind == XML_ITEM_TEXT) value = item.mValue;
    }
}

bool PropertiesParser::ParseStringArray(std::vector<std::string>& values) {
    values.clear();
    return ParseChildSections([this, &values](const XmlItem& item) {
        // Every child must be a String element; its text is appended in document order.
        if (item.mValue != "String") {
            Fail("Invalid Section '" + item.mValue + "'");
            return false;
        }
        std::string value;
        if (!ParseSingleValue(value)) return false;
        values.push_back(value);
        return true;
    });
}

}  // namespace Orvo
