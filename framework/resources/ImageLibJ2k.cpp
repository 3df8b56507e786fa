// ImageLibJ2k.cpp - the JPEG-2000 reader: the codec library is loaded by name and
// reads the file through callbacks over the pak-aware file functions. Without the
// library every JPEG-2000 file yields null.
#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"
#include "platform/Library.h"

namespace Orvo::ImageLib {

// The oldest codec version whose decoding the reader relies on.
constexpr int J2K_MIN_VERSION = 0x120000;

struct J2kCallbacks {
    int (*mSeek)(void* file, int offset);
    int (*mRead)(void* buffer, int size, void* file);
    void (*mClose)(void* file);
};

int J2kPakSeek(void* file, int offset) { return PakFSeek(static_cast<PakFileHandle*>(file), offset, SEEK_SET); }

int J2kPakRead(void* buffer, int size, void* file) {
    return PakFRead(buffer, 1, size, static_cast<PakFileHandle*>(file));
}

void J2kPakClose(void*) {}

namespace {

struct J2kFunctions {
    int (*getVersion)();
    // The callback record goes through untyped, as the codec's C interface declares it.
    void* (*openCustom)(void* file, void* callbacks);
    void* (*openFile)(const char* fileName);
    int (*close)(void* image);
    int (*getInfo)(void* image, int* width, int* height, int* components);
    int (*getResolutionDimensions)(void* image, int level, int* width, int* height);
    int (*decode)(void* image, unsigned char** buffer, int* size, const char* options, int* pitch);
    int (*getLastError)();
    const char* (*getErrorStr)(int error);
};

J2kFunctions gJ2k{};
bool gJ2kFirstCall = true;

template <typename F>
bool Lookup(F& function, const char* name) {
    function = reinterpret_cast<F>(win32::GetProcAddress(gJ2kCodecModule, name));
    return function != nullptr;
}

bool LookUpJ2kFunctions() {
    return Lookup(gJ2k.getVersion, "_J2K_getVersion@0") && Lookup(gJ2k.openCustom, "_J2K_OpenCustom@8") &&
           Lookup(gJ2k.openFile, "_J2K_OpenFile@4") && Lookup(gJ2k.close, "_J2K_Close@4") &&
           Lookup(gJ2k.getInfo, "_J2K_GetInfo@16") &&
           Lookup(gJ2k.getResolutionDimensions, "_J2K_GetResolutionDimensions@16") &&
           Lookup(gJ2k.decode, "_J2K_Decode@20") && Lookup(gJ2k.getLastError, "_J2K_getLastError@0") &&
           Lookup(gJ2k.getErrorStr, "_J2K_getErrorStr@4");
}

// True when the table holds every function (a codec loaded again after it was
// found unusable never gets a table, so it is never called).
bool J2kTableComplete() {
    return gJ2k.getVersion && gJ2k.openCustom && gJ2k.openFile && gJ2k.close && gJ2k.getInfo &&
           gJ2k.getResolutionDimensions && gJ2k.decode && gJ2k.getLastError && gJ2k.getErrorStr;
}

Image* DecodeJ2k(PakFileHandle* file) {
    if (gJ2kFirstCall) {
        gJ2kFirstCall = false;
        if (!LookUpJ2kFunctions() || gJ2k.getVersion() < J2K_MIN_VERSION) {
            gJ2k = J2kFunctions{};
            FreeJ2kCodec();
            return nullptr;
        }
    }
    if (!J2kTableComplete()) return nullptr;

    J2kCallbacks callbacks{J2kPakSeek, J2kPakRead, J2kPakClose};
    void* codecImage = gJ2k.openCustom(file, &callbacks);
    if (codecImage == nullptr) {
        gJ2k.getErrorStr(gJ2k.getLastError());
        return nullptr;
    }
    int width = 0, height = 0, components = 0;
    if (gJ2k.getInfo(codecImage, &width, &height, &components) != 0) {
        gJ2k.close(codecImage);
        return nullptr;
    }
    gJ2k.getResolutionDimensions(codecImage, 0, &width, &height);

    std::unique_ptr<uint32_t[]> bits(AllocImageBits(width, height));
    if (bits == nullptr) {
        gJ2k.close(codecImage);
        return nullptr;
    }
    unsigned char* buffer = reinterpret_cast<unsigned char*>(bits.get());
    int size = width * height * 4;
    int pitch = width * 4;
    if (gJ2k.decode(codecImage, &buffer, &size, "bpp=4,rl=0", &pitch) != 0) {
        gJ2k.close(codecImage);
        return nullptr;
    }
    // A codec that hands back a buffer of its own keeps it; its pixels are copied.
    if (buffer != reinterpret_cast<unsigned char*>(bits.get()) && buffer != nullptr && size > 0) {
        std::memcpy(bits.get(), buffer, std::min<size_t>(size_t(size), size_t(width) * size_t(height) * 4));
    }
    gJ2k.close(codecImage);
    if (gIgnoreJ2kAlpha) {
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) bits[i] |= 0xFF000000u;
    }
    return new Image(width, height, bits.release());
}

}  // namespace

void LoadJ2kCodec() { gJ2kCodecModule = win32::LoadLibraryA("j2k-codec.dll"); }

void FreeJ2kCodec() {
    if (gJ2kCodecModule == nullptr) return;
    win32::FreeLibrary(gJ2kCodecModule);
    gJ2kCodecModule = nullptr;
}

Image* ReadJ2kImage(const std::string& fileName) {
    if (gJ2kCodecModule == nullptr) return nullptr;
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;
    Image* image = DecodeJ2k(file);
    PakFClose(file);
    return image;
}

}  // namespace Orvo::ImageLib
