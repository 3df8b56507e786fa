// ResourceManifestFuzzer.cpp - arbitrary bytes as a resource manifest, parsed and every
// group it names loaded, in a scratch folder holding one small picture ("i.tga") that
// image records can name; fonts and sounds resolve to no file or to the logging manager.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/resources/ImageLib.h"
#include "platform/DebugOutput.h"
#include "tests/framework/resourcemanager/ResourceTestSupport.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool InScratchFolder() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    win32::SetDebugAssertHook([](const char*, int, const char*) {});
    win32::SetDebugOutputSink([](const std::string&) {});
    if (chdir(Fuzz::ScratchFolder().c_str()) != 0) std::abort();
    std::vector<uint32_t> pixels = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF};
    Orvo::ImageLib::Image image(2, 2, pixels.data());
    Orvo::ImageLib::WriteTgaImage("i.tga", &image);
    image.mBits = nullptr;
    return true;
}

// Paths into the system's devices and other folders would read the machine, not the input.
bool NamesOnlyTheScratchFolder(const std::string& text) {
    return text.find("/dev") == std::string::npos && text.find("/proc") == std::string::npos &&
           text.find("..") == std::string::npos && text.find("=\"/") == std::string::npos &&
           text.find("\\\\") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = InScratchFolder();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!NamesOnlyTheScratchFolder(text)) return 0;
    ResourceTest::TestApp app;
    ResourceTest::TestManager manager(&app);
    const std::string path = Fuzz::WriteInput("manifest.xml", data, size);
    if (!manager.ParseResourcesFile(path) && manager.GetErrorText().empty()) std::abort();
    std::vector<std::string> groups;
    for (const auto& group : manager.mResGroupMap) groups.push_back(group.first);
    for (const std::string& group : groups) manager.LoadResources(group);
    return 0;
}
