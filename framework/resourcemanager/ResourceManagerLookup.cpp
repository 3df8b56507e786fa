// ResourceManagerLookup.cpp - handing out loaded resources by id (plain, loading on
// demand, throwing), putting program-supplied objects into records, counts and the dump.
#include "framework/core/Common.h"
#include "framework/resources/ResourceHost.h"
#include "framework/resourcemanager/ResourceManager.h"
#include "framework/sound/SoundManager.h"

namespace Orvo {

namespace {

// The static_cast relies on each map holding only records of its own type, as the parse functions
// insert them.
template <typename Res>
Res* FindRes(ResourceManager::ResMap& map, const std::string& id) {
    auto found = map.find(id);
    return found == map.end() ? nullptr : static_cast<Res*>(found->second);
}

}  // namespace

// Returns an empty handle both for an unknown id and for a record that is not loaded; nothing is
// loaded here.
SharedImageHandle ResourceManager::GetImage(const std::string& id) {
    ImageRes* res = FindRes<ImageRes>(mImageMap, id);
    return res != nullptr ? res->mImage : SharedImageHandle();
}

// Returns -1 both for an unknown id and for an unloaded sound.
int ResourceManager::GetSound(const std::string& id) {
    SoundRes* res = FindRes<SoundRes>(mSoundMap, id);
    return res != nullptr ? res->mSoundId : -1;
}

Font* ResourceManager::GetFont(const std::string& id) {
    FontRes* res = FindRes<FontRes>(mFontMap, id);
    return res != nullptr ? res->mFont : nullptr;
}

// Loads this one record on demand without marking its group loaded. A "!program" record is never
// loaded here; its object has to come through ReplaceImage.
SharedImageHandle ResourceManager::GetOrLoadImage(const std::string& id) {
    ImageRes* res = FindRes<ImageRes>(mImageMap, id);
    if (res == nullptr) return SharedImageHandle();
    if (res->mImage.GetSharedImageImage() != nullptr) return res->mImage;
    if (res->mFromProgram || !LoadImageResource(res)) return SharedImageHandle();
    return res->mImage;
}

Font* ResourceManager::GetOrLoadFont(const std::string& id) {
    FontRes* res = FindRes<FontRes>(mFontMap, id);
    if (res == nullptr) return nullptr;
    if (res->mFont != nullptr) return res->mFont;
    if (res->mFromProgram || !LoadFontResource(res)) return nullptr;
    return res->mFont;
}

// Because Fail keeps only the first error since the last reset, the exception may carry an earlier
// pending error instead of this "not found" text.
SharedImageHandle ResourceManager::GetImageOrThrow(const std::string& id) {
    ImageRes* res = FindRes<ImageRes>(mImageMap, id);
    if (res != nullptr && res->mImage.GetImage() != nullptr) return res->mImage;
    // A missing program image yields an empty handle instead of a throw, but only while
    // SetAllowMissingProgramResources(true) is in force.
    if (res != nullptr && res->mFromProgram && mAllowMissingProgramResources) return SharedImageHandle();
    Fail(FormatString("Image resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

int ResourceManager::GetSoundOrThrow(const std::string& id) {
    SoundRes* res = FindRes<SoundRes>(mSoundMap, id);
    if (res != nullptr && res->mSoundId != -1) return res->mSoundId;
    if (res != nullptr && res->mFromProgram && mAllowMissingProgramResources) return -1;
    Fail(FormatString("Sound resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontOrThrow(const std::string& id) {
    FontRes* res = FindRes<FontRes>(mFontMap, id);
    if (res != nullptr && res->mFont != nullptr) return res->mFont;
    if (res != nullptr && res->mFromProgram && mAllowMissingProgramResources) return nullptr;
    Fail(FormatString("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(GetErrorText());
}

// Passing null only releases the old image. Otherwise the handle holds the given image unshared
// and owns it, so a later release or replacement deletes it.
bool ResourceManager::ReplaceImage(const std::string& id, Image* image) {
    ImageRes* res = FindRes<ImageRes>(mImageMap, id);
    if (res == nullptr) return false;
    // The record's own image again: releasing first would delete what it is given.
    if (image != nullptr && image == res->mImage.mUnsharedImage) return true;
    res->DeleteResource();
    res->mImage = image;
    res->mImage.mOwnsUnshared = image != nullptr;
    return true;
}

// The old id is released through the sound manager first. The given id then belongs to the record
// and is released on its next DeleteResource.
bool ResourceManager::ReplaceSound(const std::string& id, int soundId) {
    SoundRes* res = FindRes<SoundRes>(mSoundMap, id);
    if (res == nullptr) return false;
    res->DeleteResource();
    res->mSoundId = soundId;
    return true;
}

// The record takes ownership of the font. DeleteResource also deletes the record's separately
// loaded font image, if there is one.
bool ResourceManager::ReplaceFont(const std::string& id, Font* font) {
    FontRes* res = FindRes<FontRes>(mFontMap, id);
    if (res == nullptr) return false;
    if (font != nullptr && font == res->mFont) return true;
    res->DeleteResource();
    res->mFont = font;
    return true;
}

// The static empty map keeps the returned reference valid for an unknown id.
const std::map<std::string, std::string>& ResourceManager::GetImageAttributes(const std::string& id) {
    static const std::map<std::string, std::string> empty;
    ImageRes* res = FindRes<ImageRes>(mImageMap, id);
    return res != nullptr ? res->mXMLAttributes : empty;
}

// An empty group counts every record in the map, program records included; a named group counts
// only its records that are not from the program.
int ResourceManager::CountGroupResources(const std::string& group, ResMap& map) {
    if (group.empty()) return int(map.size());
    int count = 0;
    for (const auto& [id, res] : map) {
        if (res->mResGroup == group && !res->mFromProgram) ++count;
    }
    return count;
}

int ResourceManager::GetNumImages(const std::string& group) { return CountGroupResources(group, mImageMap); }
int ResourceManager::GetNumSounds(const std::string& group) { return CountGroupResources(group, mSoundMap); }
int ResourceManager::GetNumFonts(const std::string& group) { return CountGroupResources(group, mFontMap); }

int ResourceManager::GetNumResources(const std::string& group) {
    return GetNumImages(group) + GetNumSounds(group) + GetNumFonts(group);
}

// Overwrites out rather than appending to it. The marker line follows the record just before the
// loading position, which is the last one loaded or skipped, and only when that position belongs
// to this list.
void ResourceManager::DumpCurResGroup(std::string& out) {
    static const char* const kinds[] = {"     res is an image\r\n", "     res is a sound\r\n", "     res is a font\r\n"};
    auto found = mResGroupMap.find(mCurResGroup);
    const ResList* list = found == mResGroupMap.end() ? nullptr : &found->second;
    out = FormatString("About to dump %d elements from current res group name %s\r\n",
                       list != nullptr ? int(list->size()) : 0, mCurResGroup.c_str());
    if (list != nullptr) {
        const bool positionHere = mLoadingList == list;
        for (auto it = list->begin(); it != list->end(); ++it) {
            const BaseRes* res = *it;
            out += FormatString("%s: %s\r\n", res->mId.c_str(), res->mPath.c_str());
            // kinds is indexed by mType, which is always one of the three ResType values 0 to 2.
            out += res->mFromProgram ? "     res is from program\r\n" : kinds[res->mType];
            if (positionHere && std::next(it) == ResList::const_iterator(mCurResGroupItr)) {
                out += "iterator has reached mCurResGroupItr\r\n";
            }
        }
    }
    out += "Done dumping resources\r\n";
}

}  // namespace Orvo
