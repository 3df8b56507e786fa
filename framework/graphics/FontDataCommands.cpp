// FontDataCommands.cpp - the commands of a font description file. Each command checks
// its element count, converts its arguments in order and reports the first failure;
// commands working through two lists pairwise apply every good pair.
#include <strings.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Common.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"

namespace Orvo {

namespace {

// Treats the element as a single text element without checking; callers test mIsList first
// wherever a list could arrive.
const std::string& TextOf(DataElement* element) { return static_cast<SingleDataElement*>(element)->mString; }

// An integer written out: no define lookup, no unquoting.
bool ArgInt(DataElement* element, int& out) {
    // A failed parse leaves 0 behind, so callers never see a partly filled value.
    out = 0;
    return !element->mIsList && ParseInt(TextOf(element), &out);
}

// A point size: an integer within MAX_FONT_POINT_SIZE either way.
bool ArgPointSize(DataElement* element, int& out) {
    // For example, -2048 and 2048 pass, while 2049 or -3000 fail like a non-number. Callers still
    // receive the parsed value in out even when the range check fails.
    return ArgInt(element, out) && out >= -MAX_FONT_POINT_SIZE && out <= MAX_FONT_POINT_SIZE;
}

bool ArgName(DataElement* element, std::string& out) {
    if (element->mIsList) return false;
    // Names are upper-cased here so that define and layer lookups, which use upper-cased keys,
    // match whatever case the file used.
    out = MakeUpper(TextOf(element));
    return true;
}

bool OneChar(const std::string& text, uint8_t& out) {
    // Exactly one byte is accepted. An empty text or one such as "ab" is refused, and the caller
    // then skips that pair.
    if (text.size() != 1) return false;
    out = uint8_t(text[0]);
    return true;
}

// Marks the argument failure and lets the command end with the outcome.
bool InvalidType(FontData::Outcome& outcome) {
    // Returning true keeps the handler's caller off its plain failure path, so HandleCommand goes
    // on to report the invalid type from the outcome.
    outcome.invalidType = true;
    return true;
}

// Marks two lists of different lengths; the command sets nothing of them.
bool SizeMismatch(FontData::Outcome& outcome) {
    // As with InvalidType, the command counts as finished, and HandleCommand reports the mismatch
    // afterwards unless an invalid type was also noted.
    outcome.sizeMismatch = true;
    return true;
}

// What one pair of a pairwise command came to.
enum class Pair { SET, SKIPPED, FAILED };

// Works through two lists pairwise: lists of different lengths set nothing and note the
// mismatch; a pair that does not convert is noted and the rest still go; a failing pair
// ends the command at once.
template <typename Apply>
bool ApplyPairs(FontData::Outcome& outcome, size_t count, size_t otherCount, Apply apply) {
    // For example, three characters against two values set nothing at all. Three texts
    // {"a","bc","d"} against {1,2,3} set "a" and "d" and then report an invalid type for "bc".
    if (count != otherCount) return SizeMismatch(outcome);
    for (size_t i = 0; i < count; ++i) {
        const Pair result = apply(i);
        // A failing pair has already reported its own error. Pairs before it stay applied; pairs
        // after it are not tried.
        if (result == Pair::FAILED) return false;
        if (result == Pair::SKIPPED) outcome.invalidType = true;
    }
    return true;
}

}  // namespace

bool FontData::HandleCommand(ListDataElement* command) {
    // The command word is compared case-insensitively, so "layersetimage" finds LayerSetImage. The
    // search runs through the table without stopping, but every name in it is distinct.
    const std::string& word = TextOf(command->mElements[0]);
    const CommandEntry* entry = nullptr;
    for (const CommandEntry* candidate = COMMANDS; candidate->name != nullptr; ++candidate) {
        if (strcasecmp(candidate->name, word.c_str()) == 0) entry = candidate;
    }
    if (entry == nullptr) return Error("Unknown Command");
    // The count includes the command word itself. Define takes a name and a value, so its entry
    // says 3.
    if (command->mElements.size() != entry->elements) return Error("Invalid Number of Parameters");
    Outcome outcome;
    // A false result means an error has already been reported, or a lookup failed without one, so
    // the outcome is not looked at.
    if (!(this->*entry->handler)(command, outcome)) return false;
    // Invalid type takes precedence: a command that noted both problems reports only the invalid
    // type.
    if (outcome.invalidType) return Error("Invalid Paramater Type");
    if (outcome.sizeMismatch) return Error("List Size Mismatch");
    return true;
}

// The table ends with a null name, which the lookup in HandleCommand stops on. Each element count
// here must match how many mElements the handler indexes.
const FontData::CommandEntry FontData::COMMANDS[] = {
    {"Define", 3, &FontData::DoDefine},
    {"CreateHorzSpanRectList", 4, &FontData::DoCreateHorzSpanRectList},
    {"SetDefaultPointSize", 2, &FontData::DoSetDefaultPointSize},
    {"SetCharMap", 3, &FontData::DoSetCharMap},
    {"CreateLayer", 2, &FontData::DoCreateLayer},
    {"CreateLayerFrom", 3, &FontData::DoCreateLayerFrom},
    {"LayerRequireTags", 3, &FontData::DoLayerRequireTags},
    {"LayerExcludeTags", 3, &FontData::DoLayerExcludeTags},
    {"LayerPointRange", 4, &FontData::DoLayerPointRange},
    {"LayerSetPointSize", 3, &FontData::DoLayerSetPointSize},
    {"LayerSetHeight", 3, &FontData::DoLayerSetHeight},
    {"LayerSetImage", 3, &FontData::DoLayerSetImage},
    {"LayerSetDrawMode", 3, &FontData::DoLayerSetDrawMode},
    {"LayerSetColorMult", 3, &FontData::DoLayerSetColorMult},
    {"LayerSetColorAdd", 3, &FontData::DoLayerSetColorAdd},
    {"LayerSetAscent", 3, &FontData::DoLayerSetAscent},
    {"LayerSetAscentPadding", 3, &FontData::DoLayerSetAscentPadding},
    {"LayerSetLineSpacingOffset", 3, &FontData::DoLayerSetLineSpacingOffset},
    {"LayerSetOffset", 3, &FontData::DoLayerSetOffset},
    {"LayerSetCharWidths", 4, &FontData::DoLayerSetCharWidths},
    {"LayerSetSpacing", 3, &FontData::DoLayerSetSpacing},
    {"LayerSetImageMap", 4, &FontData::DoLayerSetImageMap},
    {"LayerSetCharOffsets", 4, &FontData::DoLayerSetCharOffsets},
    {"LayerSetKerningPairs", 4, &FontData::DoLayerSetKerningPairs},
    {"LayerSetBaseOrder", 3, &FontData::DoLayerSetBaseOrder},
    {"LayerSetCharOrders", 4, &FontData::DoLayerSetCharOrders},
    {nullptr, 0, nullptr},
};

bool FontData::DoDefine(ListDataElement* command, Outcome& outcome) {
    DataElement* name = command->mElements[1];
    // The name must be a single element that IsImmediate rejects. A list, or text that IsImmediate
    // accepts, is an invalid type.
    if (name->mIsList || IsImmediate(TextOf(name))) return InvalidType(outcome);
    const std::string upperName = MakeUpper(TextOf(name));
    // The old define goes first, so a value naming it no longer finds it.
    DeleteDefine(upperName);
    DataElement* value = command->mElements[2];
    if (value->mIsList) {
        auto values = std::make_unique<ListDataElement>();
        // A list value is resolved element by element through GetValues into a fresh list. If that
        // fails, the command ends without an outcome and nothing is defined.
        if (!GetValues(static_cast<ListDataElement*>(value), values.get())) return false;
        SetDefine(upperName, std::move(values));
        return true;
    }
    // A single value naming an existing define stores a copy of that define's content. Any other
    // text is stored as the element itself, duplicated.
    DataElement* named = FindDefine(TextOf(value));
    std::unique_ptr<DataElement> stored(named != nullptr ? CopyDefine(named, 0) : value->Duplicate());
    if (stored == nullptr) return false;
    SetDefine(upperName, std::move(stored));
    return true;
}

bool FontData::DoCreateHorzSpanRectList(ListDataElement* command, Outcome& outcome) {
    std::string name;
    std::vector<int> rect;
    std::vector<int> widths;
    if (!ArgName(command->mElements[1], name)) return InvalidType(outcome);
    // The rectangle must have exactly four integers: x, y, width and height. Its width entry is
    // not used, because each span takes its own width from the second list.
    if (!DataToIntVector(command->mElements[2], rect) || rect.size() != 4) return InvalidType(outcome);
    if (!DataToIntVector(command->mElements[3], widths)) return InvalidType(outcome);
    auto list = std::make_unique<ListDataElement>();
    // The pen position is kept in 64 bits, so a long run of widths cannot wrap while it is summed.
    int64_t x = rect[0];
    for (int width : widths) {
        auto* span = new ListDataElement();
        list->mElements.push_back(span);
        // For example, rect {10,5,0,12} with widths {3,4} defines {{10,5,3,12},{13,5,4,12}}. An
        // empty widths list defines an empty list.
        for (int64_t value : {x, int64_t(rect[1]), int64_t(width), int64_t(rect[3])}) {
            span->mElements.push_back(new SingleDataElement(std::to_string(value)));
        }
        x += width;
    }
    SetDefine(name, std::move(list));
    return true;
}

bool FontData::DoSetDefaultPointSize(ListDataElement* command, Outcome& outcome) {
    int size = 0;
    // The value is range-checked as a point size, so anything beyond ±MAX_FONT_POINT_SIZE leaves
    // the old default in place.
    if (!ArgPointSize(command->mElements[1], size)) return InvalidType(outcome);
    mDefaultPointSize = size;
    return true;
}

bool FontData::DoSetCharMap(ListDataElement* command, Outcome& outcome) {
    std::vector<std::string> from;
    std::vector<std::string> to;
    if (!DataToStringVector(command->mElements[1], from)) return InvalidType(outcome);
    if (!DataToStringVector(command->mElements[2], to)) return InvalidType(outcome);
    // Each from/to pair must be one character each. When the same source character appears twice,
    // the later pair wins.
    return ApplyPairs(outcome, from.size(), to.size(), [&](size_t i) {
        uint8_t source = 0;
        uint8_t target = 0;
        if (!OneChar(from[i], source) || !OneChar(to[i], target)) return Pair::SKIPPED;
        mCharMap[source] = target;
        return Pair::SET;
    });
}

bool FontData::DoCreateLayer(ListDataElement* command, Outcome& outcome) {
    std::string name;
    if (!ArgName(command->mElements[1], name)) return InvalidType(outcome);
    // The layer starts with default settings. A repeated name is reported inside AddLayer, and the
    // command still counts as a success here.
    AddLayer(name, nullptr);
    return true;
}

bool FontData::DoCreateLayerFrom(ListDataElement* command, Outcome& outcome) {
    std::string name;
    FontLayer* source = nullptr;
    if (!ArgName(command->mElements[1], name)) return InvalidType(outcome);
    // The new name is checked before the source layer is looked up, so a bad name is reported even
    // when the source is also missing.
    if (!GetLayer(command->mElements[2], source)) return InvalidType(outcome);
    AddLayer(name, source);
    return true;
}

bool FontData::SetLayerTags(ListDataElement* command, Outcome& outcome, std::vector<std::string> FontLayer::*member) {
    FontLayer* layer = nullptr;
    std::vector<std::string> tags;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    if (!DataToStringVector(command->mElements[2], tags)) return InvalidType(outcome);
    // Tags are appended rather than replacing the list, so repeated commands add up and duplicates
    // are kept.
    for (const std::string& tag : tags) (layer->*member).push_back(MakeUpper(tag));
    return true;
}

bool FontData::DoLayerRequireTags(ListDataElement* command, Outcome& outcome) {
    return SetLayerTags(command, outcome, &FontLayer::mRequiredTags);
}

bool FontData::DoLayerExcludeTags(ListDataElement* command, Outcome& outcome) {
    return SetLayerTags(command, outcome, &FontLayer::mExcludedTags);
}

bool FontData::DoLayerPointRange(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    int minimum = 0;
    int maximum = 0;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    if (!ArgPointSize(command->mElements[2], minimum)) return InvalidType(outcome);
    // Both bounds are validated before either one is stored, so a bad maximum leaves the old range
    // whole. -1 passes the range check, which lets a file restore "no upper limit".
    if (!ArgPointSize(command->mElements[3], maximum)) return InvalidType(outcome);
    layer->mMinPointSize = minimum;
    layer->mMaxPointSize = maximum;
    return true;
}

bool FontData::SetLayerInt(ListDataElement* command, Outcome& outcome, int FontLayer::*member) {
    FontLayer* layer = nullptr;
    int value = 0;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    // Unlike point sizes, these fields accept any int that ArgInt parses.
    if (!ArgInt(command->mElements[2], value)) return InvalidType(outcome);
    layer->*member = value;
    return true;
}

bool FontData::DoLayerSetPointSize(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    int size = 0;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    if (!ArgPointSize(command->mElements[2], size)) return InvalidType(outcome);
    layer->mPointSize = size;
    return true;
}

bool FontData::DoLayerSetHeight(ListDataElement* command, Outcome& outcome) {
    return SetLayerInt(command, outcome, &FontLayer::mHeight);
}

bool FontData::DoLayerSetAscent(ListDataElement* command, Outcome& outcome) {
    return SetLayerInt(command, outcome, &FontLayer::mAscent);
}

bool FontData::DoLayerSetAscentPadding(ListDataElement* command, Outcome& outcome) {
    return SetLayerInt(command, outcome, &FontLayer::mAscentPadding);
}

bool FontData::DoLayerSetLineSpacingOffset(ListDataElement* command, Outcome& outcome) {
    return SetLayerInt(command, outcome, &FontLayer::mLineSpacingOffset);
}

bool FontData::DoLayerSetSpacing(ListDataElement* command, Outcome& outcome) {
    return SetLayerInt(command, outcome, &FontLayer::mSpacing);
}

bool FontData::DoLayerSetBaseOrder(ListDataElement* command, Outcome& outcome) {
    return SetLayerInt(command, outcome, &FontLayer::mBaseOrder);
}

bool FontData::DoLayerSetImage(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    std::string file;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    if (!DataToString(command->mElements[2], file)) return InvalidType(outcome);
    // A relative file name is resolved against the directory of the description file that is being
    // read.
    const std::string path = ResolvePath(file, GetDirectoryPart(mSourcePath, false));
    if (mApp == nullptr) return Error("Failed to Load Image");
    // The layer keeps its image until the new one has loaded, so a failing load leaves it
    // showing. Every shared image the font holds counts toward its bound, the layer's
    // current one too, so that the font never holds more: a file read here may have what
    // they leave, and a picture someone else loaded is taken only when it fits.
    const size_t held = HeldPixels();
    // The clamp keeps the subtraction from wrapping when the font already holds more than its
    // bound: with held above the maximum, left is 0.
    const size_t left = MAX_FONT_IMAGE_PIXELS - std::min(MAX_FONT_IMAGE_PIXELS, held);
    bool created = false;
    SharedImageHandle handle;
    {
        // The budget applies only inside this block. It limits the pixels that the acquire call
        // may read, and it is lifted before the result is checked.
        ImageLib::PixelBudgetScope budget(left);
        handle = mApp->AcquireSharedImage(path, "", &created);
    }
    Image* image = handle.GetSharedImageImage();
    const bool fits = image != nullptr && image->mWidth > 0 && image->mHeight > 0 &&
                      (HoldsSharedImage(image) || size_t(image->mWidth) * size_t(image->mHeight) <= left);
    if (!fits) {
        // A picture this call failed to load is forgotten, so that a later caller with
        // more room reads the file afresh.
        if (created) mApp->DiscardSharedImage(handle);
        return Error("Failed to Load Image");
    }
    if (created) {
        // Only an image this call created is palettized, so an image loaded elsewhere and shared
        // here is left as its owner made it.
        if (auto* memoryImage = dynamic_cast<MemoryImage*>(image)) memoryImage->Palettize();
    }
    // Assigning the handle replaces the layer's previous image only now, after every check has
    // passed.
    layer->mImage = handle;
    return true;
}

bool FontData::DoLayerSetDrawMode(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    int mode = 0;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    // Only 0 and 1 are accepted. The default -1, which keeps the context's mode, cannot be set
    // back from a file.
    if (!ArgInt(command->mElements[2], mode) || (mode != 0 && mode != 1)) return InvalidType(outcome);
    layer->mDrawMode = mode;
    return true;
}

bool FontData::SetLayerColor(ListDataElement* command, Outcome& outcome, Color FontLayer::*member) {
    FontLayer* layer = nullptr;
    Color color;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    if (!DataToColor(command->mElements[2], color)) return InvalidType(outcome);
    layer->*member = color;
    return true;
}

bool FontData::DoLayerSetColorMult(ListDataElement* command, Outcome& outcome) {
    return SetLayerColor(command, outcome, &FontLayer::mColorMult);
}

bool FontData::DoLayerSetColorAdd(ListDataElement* command, Outcome& outcome) {
    return SetLayerColor(command, outcome, &FontLayer::mColorAdd);
}

bool FontData::DoLayerSetOffset(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    std::vector<int> offset;
    if (!GetLayer(command->mElements[1], layer)) return InvalidType(outcome);
    // The offset must be a list of exactly two integers, x and y. Any other length is an invalid
    // type and leaves the old offset.
    if (!DataToIntVector(command->mElements[2], offset) || offset.size() != 2) return InvalidType(outcome);
    layer->mOffset = Point(offset[0], offset[1]);
    return true;
}

bool FontData::LayerAndTexts(ListDataElement* command, FontLayer*& layer, std::vector<std::string>& texts) {
    // A failure of either the layer or the text list becomes a single invalid type in the callers.
    return GetLayer(command->mElements[1], layer) && DataToStringVector(command->mElements[2], texts);
}

bool FontData::SetCharInts(ListDataElement* command, Outcome& outcome, int CharData::*member) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    std::vector<int> values;
    if (!LayerAndTexts(command, layer, chars) || !DataToIntVector(command->mElements[3], values)) {
        return InvalidType(outcome);
    }
    return ApplyPairs(outcome, chars.size(), values.size(), [&](size_t i) {
        uint8_t ch = 0;
        if (!OneChar(chars[i], ch)) return Pair::SKIPPED;
        // The character's byte value indexes mCharData directly. Every byte from 0 to 255 fits the
        // 256 entries.
        layer->mCharData[ch].*member = values[i];
        return Pair::SET;
    });
}

bool FontData::DoLayerSetCharWidths(ListDataElement* command, Outcome& outcome) {
    return SetCharInts(command, outcome, &CharData::mWidth);
}

bool FontData::DoLayerSetCharOrders(ListDataElement* command, Outcome& outcome) {
    return SetCharInts(command, outcome, &CharData::mOrder);
}

bool FontData::DoLayerSetImageMap(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    ListDataElement rects;
    if (!LayerAndTexts(command, layer, chars) || !DataToList(command->mElements[3], rects)) {
        return InvalidType(outcome);
    }
    // The lengths are compared before the image is looked at, so mismatched lists report a size
    // mismatch even on a layer that has no image yet.
    if (chars.size() != rects.mElements.size()) return SizeMismatch(outcome);
    const Image* image = layer->mImage.GetImage();
    // LayerSetImage must come before LayerSetImageMap, because every rectangle is checked against
    // the image's size.
    if (image == nullptr) return Error("Layer image not set");
    const bool pairsSet = ApplyPairs(outcome, chars.size(), rects.mElements.size(), [&](size_t i) {
        uint8_t ch = 0;
        std::vector<int> rect;
        if (!OneChar(chars[i], ch) || !DataToIntVector(rects.mElements[i], rect) || rect.size() != 4) {
            return Pair::SKIPPED;
        }
        // A negative size is refused too: it would turn into a glyph outside the image.
        const int64_t x = rect[0], y = rect[1], width = rect[2], height = rect[3];
        // The sums are taken in 64 bits, so x + width cannot overflow. For example, on a 64×32
        // image, {60,0,8,10} reaches 68 and ends the command, while the pairs before it stay set.
        if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > image->mWidth || y + height > image->mHeight) {
            Error("Image rectangle out of bounds");
            return Pair::FAILED;
        }
        layer->mCharData[ch].mImageRect = Rect(rect[0], rect[1], rect[2], rect[3]);
        return Pair::SET;
    });
    if (!pairsSet) return false;
    int64_t tallest = 0;
    for (const CharData& data : layer->mCharData) {
        // The height covers all 256 characters, including those mapped by earlier commands.
        // Unmapped ones add 0, and a glyph 12 high with y offset 3 gives 15. Offsets set by a
        // later LayerSetCharOffsets do not update it, so they count only if they come first.
        tallest = std::max(tallest, int64_t(data.mImageRect.mHeight) + data.mOffset.mY);
    }
    // The result starts from 0, so negative sums give 0, and it is clamped so that it fits an int.
    layer->mDefaultHeight = int(std::min<int64_t>(tallest, std::numeric_limits<int>::max()));
    return true;
}

bool FontData::DoLayerSetCharOffsets(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    std::vector<std::string> chars;
    ListDataElement offsets;
    if (!LayerAndTexts(command, layer, chars) || !DataToList(command->mElements[3], offsets)) {
        return InvalidType(outcome);
    }
    return ApplyPairs(outcome, chars.size(), offsets.mElements.size(), [&](size_t i) {
        uint8_t ch = 0;
        std::vector<int> offset;
        // Each offset element must itself convert to exactly two integers. Otherwise that
        // character is skipped and the rest still apply.
        if (!OneChar(chars[i], ch) || !DataToIntVector(offsets.mElements[i], offset) || offset.size() != 2) {
            return Pair::SKIPPED;
        }
        layer->mCharData[ch].mOffset = Point(offset[0], offset[1]);
        return Pair::SET;
    });
}

bool FontData::DoLayerSetKerningPairs(ListDataElement* command, Outcome& outcome) {
    FontLayer* layer = nullptr;
    std::vector<std::string> pairs;
    std::vector<int> offsets;
    if (!LayerAndTexts(command, layer, pairs) || !DataToIntVector(command->mElements[3], offsets)) {
        return InvalidType(outcome);
    }
    return ApplyPairs(outcome, pairs.size(), offsets.size(), [&](size_t i) {
        // The first character selects the entry and the second selects the kerning slot. For
        // example, "AV" with -3 stores -3 at mCharData['A'].mKerningOffsets['V'].
        if (pairs[i].size() != 2) return Pair::SKIPPED;
        // Only the low 8 bits are kept, read back as a signed value.
        layer->mCharData[uint8_t(pairs[i][0])].mKerningOffsets[uint8_t(pairs[i][1])] =
            int8_t(uint8_t(uint32_t(offsets[i]) & 0xFF));
        return Pair::SET;
    });
}

}  // namespace Orvo
