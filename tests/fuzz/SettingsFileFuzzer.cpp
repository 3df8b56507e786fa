// SettingsFileFuzzer.cpp - arbitrary settings store files: a file that parses must write
// back to a text that parses to the same tree.
#include <cstdlib>

#include "platform/posix/RegistryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    win32::RegistryKey root;
    std::string error;
    if (!win32::RegistryStore::Parse(text, root, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::string written = win32::RegistryStore::Serialize(root);
    win32::RegistryKey again;
    if (!win32::RegistryStore::Parse(written, again, error)) std::abort();
    if (win32::RegistryStore::Serialize(again) != written) std::abort();
    return 0;
}
