// PakInterface.cpp - archive registration, the descrambling entry reads and the
// process-wide publication of the interface.
#include "framework/resources/PakInterface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace Orvo {

namespace {

// Stands in for the per-process named shared mapping that holds the published
// interface: one word, zero until an interface publishes itself.
std::atomic<PakInterfaceBase*> gSharedPakInterface{nullptr};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool IsReadMode(const char* access) {
    std::string mode;
    for (const char* p = access; *p != 0; ++p) mode += UpperAscii(*p);
    return mode == "R" || mode == "RB" || mode == "RT";
}

uint8_t Descramble(uint8_t stored) { return uint8_t(stored ^ PAK_SCRAMBLE_KEY); }

// Copies up to `count` entry bytes from entry offset `at`, descrambled; the count copied,
// short where the archive file has shrunk since it was added.
size_t ReadEntryBytes(const PakRecord* record, int64_t at, uint8_t* target, size_t count) {
    const size_t got = record->mCollection->mFileHandle->Read(uint64_t(record->mStartPos + at), target, count);
    for (size_t i = 0; i < got; ++i) target[i] = Descramble(target[i]);
    return got;
}

// A read that came back short: the archive file lost the rest of the entry, which then
// counts as ended, so a loop reading to the end stops.
void EndAfterShortRead(PakFileHandle* file) { file->mPos = file->mRecord->mSize; }

// The entry's byte at the handle's position (the caller checks it lies inside the
// entry), or EOF when the archive file no longer holds it.
int EntryByte(PakFileHandle* file) {
    const int64_t offset = file->mPos - file->mAheadStart;
    if (offset >= 0 && offset < int64_t(file->mAheadLength)) return file->mAhead[offset];
    const int64_t left = file->mRecord->mSize - file->mPos;
    file->mAheadStart = file->mPos;
    file->mAheadLength = ReadEntryBytes(file->mRecord, file->mPos, file->mAhead,
                                        size_t(std::min<int64_t>(left, int64_t(PAK_READ_AHEAD))));
    if (file->mAheadLength > 0) return file->mAhead[0];
    EndAfterShortRead(file);
    return EOF;
}

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

bool HasDriveLetter(const char* name) {
    const char letter = UpperAscii(name[0]);
    return letter >= 'A' && letter <= 'Z' && name[1] == ':';
}

// When an absolute name lies inside the current directory, the length of the
// directory prefix (with its separator) to drop; 0 otherwise.
size_t CurrentDirectoryPrefix(const char* in) {
    const bool drive = HasDriveLetter(in);
    if (!drive && !IsSeparator(in[0])) return 0;
    char cwd[4096];
    const win32::DWORD length = win32::GetCurrentDirectoryA(sizeof(cwd), cwd);
    if (length == 0 || length >= sizeof(cwd)) return 0;
    std::string prefix(cwd, length);
    if (prefix.empty() || !IsSeparator(prefix.back())) prefix += '\\';
    // The file tree here has one root, which a drive letter names: a current directory
    // without a drive is compared with what follows the name's "X:".
    const size_t skip = drive && !HasDriveLetter(prefix.c_str()) ? 2 : 0;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char a = in[skip + i];
        const char b = prefix[i];
        if (a == 0) return 0;
        if (IsSeparator(a) && IsSeparator(b)) continue;
        if (UpperAscii(a) != UpperAscii(b)) return 0;
    }
    return skip + prefix.size();
}

}  // namespace

PakFileHandle* PakInterfaceBase::FOpenWide(const wchar_t*, const wchar_t*) { return nullptr; }

wchar_t* PakInterfaceBase::FGetSWide(wchar_t* buffer, int, PakFileHandle*) { return buffer; }

PakInterfaceBase* GetSharedPakInterface() { return gSharedPakInterface.load(std::memory_order_acquire); }

std::string PakStringToUpper(const std::string& text) {
    std::string upper(text);
    for (char& c : upper) c = UpperAscii(c);
    return upper;
}

bool PakNormalizePathFits(const char* in, char* out) {
    constexpr size_t limit = PAK_MAX_PATH - 1;
    const char* start = in + CurrentDirectoryPrefix(in);
    const char* p = start;
    size_t length = 0;
    bool fits = true;
    while (*p != 0) {
        const char c = *p;
        if (IsSeparator(c)) {
            ++p;
            if (length > 0 && out[length - 1] == '\\') continue;
            if (length == limit) { fits = false; break; }
            out[length++] = '\\';
        } else if (c == '.' && p[1] == '.' && p > start && IsSeparator(p[-1])) {
            // A ".." component takes back the component before it; a leading '\' stays,
            // and one that finds nothing left to take back is dropped.
            const bool rooted = length > 0 && out[0] == '\\';
            if (length > 0) --length;
            while (length > 0 && out[length - 1] != '\\') --length;
            if (length == 0 && rooted) length = 1;
            p += 2;
            while (IsSeparator(*p)) ++p;
        } else {
            if (length == limit) { fits = false; break; }
            out[length++] = UpperAscii(c);
            ++p;
        }
    }
    out[length] = 0;
    return fits;
}

void PakNormalizePath(const char* in, char* out) { PakNormalizePathFits(in, out); }

PakInterface::PakInterface() {
    PakInterfaceBase* expected = nullptr;
    gSharedPakInterface.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
}

PakInterface::~PakInterface() {
    PakInterfaceBase* self = this;
    gSharedPakInterface.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

bool PakInterface::AddPakFile(const std::string& fileName) {
    std::unique_ptr<win32::FileMapping> mapping = win32::FileMapping::Open(win32::ToNativePath(fileName));
    if (mapping == nullptr) return false;

    PakCollection& collection = mPakCollectionList.emplace_back();
    collection.mFileSize = mapping->Size();
    collection.mFileHandle = std::move(mapping);

    PakRecord& own = mPakRecordMap[PakStringToUpper(fileName)];
    own = PakRecord{};
    own.mCollection = &collection;
    own.mFileName = fileName;
    own.mStartPos = 0;
    own.mSize = int64_t(collection.mFileSize);

    return ReadPakTable(&collection, fileName);
}

// Reads the header and table through the archive's own record. Entries are kept
// aside until the table end is known, and only those whose data lies wholly inside
// the file are registered: a corrupt table can't point a read outside the file.
bool PakInterface::ReadPakTable(PakCollection* collection, const std::string& fileName) {
    PakFileHandle* file = FOpen(fileName.c_str(), "rb");
    if (file == nullptr) return false;

    uint8_t header[8];
    if (FRead(header, 1, 8, file) != 8 || LittleEndian32(header) != PAK_MAGIC ||
        LittleEndian32(header + 4) != PAK_VERSION) {
        FClose(file);
        return false;
    }

    std::vector<PakRecord> entries;
    uint64_t runningOffset = 0;
    for (;;) {
        uint8_t flags = 0;
        if (FRead(&flags, 1, 1, file) == 0 || (flags & PAK_FLAG_TABLE_END) != 0) break;
        uint8_t nameLength = 0;
        char name[256];
        uint8_t sizeAndTime[12];
        if (FRead(&nameLength, 1, 1, file) != 1 || FRead(name, 1, nameLength, file) != nameLength ||
            FRead(sizeAndTime, 1, 12, file) != 12) {
            break;  // a record cut short: the table ends with the last whole one
        }
        PakRecord record;
        record.mCollection = collection;
        record.mFileName.assign(name, nameLength);
        record.mSize = LittleEndian32(sizeAndTime);
        record.mFileTime.dwLowDateTime = LittleEndian32(sizeAndTime + 4);
        record.mFileTime.dwHighDateTime = LittleEndian32(sizeAndTime + 8);
        record.mStartPos = int64_t(runningOffset);
        runningOffset += uint64_t(record.mSize);
        entries.push_back(std::move(record));
    }
    const uint64_t tableEnd = uint64_t(FTell(file));
    FClose(file);

    for (PakRecord& record : entries) {
        const uint64_t start = tableEnd + uint64_t(record.mStartPos);
        if (start > collection->mFileSize || uint64_t(record.mSize) > collection->mFileSize - start) {
            continue;
        }
        record.mStartPos = int64_t(start);
        mPakRecordMap[PakStringToUpper(record.mFileName)] = std::move(record);
    }
    return true;
}

PakFileHandle* PakInterface::FOpen(const char* fileName, const char* access) {
    if (IsReadMode(access)) {
        char key[PAK_MAX_PATH];
        if (PakNormalizePathFits(fileName, key)) {
            auto found = mPakRecordMap.find(key);
            if (found != mPakRecordMap.end()) return new PakFileHandle{&found->second, 0, nullptr};
        }
    }
    FILE* fp = win32::OpenFile(fileName, access);
    if (fp == nullptr) return nullptr;
    return new PakFileHandle{nullptr, 0, fp};
}

int PakInterface::FClose(PakFileHandle* file) {
    if (file->mRecord == nullptr) std::fclose(file->mFP);
    delete file;
    return 0;
}

int PakInterface::FSeek(PakFileHandle* file, long offset, int origin) {
    if (file->mRecord == nullptr) return std::fseek(file->mFP, offset, origin);
    const int64_t size = file->mRecord->mSize;
    int64_t base = 0;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = file->mPos; break;
        case SEEK_END: base = size; break;
        default: return 0;
    }
    // base lies within 0..size (at most 2^32), so the clamp below needs no overflow check
    // once offset itself is clamped to a range that can't overflow.
    const int64_t step = std::clamp<int64_t>(int64_t(offset), -(int64_t(1) << 40), int64_t(1) << 40);
    file->mPos = std::clamp<int64_t>(base + step, 0, size);
    return 0;
}

long PakInterface::FTell(PakFileHandle* file) {
    if (file->mRecord == nullptr) return std::ftell(file->mFP);
    return long(file->mPos);
}

int PakInterface::FRead(void* buffer, int elementSize, int count, PakFileHandle* file) {
    if (file->mRecord == nullptr) {
        if (elementSize <= 0 || count <= 0) return 0;
        return int(std::fread(buffer, size_t(elementSize), size_t(count), file->mFP));
    }
    if (elementSize <= 0 || count <= 0) return 0;
    const int64_t wanted = int64_t(elementSize) * int64_t(count);
    const int64_t bytes = std::min(wanted, file->mRecord->mSize - file->mPos);
    if (bytes <= 0) return 0;
    // A shrunken archive file gives fewer bytes: whole elements of them are reported.
    const size_t got = ReadEntryBytes(file->mRecord, file->mPos, static_cast<uint8_t*>(buffer), size_t(bytes));
    file->mPos += int64_t(got);
    if (got < size_t(bytes)) EndAfterShortRead(file);
    return int(int64_t(got) / elementSize);
}

int PakInterface::FGetC(PakFileHandle* file) {
    if (file->mRecord == nullptr) return std::fgetc(file->mFP);
    while (file->mPos < file->mRecord->mSize) {
        const int c = EntryByte(file);
        if (c == EOF) return EOF;
        ++file->mPos;
        if (c != '\r') return c;
    }
    return EOF;
}

int PakInterface::UnGetC(int c, PakFileHandle* file) {
    if (file->mRecord == nullptr) return std::ungetc(c, file->mFP);
    if (file->mPos > 0) --file->mPos;
    return c;
}

char* PakInterface::FGetS(char* buffer, int size, PakFileHandle* file) {
    if (file->mRecord == nullptr) return std::fgets(buffer, size, file->mFP);
    if (file->mPos >= file->mRecord->mSize) return nullptr;
    if (size <= 0) return nullptr;
    int stored = 0;
    while (stored < size - 1 && file->mPos < file->mRecord->mSize) {
        const int c = EntryByte(file);
        if (c == EOF && stored == 0) return nullptr;
        if (c == EOF) break;
        ++file->mPos;
        if (c == '\r') continue;
        buffer[stored++] = char(c);
        if (c == '\n') break;
    }
    buffer[stored] = 0;
    return buffer;
}

int PakInterface::FEof(PakFileHandle* file) {
    if (file->mRecord == nullptr) return std::feof(file->mFP);
    return file->mPos >= file->mRecord->mSize ? 1 : 0;
}

}  // namespace Orvo
