// VersionInfo.cpp - the "version.dll" pseudo-module: the product version of a program of
// this build (kept in its ".orvo_version" section, put there by this file, which every
// program that links the platform layer carries) or of one of the layer's own modules.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Library.h"
#include "platform/SystemInfo.h"

// The stamp itself: its name is asked for by the link of every program, so that this
// file (and with it the pseudo-module) is always part of the program.
extern "C" __attribute__((used, section(".orvo_version"))) const char orvo_platform_version_info[] = ORVO_VERSION;

namespace win32 {
namespace {

constexpr char VERSION_SECTION[] = ".orvo_version";
constexpr char BLOCK_MAGIC[4] = {'O', 'V', 'I', '1'};
constexpr char PRODUCT_VERSION_KEY[] = "\\StringFileInfo\\040904B0\\ProductVersion";
// A version text is short; a section larger than this is not ours.
constexpr uint64_t MAX_VERSION_BYTES = 256;

using FileHandle = std::unique_ptr<FILE, decltype(&std::fclose)>;

bool ReadAt(FILE* file, uint64_t offset, void* out, size_t size) {
    return std::fseek(file, long(offset), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
}

// The stamp of an ELF program file, or empty.
std::string StampOfFile(const char* path) {
    FileHandle file(std::fopen(path, "rb"), &std::fclose);
    Elf64_Ehdr header{};
    if (!file || !ReadAt(file.get(), 0, &header, sizeof(header))) return "";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
        return "";
    }
    Elf64_Shdr names{};
    if (!ReadAt(file.get(), header.e_shoff + uint64_t(header.e_shstrndx) * sizeof(Elf64_Shdr), &names, sizeof(names))) {
        return "";
    }
    for (uint16_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        char name[sizeof(VERSION_SECTION)] = {};
        if (!ReadAt(file.get(), header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), &section, sizeof(section)) ||
            section.sh_name >= names.sh_size ||
            !ReadAt(file.get(), names.sh_offset + section.sh_name, name, sizeof(name)) ||
            std::memcmp(name, VERSION_SECTION, sizeof(VERSION_SECTION)) != 0) {
            continue;
        }
        if (section.sh_size == 0 || section.sh_size > MAX_VERSION_BYTES) return "";
        std::string text(size_t(section.sh_size), '\0');
        if (!ReadAt(file.get(), section.sh_offset, text.data(), text.size())) return "";
        return text.substr(0, text.find('\0'));
    }
    return "";
}

// A bare module name ("ddraw.dll") is one of this layer's modules when one by that name
// is loaded: they are built with the program, on the backend library they name.
std::string VersionOf(const char* path) {
    if (path == nullptr) return "";
    if (std::strchr(path, '/') == nullptr && GetModuleHandleA(path) != nullptr) {
        return std::string(ORVO_VERSION) + " (" + platform::BackendVersionText() + ")";
    }
    return StampOfFile(path);
}

// Our version block: the magic, then the product version and its terminating zero.
DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
    if (handle != nullptr) *handle = 0;
    const std::string version = VersionOf(path);
    return version.empty() ? 0 : DWORD(sizeof(BLOCK_MAGIC) + version.size() + 1);
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD length, LPVOID data) {
    const std::string version = VersionOf(path);
    if (version.empty() || data == nullptr || length < sizeof(BLOCK_MAGIC) + version.size() + 1) return FALSE;
    auto* bytes = static_cast<char*>(data);
    std::memcpy(bytes, BLOCK_MAGIC, sizeof(BLOCK_MAGIC));
    std::memcpy(bytes + sizeof(BLOCK_MAGIC), version.c_str(), version.size() + 1);
    return TRUE;
}

BOOL VerQueryValueA(const void* block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr ||
        std::memcmp(block, BLOCK_MAGIC, sizeof(BLOCK_MAGIC)) != 0 || std::strcmp(subBlock, PRODUCT_VERSION_KEY) != 0) {
        return FALSE;
    }
    auto* text = const_cast<char*>(static_cast<const char*>(block) + sizeof(BLOCK_MAGIC));
    *buffer = text;
    *length = UINT(std::strlen(text) + 1);
    return TRUE;
}

const ModuleRegistration gVersionModule("version.dll",
                                        {{"GetFileVersionInfoSizeA", ToFarProc(&GetFileVersionInfoSizeA)},
                                         {"GetFileVersionInfoA", ToFarProc(&GetFileVersionInfoA)},
                                         {"VerQueryValueA", ToFarProc(&VerQueryValueA)}});

}  // namespace
}  // namespace win32
