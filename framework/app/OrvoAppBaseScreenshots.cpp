// OrvoAppBaseScreenshots.cpp - the developer's picture tools: the current frame saved as a
// numbered PNG file, and the dump of every live image with an HTML page of their memory.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/core/Debug.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/TexturePieceGrid.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "platform/Files.h"
#include "platform/Time.h"

namespace Orvo {

std::tm* LocalTimeOf(const std::time_t* value) { return std::localtime(value); }

std::time_t CurrentTime(std::time_t* value) { return std::time(value); }

namespace {

constexpr int THUMBNAIL_SIZE = 64;
// How long the dump waits for its folder to be made again after the wipe.
constexpr int DUMP_FOLDER_ATTEMPTS = 30;
constexpr int DUMP_FOLDER_RETRY_MS = 100;

// Writes pixels that stay owned by the caller; false when the file could not be written.
bool WriteBorrowedPixels(bool png, const std::string& path, uint32_t* bits, int width, int height) {
    ImageLib::Image image(width, height, bits);
    const bool written = png ? ImageLib::WritePngImage(path, &image) : ImageLib::WriteJpegImage(path, &image);
    image.mBits = nullptr;
    return written;
}

// The highest N of the files "imageN.png" in the folder (which ends in a separator).
int HighestScreenshotNumber(const std::string& folder) {
    int highest = 0;
    win32::WIN32_FIND_DATAA entry;
    win32::HANDLE find = win32::FindFirstFileA((folder + "*.png").c_str(), &entry);
    if (find == win32::INVALID_HANDLE_VALUE) return 0;
    do {
        int number = 0;
        if (std::sscanf(entry.cFileName, "image%d.png", &number) == 1) highest = std::max(highest, number);
    } while (win32::FindNextFileA(find, &entry));
    win32::FindClose(find);
    return highest;
}

// Digits grouped by threes; sums over many images can pass what an int holds.
std::string FormatBytes(int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) return FormatWithThousands(int(value));
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), 1, ',');
    return value < 0 ? "-" + digits : digits;
}

const char* PixelFormatName(int format) {
    switch (format) {
    case PIXELFORMAT_A8R8G8B8: return "A8R8G8B8";
    case PIXELFORMAT_A4R4G4B4: return "A4R4G4B4";
    case PIXELFORMAT_R5G6B5: return "R5G6B5";
    case PIXELFORMAT_PALETTE8: return "Palette8";
    default: return "";
    }
}

// The memory one image takes, by kind; 0 where the kind is absent.
struct ImageMemory {
    MemoryImage* mImage = nullptr;
    int64_t mBits = 0;
    int64_t mPalettized = 0;
    int64_t mSurface = 0;
    int64_t mTexture = 0;
    int64_t mNativeAlpha = 0;
    int64_t mRLAlpha = 0;
    int64_t mRLAdditive = 0;

    int64_t Total() const { return mBits + mPalettized + mSurface + mTexture + mNativeAlpha + mRLAlpha + mRLAdditive; }
};

ImageMemory MeasureImage(MemoryImage* image) {
    ImageMemory memory;
    memory.mImage = image;
    const int64_t pixels = int64_t(image->PixelCount());
    const auto* ddImage = dynamic_cast<DDImage*>(image);
    if (image->mBits != nullptr) memory.mBits = 4 * pixels;
    if (image->mPaletteIndices != nullptr) memory.mPalettized = pixels + 1024;
    if (ddImage != nullptr && ddImage->mSurface != nullptr) memory.mSurface = 4 * pixels;
    if (image->mTextureData != nullptr) memory.mTexture = image->mTextureData->mTexMemSize;
    if (image->mNativeAlphaData != nullptr) memory.mNativeAlpha = image->mPaletteIndices != nullptr ? 1024 : 4 * pixels;
    if (image->mRLAlphaData != nullptr) memory.mRLAlpha = pixels;
    if (image->mRLAdditiveData != nullptr) memory.mRLAdditive = pixels;
    return memory;
}

std::string Cell(const std::string& contents) { return "<TD>" + contents + "</TD>\n"; }

std::string BytesCell(const char* label, int64_t bytes) {
    return Cell(bytes == 0 ? "&nbsp;" : std::string(label) + "<BR>" + FormatBytes(bytes));
}

std::string FlagCell(bool set, const char* label) { return Cell(set ? label : "&nbsp;"); }

std::string ImageRow(const ImageMemory& memory, const std::string& imageFile, const std::string& thumbFile) {
    const MemoryImage* image = memory.mImage;
    std::string row = "<TR>\n";
    row += FormatString("<TD><A HREF=%s><IMG SRC=%s WIDTH=%d HEIGHT=%d></A></TD>\n", imageFile.c_str(),
                        thumbFile.c_str(), THUMBNAIL_SIZE, THUMBNAIL_SIZE);
    row += "<TD ALIGN=RIGHT>" +
           FormatString("%d x %d<BR>%s bytes", image->mWidth, image->mHeight, FormatBytes(memory.Total()).c_str()) +
           "</TD>\n";
    row += BytesCell("mBits", memory.mBits);
    row += BytesCell("Palletized", memory.mPalettized);
    row += BytesCell("DDSurface", memory.mSurface);
    row += Cell(image->mTextureData == nullptr
                    ? "&nbsp;"
                    : std::string("Texture<BR>") + PixelFormatName(image->mTextureData->mPixelFormat) + "<BR>" +
                          FormatBytes(memory.mTexture));
    row += FlagCell(image->mIsVolatile, "Volatile");
    row += FlagCell(image->mAlphaFlagsForced, "Forced");
    row += FlagCell(image->mHasAlpha, "HasAlpha");
    row += FlagCell(image->mHasTrans, "HasTrans");
    row += BytesCell("NativeAlpha", memory.mNativeAlpha);
    row += BytesCell("RLAlpha", memory.mRLAlpha);
    row += BytesCell("RLAdditive", memory.mRLAdditive);
    // The path is the loader's text: encoded so that it cannot end the cell or add markup.
    row += Cell(image->mFilePath.empty() ? "&nbsp;" : XmlEncodeString(image->mFilePath));
    row += "</TR>\n";
    return row;
}

// The 64 x 64 thumbnail, nearest pixel, and the whole picture of one image.
void WriteImageFiles(MemoryImage* image, const std::string& imagePath, const std::string& thumbPath) {
    MemoryImage copy(*image);
    uint32_t* bits = copy.GetBits();
    if (bits == nullptr || copy.mWidth <= 0 || copy.mHeight <= 0) return;
    std::vector<uint32_t> thumb(size_t(THUMBNAIL_SIZE) * THUMBNAIL_SIZE);
    for (int y = 0; y < THUMBNAIL_SIZE; ++y) {
        const int sourceY = int(copy.mHeight * (y + 0.5)) / THUMBNAIL_SIZE;
        for (int x = 0; x < THUMBNAIL_SIZE; ++x) {
            const int sourceX = int(copy.mWidth * (x + 0.5)) / THUMBNAIL_SIZE;
            thumb[size_t(y) * THUMBNAIL_SIZE + size_t(x)] = bits[size_t(sourceY) * size_t(copy.mWidth) + size_t(sourceX)];
        }
    }
    WriteBorrowedPixels(false, thumbPath, thumb.data(), THUMBNAIL_SIZE, THUMBNAIL_SIZE);
    WriteBorrowedPixels(true, imagePath, bits, copy.mWidth, copy.mHeight);
}

// Deletes the folder with everything in it (links are removed, never followed) and makes
// it again; the deletion may still be settling, so the creation is retried for a while.
bool RemakeFolder(const std::string& folder) {
    RemoveFolderTree(folder);
    for (int attempt = 0; attempt < DUMP_FOLDER_ATTEMPTS; ++attempt) {
        if (win32::CreateDirectoryA(folder.c_str(), nullptr)) return true;
        win32::Sleep(DUMP_FOLDER_RETRY_MS);
    }
    return false;
}

}  // namespace

void OrvoAppBase::SaveScreenshot() {
    if (mDisplayInterface == nullptr || mDisplayInterface->mDrawSurface == nullptr) return;
    std::string folder = GetSharedDataFolder() + "_screenshots";
    CreateDirectoryChain(folder);
    folder += "\\";
    const std::string fileName = folder + "image" + FormatString("%d.png", HighestScreenshotNumber(folder) + 1);

    {
        CriticalSectionGuard guard(&mDisplayInterface->mCritSect);
        win32::IDirectDrawSurface* surface = mDisplayInterface->mDrawSurface;
        mDisplayInterface->mDrawSurface = nullptr;
        DDImage frame(mDisplayInterface);
        frame.SetSurface(surface);
        uint32_t* bits = frame.GetBits();
        // A folder that cannot be written (a read-only home) must not lose the shot unseen.
        if (bits != nullptr && !WriteBorrowedPixels(true, fileName, bits, frame.mWidth, frame.mHeight)) {
            DebugPrintf("Screenshot not saved: cannot write %s\n", fileName.c_str());
        }
        frame.ReleaseSurface();
        mDisplayInterface->mDrawSurface = surface;
        if (bits == nullptr) return;
    }
    ResetFrameTiming(false);
}

void OrvoAppBase::DumpImages() {
    const std::string folder = GetSharedDataFolder() + "_dump";
    if (!RemakeFolder(folder)) return;
    FILE* page = win32::OpenFile((folder + "\\imagelist.html").c_str(), "w");
    if (page == nullptr) return;

    std::optional<CriticalSectionGuard> displayGuard;
    if (mDisplayInterface != nullptr) displayGuard.emplace(&mDisplayInterface->mCritSect);
    CriticalSectionGuard guard(&mImageSetLock);

    const std::time_t now = CurrentTime(nullptr);
    std::string html = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
    html += std::asctime(LocalTimeOf(&now));
    html += "</B></FONT><BR>\n";

    // Measured before any file is written: the copies made for the files join the set.
    std::vector<ImageMemory> images;
    for (MemoryImage* image : mLiveImages) images.push_back(MeasureImage(image));
    std::stable_sort(images.begin(), images.end(),
                     [](const ImageMemory& a, const ImageMemory& b) { return a.Total() > b.Total(); });
    ImageMemory sums;
    int64_t grandTotal = 0;
    for (const ImageMemory& memory : images) {
        grandTotal += memory.Total();
        sums.mBits += memory.mBits;
        sums.mPalettized += memory.mPalettized;
        sums.mSurface += memory.mSurface;
        sums.mTexture += memory.mTexture;
        sums.mNativeAlpha += memory.mNativeAlpha;
        sums.mRLAlpha += memory.mRLAlpha;
        sums.mRLAdditive += memory.mRLAdditive;
    }

    html += "Total Image Allocation: " + FormatBytes(grandTotal) + " bytes<BR>";
    html += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string imageFile = FormatString("img%04d.png", int(i));
        const std::string thumbFile = FormatString("thumb%04d.jpg", int(i));
        html += ImageRow(images[i], imageFile, thumbFile);
        WriteImageFiles(images[i].mImage, folder + "\\" + imageFile, folder + "\\" + thumbFile);
    }

    html += Cell("Totals");
    for (int64_t sum : {grandTotal, sums.mBits, sums.mPalettized, sums.mSurface, sums.mTexture}) html += Cell(FormatBytes(sum));
    for (int i = 0; i < 4; ++i) html += Cell("&nbsp;");
    for (int64_t sum : {sums.mNativeAlpha, sums.mRLAlpha, sums.mRLAdditive}) html += Cell(FormatBytes(sum));
    html += Cell("&nbsp;");
    html += "</TABLE></CENTER></BODY></HTML>\n";
    std::fwrite(html.data(), 1, html.size(), page);
    std::fclose(page);
}

}  // namespace Orvo
