// ImageRegistry.h - what images need of the application that owns them: the set of live
// images, their textures, whether drawing goes through Direct3D, the display's pixel
// layout, and the images shared by file name. The application implements it and registers itself when it is made.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/core/Registered.h"

namespace Orvo {

class Image;
class MemoryImage;
class NativeDisplay;
class SharedImageHandle;
class TextureReader;

// The registered registry (Current) is the one images made without one join.
class ImageRegistry : public Registered<ImageRegistry> {
public:
    virtual void RegisterMemoryImage(MemoryImage* image) = 0;
    virtual void UnregisterMemoryImage(MemoryImage* image) = 0;
    // Has the display delete the image's Direct3D textures.
    virtual void DropImageTextures(MemoryImage* image) = 0;
    // Whether drawing goes through Direct3D; false while there is no display.
    virtual bool Is3DMode() = 0;
    // The display's pixel layout, which images cache their pixels in; null without a display.
    virtual NativeDisplay* GetNativeDisplay() = 0;
    // Where images whose textures hold their only pixels read them back; null without a
    // display that makes textures.
    virtual TextureReader* GetTextureReader() { return nullptr; }
    // The image shared under the file name and variant (names differ only in case count
    // as one), loaded on first use; `created` tells whether this call made the record.
    virtual SharedImageHandle AcquireSharedImage(const std::string& path, const std::string& variant,
                                                 bool* created) = 0;
    // Releases the handle and, when no other handle refers to its record, forgets the record
    // and frees its picture at once: a failed load is then tried afresh by the next caller.
    virtual void DiscardSharedImage(SharedImageHandle& handle) = 0;
    // A new image holding a copy of the source's pixels, cel grid and animation.
    virtual MemoryImage* DuplicateImage(Image* source) = 0;

    // Some shared image's reference count fell to 0; the next update frees such images.
    std::atomic<bool> mSharedImageCleanupPending{false};
    // min(i, 255) for a channel sum i of two bytes; the additive drawing looks sums up here.
    std::array<uint8_t, 512> mSaturateTable = MakeSaturateTable();

    static constexpr std::array<uint8_t, 512> MakeSaturateTable() {
        std::array<uint8_t, 512> table{};
        for (int i = 0; i < 512; ++i) table[size_t(i)] = uint8_t(i < 255 ? i : 255);
        return table;
    }

protected:
    ~ImageRegistry() = default;
};

}  // namespace Orvo
