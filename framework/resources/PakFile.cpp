// PakFile.cpp - the pak-aware file functions: every call goes to the published pak
// interface, or to standard I/O when the process has none.
#include "framework/resources/PakInterface.h"

namespace Orvo {

// Without a published interface the handle wraps the FILE* with no record and position 0; it must
// be released through PakFClose, which deletes it.
PakFileHandle* PakFOpen(const char* fileName, const char* access) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FOpen(fileName, access);
    FILE* fp = win32::OpenFile(fileName, access);
    if (fp == nullptr) return nullptr;
    return new PakFileHandle{nullptr, 0, fp};
}

// Routing is decided on each call, so the handle should be closed while the same interface is
// published as when it was opened.
int PakFClose(PakFileHandle* file) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FClose(file);
    const int result = std::fclose(file->mFP);
    delete file;
    return result;
}

int PakFSeek(PakFileHandle* file, long offset, int origin) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FSeek(file, offset, origin);
    return std::fseek(file->mFP, offset, origin);
}

long PakFTell(PakFileHandle* file) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FTell(file);
    return std::ftell(file->mFP);
}

// Returns the count of whole elements read, as fread does.
int PakFRead(void* buffer, int elementSize, int count, PakFileHandle* file) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FRead(buffer, elementSize, count, file);
    // A zero or negative size or count reads nothing rather than becoming a huge size_t in fread.
    if (elementSize <= 0 || count <= 0) return 0;
    return int(std::fread(buffer, size_t(elementSize), size_t(count), file->mFP));
}

int PakFGetC(PakFileHandle* file) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FGetC(file);
    return std::fgetc(file->mFP);
}

int PakUnGetC(int c, PakFileHandle* file) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->UnGetC(c, file);
    return std::ungetc(c, file->mFP);
}

int PakFEof(PakFileHandle* file) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FEof(file);
    return std::feof(file->mFP);
}

}  // namespace Orvo
