// PropertiesParser.h - reads a properties file (an XML document of typed named values)
// into the application's property tables, keeping the first error with its line and file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/XMLParser.h"

namespace Orvo {

class Buffer;
class PropertiesHost;

class PropertiesParser {
public:
    explicit PropertiesParser(PropertiesHost* app);
    virtual ~PropertiesParser();
    PropertiesParser(const PropertiesParser&) = delete;
    PropertiesParser& operator=(const PropertiesParser&) = delete;

    // The buffer's contents decoded as UTF-8 (a leading U+FEFF dropped).
    bool ParsePropertiesBuffer(const Buffer& buffer);
    bool ParsePropertiesFile(const std::string& fileName);
    std::string GetErrorText() const { return mErrorText; }

protected:
    bool ParseRoot();
    bool ParsePropertiesSection();
    bool ParseStringArray(std::vector<std::string>& values);
    bool ParseSingleValue(std::string& value);
    // Keeps the first error only, with " on Line %d" and " in File '%s'" when known.
    void Fail(const std::string& text);

    PropertiesHost* mApp;
    std::unique_ptr<XMLParser> mXMLParser;  // only during a parse
    std::string mErrorText;
    bool mHasFailed = false;

private:
    // Reads the open section's items up to its end, each child section through
    // `onSection`; text among them is an error.
    bool ParseChildSections(const std::function<bool(const XmlItem& item)>& onSection);
    bool StoreEntry(const XmlItem& item);
    // Fails with the message for a value that is not of its entry's type.
    bool InvalidValue(const std::string& type, const std::string& text);
};

}  // namespace Orvo
