// SharedImage.h - an image shared by file name and variant, and the handle that counts
// as one reference to it while it refers to it.
#pragma once

#include <atomic>

namespace Orvo {

class Image;
class MemoryImage;

class SharedImage {
public:
    Image* mImage = nullptr;       // the application deletes it once no handle refers here
    std::atomic<int> mRefCount{0};  // handles on the main and the loading thread change it

    SharedImage() = default;
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
};

class SharedImageHandle {
public:
    SharedImage* mSharedImage = nullptr;
    Image* mUnsharedImage = nullptr;  // an image held directly instead of a shared one
    bool mOwnsUnshared = false;       // set by an owner that hands its image over

    SharedImageHandle() = default;
    SharedImageHandle(SharedImage* sharedImage);
    // Refers to the same record and holds the same unshared image, without owning it.
    SharedImageHandle(const SharedImageHandle& other);
    ~SharedImageHandle();

    // Each assignment releases what the handle held first.
    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle& operator=(SharedImage* sharedImage);
    SharedImageHandle& operator=(Image* image);

    void Release();
    Image* GetImage() const;
    Image* GetSharedImageImage() const;
    operator Image*() const { return GetImage(); }
    operator MemoryImage*() const;

private:
    static void AddRef(SharedImage* sharedImage);
    void DropSharedReference();
};

}  // namespace Orvo
