// FileMapping.cpp - POSIX open + pread behind FileMapping.
#include "platform/FileMapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace win32 {

// Opens a file read-only and serves reads from any offset with pread, so no shared file position
// is kept between calls. Open rejects anything that is not a regular file and records its size,
// and the destructor closes the descriptor.
std::unique_ptr<FileMapping> FileMapping::Open(const std::string& nativePath) {
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileMapping>(new FileMapping(fd, uint64_t(info.st_size)));
}

FileMapping::~FileMapping() {
    if (mFd >= 0) ::close(mFd);
}

size_t FileMapping::Read(uint64_t offset, void* buffer, size_t size) const {
    size_t done = 0;
    while (done < size) {
        if (offset + done > uint64_t(INT64_MAX)) break;
        // Retries after EINTR and stops at end of file or on an error, returning the bytes read so
        // far.
        const ssize_t got = ::pread(mFd, static_cast<uint8_t*>(buffer) + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

}  // namespace win32
