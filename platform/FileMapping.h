// FileMapping.h - read-only access to a whole file at any offset, standing in for the
// CreateFile + CreateFileMapping + MapViewOfFile sequence the archive layer uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace win32 {

// Reads go through pread rather than a memory view: a file that another process cuts
// short while it is open then gives short reads, never a fault on a vanished page.
class FileMapping {
public:
    // Opens a regular file read-only; null when it can't be opened.
    static std::unique_ptr<FileMapping> Open(const std::string& nativePath);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // The file's size when it was opened.
    uint64_t Size() const { return mSize; }
    // Copies up to `size` bytes from `offset`; the count copied, short (down to 0)
    // where the file ends now or a read fails.
    size_t Read(uint64_t offset, void* buffer, size_t size) const;

private:
    FileMapping(int fd, uint64_t size) : mFd(fd), mSize(size) {}
    int mFd;
    uint64_t mSize;
};

}  // namespace win32
