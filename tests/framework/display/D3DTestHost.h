// D3DTestHost.h - a display host for Direct3D tests: a minimised switch, a 3D switch, a
// demo playback switch, the registry values written, its Direct3D interface as the images' texture reader, and the
// texture limits of a roomy device set and restored.
#pragma once

#include <map>
#include <string>

#include "framework/core/DemoResultTap.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DisplayHost.h"
#include "framework/graphics/SharedImage.h"
#include "framework/graphics/TextureReader.h"

namespace displaytest {

class D3DTestHost final : public Orvo::DisplayHost, public Orvo::TextureReader, public Orvo::DemoResultTap {
public:
    D3DTestHost() {
        mPreviousHost = Orvo::DisplayHost::Current();
        Orvo::DisplayHost::SetCurrent(this);
    }
    ~D3DTestHost() { Orvo::DisplayHost::SetCurrent(mPreviousHost); }
    D3DTestHost(const D3DTestHost&) = delete;
    D3DTestHost& operator=(const D3DTestHost&) = delete;

    bool minimized = false;
    bool playingDemo = false;
    bool is3D = false;
    std::string registryKey = "OrvoTests\\D3D";
    std::map<std::string, std::string> written;
    // Images made on this host drop their textures here when they die.
    Orvo::D3DInterface* d3d = nullptr;

    bool IsMinimized() const override { return minimized; }
    std::string GetRegistryKey() const override { return registryKey; }
    Orvo::DemoResultTap* GetDemoResultTap() override { return this; }
    // A playback with nothing recorded: the live values stay.
    bool IsReplaying() const override { return playingDemo; }
    void SyncBuffer(Orvo::Buffer&) override {}
    bool IsScreenImage(const Orvo::Image*) override { return false; }
    bool WriteRegistryString(const std::string& name, const std::string& value) override {
        written[name] = value;
        return true;
    }
    void RegisterMemoryImage(Orvo::MemoryImage*) override {}
    void UnregisterMemoryImage(Orvo::MemoryImage* image) override { DropImageTextures(image); }
    void DropImageTextures(Orvo::MemoryImage* image) override {
        if (d3d != nullptr) d3d->DropImageTextures(image);
    }
    Orvo::TextureReader* GetTextureReader() override { return this; }
    bool ReadBackTextures(Orvo::MemoryImage* image) override { return d3d != nullptr && d3d->ReadBackTextures(image); }
    bool Is3DMode() override { return is3D; }
    Orvo::NativeDisplay* GetNativeDisplay() override { return nullptr; }
    Orvo::SharedImageHandle AcquireSharedImage(const std::string&, const std::string&, bool*) override {
        return Orvo::SharedImageHandle();
    }
    void DiscardSharedImage(Orvo::SharedImageHandle& handle) override { handle.Release(); }
    Orvo::MemoryImage* DuplicateImage(Orvo::Image*) override { return nullptr; }

private:
    Orvo::DisplayHost* mPreviousHost = nullptr;
};

// Minimum 1 x 1, maximum 1024 x 1024, aspect 65536 and the given formats for one test.
struct RoomyLimits {
    explicit RoomyLimits(int formats = Orvo::PIXELFORMAT_A8R8G8B8 | Orvo::PIXELFORMAT_A4R4G4B4 |
                                       Orvo::PIXELFORMAT_R5G6B5) {
        Set(1, 1, 1024, 1024, 65536, formats);
    }
    ~RoomyLimits() { Set(64, 64, 64, 64, 1, 0); }
    static void Set(int minW, int minH, int maxW, int maxH, int aspect, int formats) {
        Orvo::gMinTextureWidth = minW;
        Orvo::gMinTextureHeight = minH;
        Orvo::gMaxTextureWidth = maxW;
        Orvo::gMaxTextureHeight = maxH;
        Orvo::gMaxTextureAspectRatio = aspect;
        Orvo::gSupportedPixelFormats = formats;
    }
};

}  // namespace displaytest
