// OrvoAppBase.h - the application object every subsystem reaches through gAppBase.
// The class grows by concern; each section below belongs to one area of the framework.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <set>

#include "framework/app/CritSect.h"

namespace Orvo {

class DDInterface;
class MemoryImage;
class NativeDisplay;

class OrvoAppBase {
public:
    OrvoAppBase();
    virtual ~OrvoAppBase();

    OrvoAppBase(const OrvoAppBase&) = delete;
    OrvoAppBase& operator=(const OrvoAppBase&) = delete;

    // --- Settings, registry, command line, message boxes, cursors, clipboard

    // --- Images, drawing and display services

    // Every live memory image, from the end of its constructor to the start of its
    // destructor; the screen-mode code walks it.
    std::set<MemoryImage*> mLiveImages;
    // Guards mLiveImages and the shared images. The display's own lock takes this role
    // once the display exists; images are also made before it and in headless runs.
    CriticalSection mImageSetLock;
    // Some shared image's reference count fell to 0; the next update frees such images.
    std::atomic<bool> mSharedImageCleanupPending{false};
    // min(i, 255) for a channel sum i of two bytes; the additive drawing looks sums up here.
    std::array<uint8_t, 512> mSaturateTable = MakeSaturateTable();
    DDInterface* mDisplayInterface = nullptr;

    void RegisterMemoryImage(MemoryImage* image);
    void UnregisterMemoryImage(MemoryImage* image);
    // Has the display delete the image's Direct3D textures.
    void DropImageTextures(MemoryImage* image);
    // Whether drawing goes through Direct3D; false while there is no display.
    virtual bool Is3DMode();
    // The display's pixel layout, which images cache their pixels in; null without a display.
    virtual NativeDisplay* GetNativeDisplay();

    static constexpr std::array<uint8_t, 512> MakeSaturateTable() {
        std::array<uint8_t, 512> table{};
        for (int i = 0; i < 512; ++i) table[size_t(i)] = uint8_t(i < 255 ? i : 255);
        return table;
    }

    // --- Sound and music

    // --- Widgets and input
};

// The one application object; null until it is constructed (and in tests that run the
// framework's classes without an application).
extern OrvoAppBase* gAppBase;

}  // namespace Orvo
