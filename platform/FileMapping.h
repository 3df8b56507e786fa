// FileMapping.h - a read-only memory view of a whole file, standing in for the
// CreateFile + CreateFileMapping + MapViewOfFile sequence the archive layer uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace win32 {

class FileMapping {
public:
    // Maps the file at a native path read-only; null when it can't be opened or mapped.
    // An empty file maps to a view of size 0 (Data() is then null).
    static std::unique_ptr<FileMapping> Open(const std::string& nativePath);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    const uint8_t* Data() const { return mData; }
    uint64_t Size() const { return mSize; }

private:
    FileMapping(int fd, const uint8_t* data, uint64_t size) : mFd(fd), mData(data), mSize(size) {}
    int mFd;
    const uint8_t* mData;
    uint64_t mSize;
};

}  // namespace win32
