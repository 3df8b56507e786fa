// ImageLib.cpp - the decoded image record, the globals and the extension dispatch of
// LoadImageFile with its companion alpha images.
#include "framework/resources/ImageLib.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

namespace Orvo::ImageLib {

// When false, LoadImageFile ignores its lookForAlphaImage argument and never reads a companion.
bool gAutoLoadAlpha = true;
// ORed into every pixel of an image found only as an alpha companion; the default makes such
// pixels white under their alpha.
thread_local uint32_t gAlphaComposeColor = 0xFFFFFF;
bool gIgnoreJ2kAlpha = true;
win32::HMODULE gJ2kCodecModule = nullptr;

Image::~Image() { delete[] mBits; }

namespace {
// Starts at the full bound on each thread; only PixelBudgetScope changes it.
thread_local size_t gPixelBudget = MAX_IMAGE_PIXELS;
}  // namespace

size_t PixelBudget() { return gPixelBudget; }

PixelBudgetScope::PixelBudgetScope(size_t pixels) : mSaved(gPixelBudget) {
    // A scope can only lower the budget: with 1000 left, PixelBudgetScope(5000) still leaves 1000.
    gPixelBudget = std::min(pixels, gPixelBudget);
}

PixelBudgetScope::~PixelBudgetScope() { gPixelBudget = mSaved; }

namespace {

bool FitsBudget(int64_t width, int64_t height) {
    const int64_t budget = int64_t(PixelBudget());
    if (width < 1 || height < 1) return false;
    // Dividing instead of multiplying keeps width * height from overflowing. With a budget of 100,
    // 10 x 10 passes (10 <= 100 / 10), while 10 x 11 fails (11 > 100 / 11 = 9).
    return width <= budget && height <= budget / width;
}

}  // namespace

uint32_t* AllocImageBits(int64_t width, int64_t height) {
    if (!FitsBudget(width, height)) return nullptr;
    // The trailing () zero-fills every word, the spare one included.
    return new (std::nothrow) uint32_t[size_t(width) * size_t(height) + 1]();
}

uint32_t* AllocImageBitsForOverwrite(int64_t width, int64_t height) {
    if (!FitsBudget(width, height)) return nullptr;
    return new (std::nothrow) uint32_t[size_t(width) * size_t(height) + 1];
}

namespace {

struct Reader {
    const char* mExtension;
    Image* (*mRead)(const std::string&);
};

// For a name without an extension, readers are tried in this order and the first image read wins.
constexpr Reader READERS[] = {
    {".tga", ReadTgaImage}, {".jpg", ReadJpegImage}, {".png", ReadPngImage},
    {".gif", ReadGifImage}, {".j2k", ReadJ2kImage},  {".jp2", ReadJ2kImage},
};

bool EqualNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // Both strings must end together, so ".jpeg" does not match ".jpg".
    return i == a.size() && b[i] == 0;
}

// Puts the blue channel of the alpha image into the main image's alpha.
void MergeAlpha(Image* main, const Image* alpha) {
    // A companion of another size leaves the main image's alpha as the reader set it.
    if (main->mWidth != alpha->mWidth || main->mHeight != alpha->mHeight) return;
    const size_t count = size_t(main->mWidth) * size_t(main->mHeight);
    for (size_t i = 0; i < count; ++i) {
        main->mBits[i] = (main->mBits[i] & 0x00FFFFFF) | (alpha->mBits[i] & 0xFF) << 24;
    }
}

// An image found only as an alpha image: the compose colour with that alpha.
void ComposeAlphaOnly(Image* alpha) {
    const size_t count = size_t(alpha->mWidth) * size_t(alpha->mHeight);
    for (size_t i = 0; i < count; ++i) alpha->mBits[i] = (alpha->mBits[i] & 0xFF) << 24 | gAlphaComposeColor;
}

}  // namespace

Image* LoadImageFile(const std::string& fileName, bool lookForAlphaImage) {
    if (!gAutoLoadAlpha) lookForAlphaImage = false;

    const size_t backslash = fileName.rfind('\\');
    const size_t slash = fileName.rfind('/');
    const long separator = std::max(backslash == std::string::npos ? -1L : long(backslash),
                                    slash == std::string::npos ? -1L : long(slash));
    const size_t dot = fileName.rfind('.');
    std::string extension;
    std::string base = fileName;
    // Only a dot after the last slash or backslash starts an extension: "maps.v2/rock" has none,
    // so every reader is tried on "maps.v2/rock" plus its extension.
    if (dot != std::string::npos && long(dot) > separator) {
        extension = fileName.substr(dot);
        base = fileName.substr(0, dot);
    }

    Image* image = nullptr;
    for (const Reader& reader : READERS) {
        if (image != nullptr) break;
        if (extension.empty() || EqualNoCase(extension, reader.mExtension)) {
            // The reader opens the base name plus the table's own extension, so "Rock.PNG" is read
            // as "Rock.png".
            image = reader.mRead(base + reader.mExtension);
        }
    }
    // Every reader allocates its pixels through AllocImageBits, with the spare word.
    if (image != nullptr) image->mGuardRoom = true;

    if (!lookForAlphaImage) return image;

    // With no separator, separator is -1: directory is empty and file is the whole name.
    const std::string directory = fileName.substr(0, size_t(separator + 1));
    const std::string file = fileName.substr(size_t(separator + 1));
    std::unique_ptr<Image> alpha;
    {
        // What the image took is not there for its companion.
        const size_t taken = image != nullptr ? size_t(image->mWidth) * size_t(image->mHeight) : 0;
        // If the budget is 1000 and the image took 600 pixels, the companion gets 400; the scope
        // restores 1000 at the closing brace.
        PixelBudgetScope budget(PixelBudget() - std::min(taken, PixelBudget()));
        // Passing false keeps a companion from looking for a companion of its own.
        alpha.reset(LoadImageFile(directory + "_" + file, false));
        if (alpha == nullptr) alpha.reset(LoadImageFile(fileName + "_", false));
    }
    if (alpha == nullptr) return image;

    if (image == nullptr) {
        ComposeAlphaOnly(alpha.get());
        // Ownership passes to the caller, as it does for the main image.
        return alpha.release();
    }
    MergeAlpha(image, alpha.get());
    return image;
}

}  // namespace Orvo::ImageLib
