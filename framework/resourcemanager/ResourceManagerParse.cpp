// ResourceManagerParse.cpp - reading the resource manifest: groups of Image, Sound and
// Font elements with defaults, id prefixes and the first error decorated with line and file.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "framework/core/Common.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/resources/ResourceHost.h"
#include "framework/resourcemanager/ResourceManager.h"
#include "framework/resources/XMLParser.h"

namespace Orvo {

namespace {

using Attributes = std::map<std::string, std::string>;

const std::string* Find(const Attributes& attributes, const char* name) {
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
}

bool Has(const Attributes& attributes, const char* name) { return attributes.count(name) != 0; }

// An integer from the start of the text: blanks, a sign, decimal digits; the first other
// character ends it, and a text without digits gives 0. Values beyond int are held at its ends.
int LeadingInt(const std::string& text, size_t from = 0, bool* hadDigits = nullptr) {
    // For example, " -42px" gives -42 with digits found, "abc" gives 0 with none, and
    // "99999999999" gives INT_MAX.
    size_t pos = from;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    long long value = 0;
    const size_t digitsStart = pos;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        // Accumulation stops once the value passes INT_MAX, so it stays far inside long long
        // however many digits follow.
        if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
    }
    if (hadDigits != nullptr) *hadDigits = pos > digitsStart;
    // Negating after the clamp check still reaches INT_MIN exactly. For example, "-2147483648"
    // accumulates 2147483648 and is negated to -2147483648.
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

// "%d": the field keeps its value when the text does not begin with a number.
void ScanInt(const std::string& text, int* field) {
    // For example, pan "abc" leaves the field at 0, while "-5" sets it to -5.
    bool hadDigits = false;
    const int value = LeadingInt(text, 0, &hadDigits);
    if (hadDigits) *field = value;
}

// "%x": blanks, an optional 0x, hexadecimal digits.
void ScanHex(const std::string& text, uint32_t* field) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    // The 0x prefix is skipped only when a hex digit follows it, so "0x" alone reads as the digit
    // 0.
    if (text.size() - pos >= 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        pos + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos + 2]))) {
        pos += 2;
    }
    uint32_t value = 0;
    const size_t digitsStart = pos;
    for (; pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        const char c = char(std::tolower(static_cast<unsigned char>(text[pos])));
        // Each digit shifts in four bits, so with more than eight digits only the last eight
        // remain. For example, "1FFFFFFFF" gives 0xFFFFFFFF.
        value = value << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (pos > digitsStart) *field = value;
}

// "%lf".
void ScanDouble(const std::string& text, double* field) {
    // strtod also skips leading blanks and accepts signs and exponents. For example, "0.5" sets
    // 0.5, while "loud" leaves the field at -1.
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end != start) *field = value;
}

// The animation type of a keyword, compared without regard to case; -1 for another word.
int AnimTypeOf(const std::string& word) {
    // An unknown word returns -1, which ReadImageAttributes reports as an invalid animation type.
    const std::string lower = ToLowerCase(word);
    if (lower == "none") return ANIM_NONE;
    if (lower == "once") return ANIM_ONCE;
    if (lower == "loop") return ANIM_LOOP;
    if (lower == "pingpong") return ANIM_PINGPONG;
    return -1;
}

}  // namespace

// Each comma starts a new entry read by LeadingInt. For example, "10,20,,x" gives 10, 20, 0, 0,
// and an empty text gives a single 0.
void ResourceManager::ParseIntList(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t pos = 0;
    for (;;) {
        out.push_back(LeadingInt(text, pos));
        const size_t comma = text.find(',', pos);
        if (comma == std::string::npos) return;
        pos = comma + 1;
    }
}

// While a manifest is being read, the first error gets " on Line N" and " in File 'name'"
// appended. Later errors are dropped until mHasFailed is cleared.
bool ResourceManager::Fail(const std::string& error) {
    if (mHasFailed) return false;
    mHasFailed = true;
    mError = error;
    if (mXMLParser != nullptr) {
        if (mXMLParser->GetCurrentLineNum() > 0) mError += " on Line " + std::to_string(mXMLParser->GetCurrentLineNum());
        if (!mXMLParser->GetFileName().empty()) mError += " in File '" + mXMLParser->GetFileName() + "'";
    }
    return false;
}

// A new parser is created for each file; ParseManifestBody destroys it, after which Fail adds no
// line or file.
bool ResourceManager::ParseResourcesFile(const std::string& fileName) {
    mXMLParser = std::make_unique<XMLParser>();
    if (!mXMLParser->OpenXmlFile(fileName)) Fail("Resource file not found: " + fileName);
    XmlItem item;
    bool gotStart = false;
    while (!mXMLParser->HasFailed() && mXMLParser->ReadNextItem(&item)) {
        if (item.mKind == XML_ITEM_START) {
            gotStart = true;
            break;
        }
    }
    if (mXMLParser->HasFailed()) Fail(mXMLParser->GetErrorText());
    if (gotStart && item.mValue == "ResourceManifest") return ParseManifestBody();
    Fail("Expecting ResourceManifest tag");
    // Even without a ResourceManifest start tag, the body is still read, but the call returns
    // false.
    return ParseManifestBody();
}

// Redefinition is allowed only for the duration of this one parse, and the previous setting is
// restored whatever the result.
bool ResourceManager::ReparseResourcesFile(const std::string& fileName) {
    const bool previous = mAllowAlreadyDefinedResources;
    mAllowAlreadyDefinedResources = true;
    const bool result = ParseResourcesFile(fileName);
    mAllowAlreadyDefinedResources = previous;
    return result;
}

// Every Resources element must carry a non-empty id. Text outside elements, or any other element
// name, stops the read with an error.
bool ResourceManager::ParseManifestBody() {
    while (!mXMLParser->HasFailed()) {
        XmlItem item;
        if (!mXMLParser->ReadNextItem(&item)) break;
        if (item.mKind == XML_ITEM_TEXT) {
            Fail("Element Not Expected '" + item.mValue + "'");
            break;
        }
        if (item.mKind != XML_ITEM_START) continue;
        if (item.mValue != "Resources") {
            Fail("Invalid Section '" + item.mValue + "'");
            break;
        }
        const std::string* id = Find(item.mAttributes, "id");
        mCurResGroup = id != nullptr ? *id : std::string();
        // The group list is looked up, or created, before the id is checked, so later elements
        // append to the list of the group being read.
        mCurResGroupList = &mResGroupMap[mCurResGroup];
        if (mCurResGroup.empty()) {
            Fail("No id specified.");
            break;
        }
        if (!ParseResourceGroup()) break;
    }
    if (mXMLParser->HasFailed()) Fail(mXMLParser->GetErrorText());
    mXMLParser.reset();
    return !mHasFailed;
}

// Returns true at the group's end tag. Every child element must be followed directly by its own
// end item, so a nested element fails with "Unexpected element found."
bool ResourceManager::ParseResourceGroup() {
    for (;;) {
        XmlItem item;
        if (!mXMLParser->ReadNextItem(&item)) return false;
        if (item.mKind == XML_ITEM_END) return true;
        if (item.mKind == XML_ITEM_TEXT) return Fail("Element Not Expected '" + item.mValue + "'");
        if (item.mKind != XML_ITEM_START) continue;
        bool parsed = false;
        if (item.mValue == "Image") {
            parsed = ParseImageResource(&item);
        } else if (item.mValue == "Sound") {
            parsed = ParseSoundResource(&item);
        } else if (item.mValue == "Font") {
            parsed = ParseFontResource(&item);
        } else if (item.mValue == "SetDefaults") {
            parsed = ParseSetDefaults(&item);
        } else {
            return Fail("Invalid Section '" + item.mValue + "'");
        }
        if (!parsed) return false;
        XmlItem end;
        if (!mXMLParser->ReadNextItem(&end)) return false;
        if (end.mKind != XML_ITEM_END) return Fail("Unexpected element found.");
    }
}

// mHadAlreadyDefinedError is cleared first, so it marks only a duplicate id in this element, not a
// missing path.
bool ResourceManager::ParseCommonResource(XmlItem* item, BaseRes* res, ResMap* map) {
    mHadAlreadyDefinedError = false;
    const std::string* path = Find(item->mAttributes, "path");
    if (path == nullptr || path->empty()) return Fail("No path specified.");
    res->mXMLAttributes = item->mAttributes;
    res->mFromProgram = false;
    // A path starting with '!' is kept as written (for example "!sys:", "!ref:" or "!program") and
    // gets no default path.
    if ((*path)[0] == '!') {
        res->mPath = *path;
        res->mFromProgram = *path == "!program";
    } else {
        res->mPath = mDefaultPath + *path;
    }
    const std::string* id = Find(item->mAttributes, "id");
    // The id prefix applies whether the id is written or derived from the path through
    // GetFileNamePart.
    res->mId = mDefaultIdPrefix + (id != nullptr ? *id : GetFileNamePart(res->mPath, true));
    res->mResGroup = mCurResGroup;
    // A duplicate id leaves the map and the group list unchanged; the caller decides whether to
    // take over the existing record.
    if (!map->insert({res->mId, res}).second) {
        mHadAlreadyDefinedError = true;
        return Fail("Resource already defined.");
    }
    // Only a newly inserted record joins the current group list; a taken-over record stays in the
    // group that first defined it.
    mCurResGroupList->push_back(res);
    return true;
}

// Clearing the error here undoes the duplicate's Fail, so a reparse can continue past it.
ResourceManager::BaseRes* ResourceManager::TakeOverExisting(BaseRes* fresh, ResMap& map) {
    if (!mHadAlreadyDefinedError || !mAllowAlreadyDefinedResources) return nullptr;
    mError.clear();
    mHasFailed = false;
    // The existing record is found by the duplicate's id, which ParseCommonResource had already
    // set.
    BaseRes* existing = map[fresh->mId];
    existing->mPath = fresh->mPath;
    existing->mXMLAttributes = fresh->mXMLAttributes;
    return existing;
}

// The attributes are read after registration, so on a reparse they are written over the existing
// record. The fresh record is deleted because it never entered the map.
bool ResourceManager::ParseImageResource(XmlItem* item) {
    auto* fresh = new ImageRes();
    if (ParseCommonResource(item, fresh, &mImageMap)) return ReadImageAttributes(item, fresh);
    BaseRes* existing = TakeOverExisting(fresh, mImageMap);
    delete fresh;
    return existing != nullptr && ReadImageAttributes(item, static_cast<ImageRes*>(existing));
}

bool ResourceManager::ParseSoundResource(XmlItem* item) {
    auto* fresh = new SoundRes();
    SoundRes* res = fresh;
    if (!ParseCommonResource(item, fresh, &mSoundMap)) {
        res = static_cast<SoundRes*>(TakeOverExisting(fresh, mSoundMap));
        delete fresh;
        if (res == nullptr) return false;
    }
    // Volume and pan are changed only when the attribute is present and begins with a number;
    // otherwise the record keeps its current values.
    if (const std::string* volume = Find(item->mAttributes, "volume")) ScanDouble(*volume, &res->mVolume);
    if (const std::string* pan = Find(item->mAttributes, "pan")) ScanInt(*pan, &res->mPanning);
    return true;
}

// Follows the same pattern as images: a taken-over record is updated in place and the fresh one is
// freed.
bool ResourceManager::ParseFontResource(XmlItem* item) {
    auto* fresh = new FontRes();
    if (ParseCommonResource(item, fresh, &mFontMap)) return ReadFontAttributes(item, fresh);
    BaseRes* existing = TakeOverExisting(fresh, mFontMap);
    delete fresh;
    return existing != nullptr && ReadFontAttributes(item, static_cast<FontRes*>(existing));
}

bool ResourceManager::ReadImageAttributes(XmlItem* item, ImageRes* res) {
    const Attributes& attributes = item->mAttributes;
    ImageRegistry* registry = mApp != nullptr ? mApp->GetImageRegistry() : nullptr;
    // The nobits3d and nobits2d attributes depend on the registry's mode at parse time; with no
    // registry, the mode counts as 2D.
    const bool is3D = registry != nullptr && registry->Is3DMode();
    res->mPalletize = !Has(attributes, "nopal");
    res->mA4R4G4B4 = Has(attributes, "a4r4g4b4");
    res->mDDSurface = Has(attributes, "ddsurface");
    res->mPurgeBits = Has(attributes, "nobits") || (Has(attributes, "nobits3d") && is3D) ||
                      (Has(attributes, "nobits2d") && !is3D);
    res->mA8R8G8B8 = Has(attributes, "a8r8g8b8");
    res->mMinimizeSubdivisions = Has(attributes, "minsubdivide");
    if (const std::string* alpha = Find(attributes, "alphaimage")) res->mAlphaImage = mDefaultPath + *alpha;
    // The alpha colour is reset on each parse so that a reparse without alphacolor returns it to
    // the default.
    res->mAlphaColor = 0xFFFFFF;
    if (const std::string* color = Find(attributes, "alphacolor")) ScanHex(*color, &res->mAlphaColor);
    if (const std::string* variant = Find(attributes, "variant")) res->mVariant = *variant;
    if (const std::string* grid = Find(attributes, "alphagrid")) res->mAlphaGridImage = mDefaultPath + *grid;
    // A cel grid below one row or column would divide by zero wherever cels are measured.
    const std::string* rows = Find(attributes, "rows");
    const std::string* cols = Find(attributes, "cols");
    // For example, rows "0" or "abc" both end up as 1 row.
    res->mRows = std::max(1, rows != nullptr ? LeadingInt(*rows) : 1);
    res->mCols = std::max(1, cols != nullptr ? LeadingInt(*cols) : 1);

    // The animation type is cleared before reading, so a reparse that drops the anim attribute
    // leaves no animation.
    res->mAnimInfo.mAnimType = ANIM_NONE;
    const std::string* anim = Find(attributes, "anim");
    if (anim == nullptr) return true;
    const int type = AnimTypeOf(*anim);
    if (type < 0) return Fail("Invalid animation type.");
    res->mAnimInfo.mAnimType = AnimType(type);
    if (type == ANIM_NONE) return true;
    // The cel count is the larger grid side. For example, a 1x8 strip gives 8 cels.
    const int numCels = std::max(res->mRows, res->mCols);
    if (const std::string* delay = Find(attributes, "framedelay")) res->mAnimInfo.mFrameDelay = LeadingInt(*delay);
    const std::string* begin = Find(attributes, "begindelay");
    const std::string* end = Find(attributes, "enddelay");
    if (const std::string* list = Find(attributes, "perframedelay")) ParseIntList(*list, res->mAnimInfo.mPerFrameDelay);
    if (const std::string* list = Find(attributes, "framemap")) ParseIntList(*list, res->mAnimInfo.mFrameMap);
    // Setup receives the begin and end delays, which default to 0 when absent.
    res->mAnimInfo.Setup(numCels, begin != nullptr ? LeadingInt(*begin) : 0, end != nullptr ? LeadingInt(*end) : 0);
    return true;
}

bool ResourceManager::ReadFontAttributes(XmlItem* item, FontRes* res) {
    const Attributes& attributes = item->mAttributes;
    if (const std::string* image = Find(attributes, "image")) res->mImagePath = *image;
    if (const std::string* tags = Find(attributes, "tags")) res->mTags = *tags;
    // For example, "!sys:Arial" marks a system font and keeps "Arial" as the face name.
    res->mSysFont = res->mPath.compare(0, 5, "!sys:") == 0;
    if (!res->mSysFont) return true;
    res->mPath = res->mPath.substr(5);
    const std::string* size = Find(attributes, "size");
    if (size == nullptr) return Fail("SysFont needs point size");
    res->mSize = LeadingInt(*size);
    // A size that is missing, zero, negative or not a number fails with the same error.
    if (res->mSize < 1) return Fail("SysFont needs point size");
    res->mBold = Has(attributes, "bold");
    res->mItalic = Has(attributes, "italic");
    res->mShadow = Has(attributes, "shadow");
    res->mUnderline = Has(attributes, "underline");
    return true;
}

// The defaults stay in force for every element that follows, including later groups and files,
// since nothing here resets them.
bool ResourceManager::ParseSetDefaults(XmlItem* item) {
    // A trailing slash is stripped and exactly one "/" is appended, so the default path always
    // ends with one separator.
    if (const std::string* path = Find(item->mAttributes, "path")) mDefaultPath = StripTrailingSlash(*path) + "/";
    if (const std::string* prefix = Find(item->mAttributes, "idprefix")) mDefaultIdPrefix = StripTrailingSlash(*prefix);
    return true;
}

}  // namespace Orvo
