// OrvoAppBaseProperties.cpp - the application's property tables with their getters and
// setters, reading properties files, and the entry points for the resource manifest.
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/resources/PropertiesParser.h"
#include "framework/resourcemanager/ResourceManager.h"
#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// Returns the mapped value when the id is present. Otherwise it fails an assertion with the given
// text, if any, and returns the fallback. The one-argument getters below pass an assertion text,
// so a missing id is treated as an error. The overloads that take a default pass nullptr, so a
// missing id quietly yields the caller's default.
template <typename Map, typename Value>
Value Lookup(const Map& map, const std::string& id, Value fallback, const char* assertion) {
    auto found = map.find(id);
    if (found != map.end()) return found->second;
    if (assertion != nullptr) ORVO_ASSERT_FAIL(assertion);
    return fallback;
}

}  // namespace

// A missing id asserts and then yields false, just as the int and double forms below yield 0 and
// 0.0.
bool OrvoAppBase::GetBoolProperty(const std::string& id) {
    return Lookup(mBoolProperties, id, false, "anItr != mBoolProperties.end()");
}
bool OrvoAppBase::GetBoolProperty(const std::string& id, bool defaultValue) {
    return Lookup(mBoolProperties, id, defaultValue, nullptr);
}
int OrvoAppBase::GetIntProperty(const std::string& id) {
    return Lookup(mIntProperties, id, 0, "anItr != mIntProperties.end()");
}
int OrvoAppBase::GetIntProperty(const std::string& id, int defaultValue) {
    return Lookup(mIntProperties, id, defaultValue, nullptr);
}
double OrvoAppBase::GetDoubleProperty(const std::string& id) {
    return Lookup(mDoubleProperties, id, 0.0, "anItr != mDoubleProperties.end()");
}
double OrvoAppBase::GetDoubleProperty(const std::string& id, double defaultValue) {
    return Lookup(mDoubleProperties, id, defaultValue, nullptr);
}
// String properties are stored wide and converted by WideToAppString on the way out. A missing id
// asserts and converts an empty wide string.
std::string OrvoAppBase::GetStringProperty(const std::string& id) {
    return WideToAppString(Lookup(mStringProperties, id, std::wstring(), "anItr != mStringProperties.end()"));
}
std::vector<std::string> OrvoAppBase::GetStringVectorProperty(const std::string& id) {
    return Lookup(mStringVectorProperties, id, std::vector<std::string>(), "anItr != mStringVectorProperties.end()");
}

// The setters use operator[], so a new id is inserted and an existing one is overwritten. A later
// properties file therefore replaces earlier values of the same id.
void OrvoAppBase::SetBoolProperty(const std::string& id, bool value) { mBoolProperties[id] = value; }
void OrvoAppBase::SetIntProperty(const std::string& id, int value) { mIntProperties[id] = value; }
void OrvoAppBase::SetDoubleProperty(const std::string& id, double value) { mDoubleProperties[id] = value; }

// Returns true when an optional file is absent, so callers can read optional files without
// checking first. A required file that cannot be read shows an error box and returns false.
bool OrvoAppBase::ReadPropertiesFile(const std::string& fileName, bool required, bool checkSignature) {
    Buffer data;
    // Read through the demo layer: a recorded demo keeps the file's contents.
    if (!ReadFileToBuffer(fileName, data, false)) {
        if (!required) return true;
        ShowErrorBoxA(GetStringProperty("UNABLE_OPEN_PROPERTIES", "Unable to open properties file ") + fileName);
        return false;
    }
    // The signature is checked on the raw bytes before any parsing, so a rejected file changes no
    // property.
    if (checkSignature && !CheckPropertiesSignature(data, fileName)) {
        ShowErrorBoxA(GetStringProperty("PROPERTIES_SIG_FAILED", "Signature check failed on ") + fileName + "'");
        return false;
    }
    // The parser is given this application. A parse failure shows the parser's own error text
    // rather than a fixed message.
    PropertiesParser parser(this);
    if (parser.ParsePropertiesBuffer(data)) return true;
    ShowErrorBoxA(parser.GetErrorText());
    return false;
}

bool OrvoAppBase::CheckPropertiesSignature(const Buffer&, const std::string&) { return false; }

// The default properties are required and read without a signature check, so a missing file ends
// in an error box and false.
bool OrvoAppBase::ReadDefaultProperties() { return ReadPropertiesFile("properties\\default.xml", true, false); }

// A manifest that fails to parse ends the process through ShowResourceError(true).
void OrvoAppBase::ParseResourceManifestFile() {
    if (!mResources->ParseResourcesFile("properties\\resources.xml")) ShowResourceError(true);
}

// A failed manifest ends the process with a failure code: ending with 0 would report
// success to whoever started it.
void OrvoAppBase::ShowResourceError(bool exit) {
    ShowErrorBoxA(mResources->GetErrorText());
    if (exit) ExitApp(1);
}

// The string table: user-visible texts by id, with built-in defaults.
std::string OrvoAppBase::GetStringProperty(const std::string& id, const std::string& defaultText) const {
    // Unlike the one-argument getter, this const form never asserts, which lets error paths such
    // as ReadPropertiesFile build their messages even when the string table lacks the id.
    auto found = mStringProperties.find(id);
    return found == mStringProperties.end() ? defaultText : WideToAppString(found->second);
}

void OrvoAppBase::SetStringProperty(const std::string& id, const std::wstring& value) { mStringProperties[id] = value; }

}  // namespace Orvo
