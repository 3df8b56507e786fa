// ResourceManager.h - the resource manifest (images, sounds and fonts by id, in named
// groups), loading by group or one record at a time, lookups by id and replacement.
#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/StringLessNoCase.h"
#include "framework/graphics/CelAnimation.h"
#include "framework/graphics/SharedImage.h"

namespace Orvo {

class Font;
class Image;
class MemoryImage;
class ResourceHost;
class XMLParser;
struct XmlItem;

// Thrown by the throwing lookups; the text is in mWhat (what() is the base's).
struct ResourceManagerException : std::exception {
    std::string mWhat;
    explicit ResourceManagerException(const std::string& what) : mWhat(what) {}
};

class ResourceManager {
public:
    enum ResType { RES_IMAGE = 0, RES_SOUND = 1, RES_FONT = 2 };

    struct BaseRes {
        ResType mType = RES_IMAGE;
        std::string mId;
        std::string mResGroup;  // as written in the defining group's element
        std::string mPath;
        std::map<std::string, std::string> mXMLAttributes;
        bool mFromProgram = false;  // the path was "!program"

        virtual ~BaseRes() = default;
        // Releases the loaded object and keeps the record.
        virtual void DeleteResource() {}
    };

    struct ImageRes : BaseRes {
        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        bool mMinimizeSubdivisions = false;
        int mRows = 1;
        int mCols = 1;
        uint32_t mAlphaColor = 0xFFFFFF;
        CelAnimation mAnimInfo;

        ImageRes() { mType = RES_IMAGE; }
        void DeleteResource() override;
    };

    struct SoundRes : BaseRes {
        int mSoundId = -1;
        double mVolume = -1.0;  // -1: not given
        int mPanning = 0;       // 0: not given

        SoundRes() { mType = RES_SOUND; }
        void DeleteResource() override;
    };

    struct FontRes : BaseRes {
        Font* mFont = nullptr;    // owned
        Image* mImage = nullptr;  // owned; the font's separately named image
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int mSize = 0;

        FontRes() { mType = RES_FONT; }
        ~FontRes() override;
        void DeleteResource() override;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;
    using ResGroupMap = std::map<std::string, ResList, StringLessNoCase>;

    explicit ResourceManager(ResourceHost* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // --- Manifest
    bool ParseResourcesFile(const std::string& fileName);
    bool ReparseResourcesFile(const std::string& fileName);
    std::string GetErrorText() const { return mError; }
    bool HadError() const { return mHasFailed; }

    // --- Group loading
    virtual void StartLoadResources(const std::string& group);
    virtual bool LoadNextResource();
    virtual bool LoadResources(const std::string& group);
    virtual void ResourceLoadedHook(BaseRes* res);
    virtual void DeleteResources(const std::string& group);
    bool IsGroupLoaded(const std::string& group) const;
    void DropImageCaches(const std::string& group);

    // --- Lookup and replacement
    SharedImageHandle GetImage(const std::string& id);
    int GetSound(const std::string& id);
    Font* GetFont(const std::string& id);
    SharedImageHandle GetOrLoadImage(const std::string& id);
    Font* GetOrLoadFont(const std::string& id);
    virtual SharedImageHandle GetImageOrThrow(const std::string& id);
    virtual int GetSoundOrThrow(const std::string& id);
    virtual Font* GetFontOrThrow(const std::string& id);
    void SetAllowMissingProgramResources(bool allow) { mAllowMissingProgramResources = allow; }
    bool ReplaceImage(const std::string& id, Image* image);
    bool ReplaceSound(const std::string& id, int soundId);
    bool ReplaceFont(const std::string& id, Font* font);
    bool DeleteImage(const std::string& id) { return ReplaceImage(id, nullptr); }
    bool DeleteFont(const std::string& id) { return ReplaceFont(id, nullptr); }
    const std::map<std::string, std::string>& GetImageAttributes(const std::string& id);
    int GetNumImages(const std::string& group);
    int GetNumSounds(const std::string& group);
    int GetNumFonts(const std::string& group);
    int GetNumResources(const std::string& group);
    void DumpCurResGroup(std::string& out);

    static void ParseIntList(const std::string& text, std::vector<int>& out);

protected:
    virtual bool ParseCommonResource(XmlItem* item, BaseRes* res, ResMap* map);
    virtual bool ParseSoundResource(XmlItem* item);
    virtual bool ParseImageResource(XmlItem* item);
    virtual bool ParseFontResource(XmlItem* item);
    virtual bool ParseSetDefaults(XmlItem* item);
    virtual bool ParseResourceGroup();
    bool ParseManifestBody();
    // Records the first error since the last reset (with line and file while a manifest
    // is read); always false.
    bool Fail(const std::string& error);

    virtual void DeleteResourcesInMap(ResMap& map, const std::string& group);
    virtual bool LoadImageResource(ImageRes* res);
    virtual bool LoadFontResource(FontRes* res);
    virtual bool LoadSoundResource(SoundRes* res);
    bool ApplyAlphaImage(ImageRes* res, MemoryImage* image);
    bool ApplyAlphaGridImage(ImageRes* res, MemoryImage* image);
    void DeleteMap(ResMap& map);
    int CountGroupResources(const std::string& group, ResMap& map);

    std::set<std::string, StringLessNoCase> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    std::unique_ptr<XMLParser> mXMLParser;  // only while a manifest is read
    std::string mError;
    bool mHasFailed = false;
    ResourceHost* mApp;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    bool mAllowMissingProgramResources = false;
    bool mAllowAlreadyDefinedResources = false;
    bool mHadAlreadyDefinedError = false;
    ResGroupMap mResGroupMap;
    ResList* mCurResGroupList = nullptr;
    ResList::iterator mCurResGroupItr;
    // The list mCurResGroupItr walks (null until loading starts): a manifest read later
    // may point mCurResGroupList at another group, whose list the position is not in.
    ResList* mLoadingList = nullptr;

private:
    // Finishes an element whose id exists while redefinition is allowed: the existing
    // record takes the new one's path and attributes. Null when that does not apply.
    BaseRes* TakeOverExisting(BaseRes* fresh, ResMap& map);
    bool ReadImageAttributes(XmlItem* item, ImageRes* res);
    bool ReadFontAttributes(XmlItem* item, FontRes* res);
    Font* MakeFont(FontRes* res);
};

}  // namespace Orvo
