// PakInterface.h - the read-only pak archive (scrambled, read in place) and the
// pak-aware file functions through which every data file of the framework is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "platform/FileMapping.h"
#include "platform/Files.h"
#include "platform/Win32Types.h"

namespace Orvo {

constexpr uint32_t PAK_MAGIC = 0xBAC04AC0u;
constexpr uint32_t PAK_VERSION = 0;
// Every byte of an archive is stored exclusive-ored with this key.
constexpr uint8_t PAK_SCRAMBLE_KEY = 0xF7;
// Flag bit of a table record that ends the table.
constexpr uint8_t PAK_FLAG_TABLE_END = 0x80;
// Room of a normalised name: 255 characters and the terminator.
constexpr size_t PAK_MAX_PATH = 256;

// One added archive, kept open until the process ends.
struct PakCollection {
    std::unique_ptr<win32::FileMapping> mFileHandle;  // the open file
    uint64_t mFileSize = 0;                           // its size when it was added
};

// One servable entry; its data lay wholly inside its collection's file when it was added.
// Should the file shrink later, reads of the part that went come back short.
struct PakRecord {
    PakCollection* mCollection = nullptr;
    std::string mFileName;  // as stored, case kept
    win32::FILETIME mFileTime{};
    int64_t mStartPos = 0;  // offset of the data from the start of the file
    int64_t mSize = 0;
};

constexpr size_t PAK_READ_AHEAD = 4096;

// One open file: an archive entry (mRecord set) or a disk file (mFP set).
struct PakFileHandle {
    PakRecord* mRecord = nullptr;
    int64_t mPos = 0;  // read position within the entry, always within 0..mSize
    FILE* mFP = nullptr;
    // Entry bytes (descrambled) read ahead for the character reads: mAheadLength of them
    // from entry offset mAheadStart.
    int64_t mAheadStart = 0;
    size_t mAheadLength = 0;
    uint8_t mAhead[PAK_READ_AHEAD] = {};
};

// One search behind the handle FFindFirst returns.
struct PakFindData {
    win32::HANDLE mFindHandle = win32::INVALID_HANDLE_VALUE;
    std::string mLastName;
    std::string mPattern;
};

class PakInterfaceBase {
public:
    virtual PakFileHandle* FOpenWide(const wchar_t* fileName, const wchar_t* access);
    virtual PakFileHandle* FOpen(const char* fileName, const char* access) = 0;
    virtual int FClose(PakFileHandle* file) = 0;
    virtual int FSeek(PakFileHandle* file, long offset, int origin) = 0;
    virtual long FTell(PakFileHandle* file) = 0;
    virtual int FRead(void* buffer, int elementSize, int count, PakFileHandle* file) = 0;
    virtual int FGetC(PakFileHandle* file) = 0;
    virtual int UnGetC(int c, PakFileHandle* file) = 0;
    virtual wchar_t* FGetSWide(wchar_t* buffer, int size, PakFileHandle* file);
    virtual char* FGetS(char* buffer, int size, PakFileHandle* file) = 0;
    virtual int FEof(PakFileHandle* file) = 0;
    virtual win32::HANDLE FFindFirst(const char* pattern, win32::WIN32_FIND_DATAA* data) = 0;
    virtual win32::BOOL FFindNext(win32::HANDLE find, win32::WIN32_FIND_DATAA* data) = 0;
    virtual win32::BOOL FFindClose(win32::HANDLE find) = 0;

protected:
    ~PakInterfaceBase() = default;
};

class PakInterface final : public PakInterfaceBase {
public:
    PakInterface();
    // Never called for the process-wide instance; an interface that is published
    // withdraws itself first.
    ~PakInterface();
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    bool AddPakFile(const std::string& fileName);

    PakFileHandle* FOpen(const char* fileName, const char* access) override;
    int FClose(PakFileHandle* file) override;
    int FSeek(PakFileHandle* file, long offset, int origin) override;
    long FTell(PakFileHandle* file) override;
    int FRead(void* buffer, int elementSize, int count, PakFileHandle* file) override;
    int FGetC(PakFileHandle* file) override;
    int UnGetC(int c, PakFileHandle* file) override;
    char* FGetS(char* buffer, int size, PakFileHandle* file) override;
    int FEof(PakFileHandle* file) override;
    // Archive entries first (in key order), then the disk's matches.
    win32::HANDLE FFindFirst(const char* pattern, win32::WIN32_FIND_DATAA* data) override;
    win32::BOOL FFindNext(win32::HANDLE find, win32::WIN32_FIND_DATAA* data) override;
    win32::BOOL FFindClose(win32::HANDLE find) override;

    bool FindNextPakMatch(PakFindData* find, win32::WIN32_FIND_DATAA* data);

    std::list<PakCollection> mPakCollectionList;
    std::map<std::string, PakRecord> mPakRecordMap;

private:
    bool ReadPakTable(PakCollection* collection, const std::string& fileName);
};

// The interface published for this process, or null while none is.
PakInterfaceBase* GetSharedPakInterface();

// Upper-cases the letters a-z only.
std::string PakStringToUpper(const std::string& text);

// The lookup form of a name into out (room for PAK_MAX_PATH bytes). A name whose
// lookup form would not fit is cut at 255 characters.
void PakNormalizePath(const char* in, char* out);
// The same, telling whether the whole name fitted.
bool PakNormalizePathFits(const char* in, char* out);

// Standard I/O look-alikes: through the published interface, or stdio without one.
PakFileHandle* PakFOpen(const char* fileName, const char* access);
int PakFClose(PakFileHandle* file);
int PakFSeek(PakFileHandle* file, long offset, int origin);
long PakFTell(PakFileHandle* file);
int PakFRead(void* buffer, int elementSize, int count, PakFileHandle* file);
int PakFGetC(PakFileHandle* file);
int PakUnGetC(int c, PakFileHandle* file);
int PakFEof(PakFileHandle* file);

}  // namespace Orvo
