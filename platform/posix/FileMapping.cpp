// FileMapping.cpp - POSIX open + mmap behind FileMapping.
#include "platform/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

std::unique_ptr<FileMapping> FileMapping::Open(const std::string& nativePath) {
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    const uint64_t size = uint64_t(info.st_size);
    if (size == 0) return std::unique_ptr<FileMapping>(new FileMapping(fd, nullptr, 0));
    if (size > uint64_t(SIZE_MAX)) {
        ::close(fd);
        return nullptr;
    }
    void* view = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileMapping>(new FileMapping(fd, static_cast<const uint8_t*>(view), size));
}

FileMapping::~FileMapping() {
    if (mData != nullptr) ::munmap(const_cast<uint8_t*>(mData), size_t(mSize));
    if (mFd >= 0) ::close(mFd);
}

}  // namespace win32
