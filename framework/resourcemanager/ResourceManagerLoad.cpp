// ResourceManagerLoad.cpp - loading the manifest's records by group or one at a time:
// shared images with alpha merges and storage choices, sounds, fonts; releasing groups.
#include <memory>

#include "framework/core/Common.h"
#include "framework/display/DDImage.h"
#include "framework/display/SysFont.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "framework/resources/ResourceHost.h"
#include "framework/resourcemanager/ResourceManager.h"
#include "framework/resources/XMLParser.h"
#include "framework/sound/SoundManager.h"

namespace Orvo {

// Releasing the handle leaves the record in place with a null image, which is what makes
// LoadNextResource and GetOrLoadImage load it again.
void ResourceManager::ImageRes::DeleteResource() { mImage.Release(); }

// The sound manager is looked up through the current host rather than mApp. The id is reset to -1
// even when there is no manager, so LoadNextResource and GetSoundOrThrow treat the record as
// unloaded either way.
void ResourceManager::SoundRes::DeleteResource() {
    ResourceHost* host = ResourceHost::Current();
    SoundManager* sounds = host != nullptr ? host->GetSoundManager() : nullptr;
    if (mSoundId >= 0 && sounds != nullptr) sounds->ReleaseSound(unsigned(mSoundId));
    mSoundId = -1;
}

// DeleteMap calls DeleteResource before delete, and DeleteResource nulls both pointers, so these
// deletes then see null and free nothing twice.
ResourceManager::FontRes::~FontRes() {
    delete mFont;
    delete mImage;
}

void ResourceManager::FontRes::DeleteResource() {
    delete mFont;
    mFont = nullptr;
    delete mImage;
    mImage = nullptr;
}

// The maps stay empty until a manifest is parsed; nothing is loaded here.
ResourceManager::ResourceManager(ResourceHost* app) : mApp(app) {}

// The group lists in mResGroupMap hold the same record pointers as the three maps, so freeing the
// maps frees every record exactly once.
ResourceManager::~ResourceManager() {
    DeleteMap(mImageMap);
    DeleteMap(mSoundMap);
    DeleteMap(mFontMap);
}

void ResourceManager::DeleteMap(ResMap& map) {
    for (auto& [id, res] : map) {
        res->DeleteResource();
        delete res;
    }
    map.clear();
}

// operator[] creates an empty list for a group the manifest never named, so loading it simply
// finds nothing. mLoadingList remembers which list the iterator belongs to.
void ResourceManager::StartLoadResources(const std::string& group) {
    mError.clear();
    mHasFailed = false;
    mCurResGroup = group;
    mCurResGroupList = &mResGroupMap[group];
    mCurResGroupItr = mCurResGroupList->begin();
    mLoadingList = mCurResGroupList;
}

// Loads at most one record per call. It returns the load's result, or false at the end of the
// list, after an error, or once a later manifest parse has pointed mCurResGroupList at another
// group. Program records and records already holding their object are skipped.
bool ResourceManager::LoadNextResource() {
    if (HadError() || mCurResGroupList == nullptr || mLoadingList != mCurResGroupList) return false;
    while (mCurResGroupItr != mCurResGroupList->end()) {
        // The iterator moves past the record before it is loaded, so a record that fails is not
        // tried again on the next call.
        BaseRes* res = *mCurResGroupItr++;
        if (res->mFromProgram) continue;
        switch (res->mType) {
            case RES_IMAGE: {
                auto* image = static_cast<ImageRes*>(res);
                if (image->mImage.GetSharedImageImage() == nullptr) return LoadImageResource(image);
                break;
            }
            case RES_SOUND: {
                auto* sound = static_cast<SoundRes*>(res);
                if (sound->mSoundId == -1) return LoadSoundResource(sound);
                break;
            }
            case RES_FONT: {
                auto* font = static_cast<FontRes*>(res);
                if (font->mFont == nullptr) return LoadFontResource(font);
                break;
            }
        }
    }
    return false;
}

// The loop stops at the first failed record. The group is marked loaded only when no error was
// recorded.
bool ResourceManager::LoadResources(const std::string& group) {
    mError.clear();
    mHasFailed = false;
    StartLoadResources(group);
    while (LoadNextResource()) {
    }
    if (HadError()) return false;
    mLoadedGroups.insert(group);
    return true;
}

// The default does nothing. It runs once after each record loads successfully, never after a
// failure.
void ResourceManager::ResourceLoadedHook(BaseRes*) {}

// The global compose colour is set only around the acquire call, so the record's alphacolor
// affects only this decode. It is then put back to the default 0xFFFFFF.
bool ResourceManager::LoadImageResource(ImageRes* res) {
    ImageRegistry* registry = mApp != nullptr ? mApp->GetImageRegistry() : nullptr;
    if (registry == nullptr) return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));
    bool created = false;
    ImageLib::gAlphaComposeColor = res->mAlphaColor;
    SharedImageHandle handle = registry->AcquireSharedImage(res->mPath, res->mVariant, &created);
    ImageLib::gAlphaComposeColor = 0xFFFFFF;

    // A failed load forgets the shared image it made, so that a later try reads the file
    // and merges its alpha again instead of finding a half-made picture.
    auto* image = dynamic_cast<MemoryImage*>(handle.GetSharedImageImage());
    if (image == nullptr) {
        if (created) mApp->DiscardSharedImage(handle);
        return Fail(FormatString("Failed to load image: %s", res->mPath.c_str()));
    }
    // Alpha merges run only when this call created the shared image; a shared image that already
    // existed has had them applied. A merge failure has already recorded its error through Fail.
    if (created && ((!res->mAlphaImage.empty() && !ApplyAlphaImage(res, image)) ||
                    (!res->mAlphaGridImage.empty() && !ApplyAlphaGridImage(res, image)))) {
        mApp->DiscardSharedImage(handle);
        return false;
    }
    image->CommitBits();
    res->mImage = handle;
    image->mPurgeRequested = res->mPurgeBits;
    auto* surfaceImage = dynamic_cast<DDImage*>(image);
    // Only an opaque DDImage asks for a surface, and it also asks for its bits to be purged.
    if (res->mDDSurface) {
        image->CommitBits();
        if (!image->mHasAlpha && surfaceImage != nullptr) {
            surfaceImage->mWantDDSurface = true;
            image->mPurgeRequested = true;
        }
    }
    // When a surface already exists, palettizing is left as a request on the image instead of
    // being done now.
    if (res->mPalletize) {
        if (surfaceImage != nullptr && surfaceImage->mSurface != nullptr) {
            image->mPalettizeRequested = true;
        } else {
            image->Palettize();
        }
    }
    if (res->mA4R4G4B4) image->mTextureFlags |= TEXTURE_PREFER_A4R4G4B4;
    if (res->mA8R8G8B8) image->mTextureFlags |= TEXTURE_PREFER_A8R8G8B8;
    if (res->mMinimizeSubdivisions) image->mTextureFlags |= TEXTURE_MIN_SUBDIVISIONS;
    // Any animation the image already had is replaced by a copy of the record's, so the image owns
    // its own.
    if (res->mAnimInfo.mAnimType != ANIM_NONE) {
        delete image->mCelAnimation;
        image->mCelAnimation = new CelAnimation(res->mAnimInfo);
    }
    image->mCelRows = res->mRows;
    image->mCelCols = res->mCols;
    // Purging comes after every setting above, since palettizing and alpha merges need the bits.
    if (image->mPurgeRequested) image->PurgeBits();
    ResourceLoadedHook(res);
    return true;
}

namespace {

// Each image pixel keeps its colour and takes the low byte (blue) of the alpha pixel.
void MergeAlpha(uint32_t* pixel, uint32_t alphaPixel) { *pixel = (alphaPixel & 0xFF) << 24 | (*pixel & 0x00FFFFFF); }

}  // namespace

// The alpha file must match the image size exactly. For example, a 64x32 image takes 2048 alpha
// pixels, one per pixel, in the same order.
bool ResourceManager::ApplyAlphaImage(ImageRes* res, MemoryImage* image) {
    std::unique_ptr<ImageLib::Image> alpha(ImageLib::LoadImageFile(res->mAlphaImage, true));
    // Merging changes the pixel's top byte. For example, pixel 0x00336699 with alpha pixel
    // 0x00FFFF80 becomes 0x80336699.
    if (alpha == nullptr) return Fail(FormatString("Failed to load image: %s", res->mAlphaImage.c_str()));
    if (alpha->mWidth != image->mWidth || alpha->mHeight != image->mHeight) {
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaImage.c_str()));
    }
    uint32_t* bits = image->GetBits();
    const size_t count = size_t(image->mWidth) * size_t(image->mHeight);
    for (size_t i = 0; i < count; ++i) MergeAlpha(&bits[i], alpha->mBits[i]);
    image->BitsChanged();
    return true;
}

// One small alpha picture is applied to every cel. For example, a 256x64 image with 1 row and 4
// columns has 64x64 cels, so the grid file must be 64x64. Pixels left over by the integer division
// are not touched: a width of 250 over 4 columns gives 62-pixel cels and leaves the last 2 columns
// as they were.
bool ResourceManager::ApplyAlphaGridImage(ImageRes* res, MemoryImage* image) {
    std::unique_ptr<ImageLib::Image> grid(ImageLib::LoadImageFile(res->mAlphaGridImage, true));
    if (grid == nullptr) return Fail(FormatString("Failed to load image: %s", res->mAlphaGridImage.c_str()));
    const int rows = std::max(1, res->mRows);
    const int cols = std::max(1, res->mCols);
    const int celWidth = image->mWidth / cols;
    const int celHeight = image->mHeight / rows;
    if (grid->mWidth != celWidth || grid->mHeight != celHeight) {
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaGridImage.c_str()));
    }
    uint32_t* bits = image->GetBits();
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            for (int y = 0; y < celHeight; ++y) {
                uint32_t* line = bits + size_t(row * celHeight + y) * size_t(image->mWidth) + size_t(col * celWidth);
                const uint32_t* gridLine = grid->mBits + size_t(y) * size_t(celWidth);
                for (int x = 0; x < celWidth; ++x) MergeAlpha(&line[x], gridLine[x]);
            }
        }
    }
    image->BitsChanged();
    return true;
}

// The id comes from the manager before loading. Volume is applied only when the manifest gave one
// (not -1), and pan only when it is non-zero.
bool ResourceManager::LoadSoundResource(SoundRes* res) {
    SoundManager* sounds = mApp != nullptr ? mApp->GetSoundManager() : nullptr;
    if (sounds == nullptr) return Fail(FormatString("Failed to load sound: %s", res->mPath.c_str()));
    const int id = sounds->GetFreeSoundId();
    if (id < 0) return Fail("Out of free sound ids");
    if (!sounds->LoadSound(unsigned(id), res->mPath)) {
        return Fail(FormatString("Failed to load sound: %s", res->mPath.c_str()));
    }
    if (res->mVolume >= 0) sounds->SetBaseVolume(unsigned(id), res->mVolume);
    if (res->mPanning != 0) sounds->SetBasePan(unsigned(id), res->mPanning);
    res->mSoundId = id;
    ResourceLoadedHook(res);
    return true;
}

// The font of a record that is not a system font, or null after recording why.
Font* ResourceManager::MakeFont(FontRes* res) {
    // With no separate image, "!ref:" copies another record's font, which must already be loaded
    // because GetFont does not load. For example, "!ref:Big" looks up id "Big". Any other path is
    // read as an image font's definition.
    if (res->mImagePath.empty()) {
        if (res->mPath.compare(0, 5, "!ref:") == 0) {
            const std::string refId = res->mPath.substr(5);
            Font* target = GetFont(refId);
            if (target == nullptr) {
                Fail("Ref font not found: " + refId);
                return nullptr;
            }
            return target->Duplicate();
        }
        return new ImageFont(mApp != nullptr ? mApp->GetImageRegistry() : nullptr, res->mPath);
    }
    // A separately named image is loaded here and kept in the record, which owns it; it replaces
    // any image left over from an earlier load.
    DDImage* image = mApp != nullptr ? mApp->LoadImageFromFile(res->mImagePath, true) : nullptr;
    if (image == nullptr) {
        Fail(FormatString("Failed to load image: %s", res->mImagePath.c_str()));
        return nullptr;
    }
    delete res->mImage;
    res->mImage = image;
    return new ImageFont(image, res->mPath);
}

// On Windows 9x a bold system font is created plain and drawn bold by simulation instead.
bool ResourceManager::LoadFontResource(FontRes* res) {
    Font* font = nullptr;
    if (res->mSysFont) {
        const bool simulateBold = res->mBold && IsWindows9x();
        auto* sysFont = new SysFont(res->mPath, res->mSize, res->mBold && !simulateBold, res->mItalic, res->mUnderline);
        sysFont->mDrawShadow = res->mShadow;
        sysFont->mSimulateBold = simulateBold;
        font = sysFont;
    } else {
        font = MakeFont(res);
        if (font == nullptr) return false;
    }
    // An image font whose data did not load is deleted here, so the record keeps no half-made
    // font.
    if (auto* imageFont = dynamic_cast<ImageFont*>(font)) {
        if (imageFont->mFontData == nullptr || !imageFont->mFontData->mLoaded) {
            delete font;
            return Fail(FormatString("Failed to load font: %s", res->mPath.c_str()));
        }
        // The whole list is split, however long it is.
        size_t pos = 0;
        // Tags are split on commas and blanks. For example, "a, b\tc" adds "a", "b" and "c". When
        // find_first_of returns npos, substr takes the rest of the text and the search from npos
        // ends the loop.
        while ((pos = res->mTags.find_first_not_of(", \r\n\t", pos)) != std::string::npos) {
            const size_t end = res->mTags.find_first_of(", \r\n\t", pos);
            imageFont->AddTag(res->mTags.substr(pos, end - pos));
            pos = end;
        }
        // Prepare runs only when the tags text is not empty, even if it held only separators.
        if (!res->mTags.empty()) imageFont->Prepare();
    }
    res->mFont = font;
    ResourceLoadedHook(res);
    return true;
}

// An empty group releases every record in the map. Records stay in the map and in their group
// lists, so they can be loaded again.
void ResourceManager::DeleteResourcesInMap(ResMap& map, const std::string& group) {
    for (auto& [id, res] : map) {
        if (group.empty() || res->mResGroup == group) res->DeleteResource();
    }
}

// Only the group's objects are released; its records and the manifest remain, so LoadResources can
// reload the group.
void ResourceManager::DeleteResources(const std::string& group) {
    DeleteResourcesInMap(mImageMap, group);
    DeleteResourcesInMap(mSoundMap, group);
    DeleteResourcesInMap(mFontMap, group);
    mLoadedGroups.erase(group);
}

bool ResourceManager::IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }

// An empty group covers every image record. Records without a loaded MemoryImage are passed over.
void ResourceManager::DropImageCaches(const std::string& group) {
    for (auto& [id, res] : mImageMap) {
        if (!group.empty() && res->mResGroup != group) continue;
        if (auto* image = dynamic_cast<MemoryImage*>(static_cast<ImageRes*>(res)->mImage.GetImage())) {
            image->DropAllCaches();
        }
    }
}

}  // namespace Orvo
