// ResourceHost.h - what the resource manager needs of the application: its images, the
// shared images by file name, image files read into surface images, and its sound manager.
// The application implements it and registers itself when it is made.
#pragma once

#include <string>

#include "framework/core/Registered.h"

namespace Orvo {

class DDImage;
class ImageRegistry;
class SharedImageHandle;
class SoundManager;

class ResourceHost : public Registered<ResourceHost> {
public:
    // The registry that owns the application's images and shared images.
    virtual ImageRegistry* GetImageRegistry() = 0;
    // A new image holding the file's pixels (the caller owns it), null when unreadable.
    virtual DDImage* LoadImageFromFile(const std::string& path, bool commitBits) = 0;
    // Releases the handle and forgets its shared image when no other handle holds it, so
    // that the next acquisition under the same name reads the file again.
    virtual void DiscardSharedImage(SharedImageHandle& handle) = 0;
    // Null while the application has none.
    virtual SoundManager* GetSoundManager() = 0;

protected:
    ~ResourceHost() = default;
};

}  // namespace Orvo
