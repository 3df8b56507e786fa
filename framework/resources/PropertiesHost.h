// PropertiesHost.h - the application's property tables as the properties reader fills
// them. The application implements it; the reader is handed the application.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Orvo {

class PropertiesHost {
public:
    // Each inserts the entry or replaces the value of an existing one.
    virtual void SetStringProperty(const std::string& id, const std::wstring& value) = 0;
    virtual void SetBoolProperty(const std::string& id, bool value) = 0;
    virtual void SetIntProperty(const std::string& id, int value) = 0;
    virtual void SetDoubleProperty(const std::string& id, double value) = 0;

    // The string lists by id; the reader inserts into it directly, and an id already
    // present keeps its list.
    std::map<std::string, std::vector<std::string>> mStringVectorProperties;

protected:
    ~PropertiesHost() = default;
};

}  // namespace Orvo
