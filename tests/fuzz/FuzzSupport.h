// FuzzSupport.h - a scratch folder for the files the fuzz targets write, and writing an
// input into it. The working directory is left alone, so libFuzzer's corpus and artifact
// paths may be relative.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Fuzz {

// Made on first use and removed when the process exits; never destroyed before that, so
// the removal can still name it.
inline const std::string& ScratchFolder() {
    static const std::string* folder = [] {
        char pattern[] = "/tmp/orvo-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// Writes bytes to a file of the given name in the scratch folder; its absolute path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    return path;
}

inline std::string WriteText(const std::string& name, const std::string& text) {
    return WriteInput(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace Fuzz
