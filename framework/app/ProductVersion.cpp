// ProductVersion.cpp - reads the product version of a file through "version.dll".
#include "framework/app/ProductVersion.h"

#include <vector>

#include "platform/Library.h"

namespace Orvo {

std::string ReadFileProductVersion(const std::string& path) {
    using SizeFunc = win32::DWORD (*)(win32::LPCSTR, win32::DWORD*);
    using InfoFunc = win32::BOOL (*)(win32::LPCSTR, win32::DWORD, win32::DWORD, win32::LPVOID);
    using QueryFunc = win32::BOOL (*)(const void*, win32::LPCSTR, win32::LPVOID*, win32::UINT*);
    // The library is loaded at run time and its three functions are looked up by name, so a
    // missing library or export yields an empty string instead of failing.
    win32::HMODULE module = win32::LoadLibraryA("version.dll");
    if (module == nullptr) return std::string();
    const auto sizeOf = reinterpret_cast<SizeFunc>(win32::GetProcAddress(module, "GetFileVersionInfoSizeA"));
    const auto infoOf = reinterpret_cast<InfoFunc>(win32::GetProcAddress(module, "GetFileVersionInfoA"));
    const auto query = reinterpret_cast<QueryFunc>(win32::GetProcAddress(module, "VerQueryValueA"));
    std::string version;
    win32::DWORD handle = 0;
    // If any lookup failed, size stays 0 and the read below is skipped; the handle filled in here
    // is passed back to GetFileVersionInfoA unchanged.
    const win32::DWORD size = sizeOf != nullptr && infoOf != nullptr && query != nullptr ? sizeOf(path.c_str(), &handle) : 0;
    std::vector<char> block(size);
    if (size != 0 && infoOf(path.c_str(), handle, size, block.data())) {
        // The US English keys are tried in order, the Unicode code page first and then Windows
        // Latin-1; the first key that answers wins.
        for (const char* key : {"\\StringFileInfo\\040904B0\\ProductVersion", "\\StringFileInfo\\040904E4\\ProductVersion"}) {
            win32::LPVOID text = nullptr;
            win32::UINT length = 0;
            if (query(block.data(), key, &text, &length) && text != nullptr) {
                // The text points into block, so it is copied into the string here, before block
                // is freed on return.
                version = static_cast<const char*>(text);
                break;
            }
        }
    }
    // The library is freed only after the version has been copied out of block.
    win32::FreeLibrary(module);
    return version;
}

}  // namespace Orvo
