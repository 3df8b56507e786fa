// XMLParserFuzzer.cpp - feeds arbitrary bytes to the XML reader, once as a file (so the
// byte-order mark picks the character reader) and once as text held in memory.
#include <string>

#include "framework/resources/XMLParser.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void ReadToTheEnd(Orvo::XMLParser& parser) {
    Orvo::XmlItem item;
    while (parser.ReadNextItem(&item)) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Fuzz::WriteInput("input.xml", data, size);
    {
        Orvo::XMLParser parser;
        if (parser.OpenXmlFile(path)) ReadToTheEnd(parser);
    }
    {
        Orvo::XMLParser parser;
        parser.SetStringSource(std::string(reinterpret_cast<const char*>(data), size));
        ReadToTheEnd(parser);
    }
    return 0;
}
