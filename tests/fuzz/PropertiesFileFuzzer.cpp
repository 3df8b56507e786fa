// PropertiesFileFuzzer.cpp - arbitrary bytes as a properties file: it parses into the
// tables or fails with an error text.
#include <cstdlib>
#include <string>

#include "framework/core/Buffer.h"
#include "framework/resources/PropertiesHost.h"
#include "framework/resources/PropertiesParser.h"

namespace {

class Tables : public Orvo::PropertiesHost {
public:
    void SetStringProperty(const std::string&, const std::wstring&) override {}
    void SetBoolProperty(const std::string&, bool) override {}
    void SetIntProperty(const std::string&, int) override {}
    void SetDoubleProperty(const std::string&, double) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvo::Buffer buffer;
    buffer.PutBytes(data, int(size));
    Tables tables;
    Orvo::PropertiesParser parser(&tables);
    if (!parser.ParsePropertiesBuffer(buffer) && parser.GetErrorText().empty()) std::abort();
    return 0;
}
