// FontData.cpp - loading, sharing and error reporting of bitmap-font data, the layers'
// creation, colours from descriptions, and the legacy widths file.
#include "framework/graphics/FontData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "framework/core/Common.h"
#include "framework/core/ErrorReporter.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "platform/Files.h"

namespace Orvo {

namespace {

// A widths file holds two numbers and a pair per character; anything this long is not one.
constexpr long MAX_WIDTHS_FILE_BYTES = 1 << 20;

// A colour channel from a fraction: truncated toward zero, kept within int's range.
int ChannelFromFraction(double fraction) {
    // The value is truncated toward zero and not limited to 0..255: 0.5 gives 127 and -0.5 gives
    // -127.
    const double value = fraction * 255.0;
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(value);
}

// The file is appended to text. The result is false when the file does not open, a read fails, or
// the text passes the size cap; the cap is checked after each 4096-byte chunk.
bool ReadWholeFile(const std::string& path, std::string& text) {
    FILE* file = win32::OpenFile(path.c_str(), "r");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got = 0;
    bool ok = true;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, got);
        if (text.size() > size_t(MAX_WIDTHS_FILE_BYTES)) {
            ok = false;
            break;
        }
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok;
}

// Reads the widths file's tokens: a decimal integer with an optional sign, or a single
// non-blank character, each after any white space.
class WidthsReader {
public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit WidthsReader(const std::string& text) : mText(text) {}

    bool AtEnd() {
        SkipSpace();
        return mPos >= mText.size();
    }
    // Any non-blank character is read, digits included, so a digit can stand for the character
    // whose width follows.
    bool ReadChar(char& out) {
        if (AtEnd()) return false;
        out = mText[mPos++];
        return true;
    }
    // At least one digit is needed, and values above INT_MAX fail, so -2147483648 is refused as
    // well. On failure mPos stays after the skipped white space.
    bool ReadInt(int& out) {
        SkipSpace();
        size_t at = mPos;
        bool negative = false;
        if (at < mText.size() && (mText[at] == '-' || mText[at] == '+')) negative = mText[at++] == '-';
        int64_t value = 0;
        const size_t digitsStart = at;
        while (at < mText.size() && mText[at] >= '0' && mText[at] <= '9') {
            value = value * 10 + (mText[at++] - '0');
            if (value > int64_t(std::numeric_limits<int>::max())) return false;
        }
        if (at == digitsStart) return false;
        mPos = at;
        out = int(negative ? -value : value);
        return true;
    }

private:
    void SkipSpace() {
        while (mPos < mText.size() && (mText[mPos] == ' ' || (mText[mPos] >= '\t' && mText[mPos] <= '\r'))) ++mPos;
    }
    const std::string& mText;
    size_t mPos = 0;
};

}  // namespace

FontData::FontData() {
    // The map starts as identity: each character shows its own glyph until LoadLegacyWidths
    // redirects letters.
    for (int i = 0; i < 256; ++i) mCharMap[i] = uint8_t(i);
}

FontData::~FontData() = default;

void FontData::AddRef() { ++mRefCount; }

void FontData::Release() {
    // The data deletes itself when its count drops to zero or below, so every AddRef must be
    // matched by a Release, and no pointer may be used after the last one.
    if (--mRefCount <= 0) delete this;
}

bool FontData::Load(ImageRegistry* app, const std::string& path) {
    if (mLoaded) return false;
    mApp = app;
    mErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mSourcePath = path;
    // The return value only tells whether a load was attempted; mLoaded records whether the
    // descriptor succeeded.
    mLoaded = LoadDescriptor(path);
    return true;
}

bool FontData::Error(const std::string& text) {
    // Without an mApp nothing is shown, and mError is not set either, because the base Error is
    // not called.
    if (mApp == nullptr) return false;
    std::string message = mErrorHeader + text;
    // During a load the message adds the command's line number and its text.
    if (!mCurrentLine.empty()) message += " on Line " + FormatString("%d:\r\n\r\n", mCurrentLineNum) + mCurrentLine;
    if (ErrorReporter* reporter = ErrorReporter::Current()) reporter->ShowErrorBoxA(message);
    return false;
}

bool FontData::GetLayer(DataElement* element, FontLayer*& out) {
    out = nullptr;
    if (element->mIsList) return false;
    // Layer names are matched case-insensitively. A list element fails without a message.
    auto found = mLayerMap.find(MakeUpper(static_cast<SingleDataElement*>(element)->mString));
    if (found == mLayerMap.end()) return Error("Undefined Layer");
    out = found->second;
    return true;
}

bool FontData::DataToColor(DataElement* element, Color& out) {
    if (element->mIsList) {
        std::vector<double> channels;
        // A list must give exactly four numbers, each a fraction of 255, passed to Color in order.
        if (!DataToDoubleVector(element, channels) || channels.size() != 4) return false;
        out = Color(ChannelFromFraction(channels[0]), ChannelFromFraction(channels[1]),
                    ChannelFromFraction(channels[2]), ChannelFromFraction(channels[3]));
        return true;
    }
    int packed = 0;
    // A single element must be a packed integer; a define name is not looked up here.
    if (!ParseInt(static_cast<SingleDataElement*>(element)->mString, &packed)) return false;
    out = Color(packed);
    return true;
}

FontLayer* FontData::AddLayer(const std::string& upperName, const FontLayer* copyFrom) {
    if (copyFrom != nullptr) {
        mLayerList.push_back(*copyFrom);
    } else {
        mLayerList.emplace_back(this);
    }
    FontLayer* layer = &mLayerList.back();
    // A layer copied from another font's layer is pointed back to this font.
    layer->mFontData = this;
    // On a duplicate name the error is reported, but the layer is still added and returned, while
    // the name keeps its earlier layer.
    if (mLayerMap.count(upperName) != 0) {
        Error("Layer Already Exists");
    } else {
        mLayerMap[upperName] = layer;
    }
    return layer;
}

size_t FontData::HeldPixels() const {
    std::unordered_set<const Image*> counted;
    size_t pixels = 0;
    for (const FontLayer& layer : mLayerList) {
        const Image* image = layer.mImage.GetSharedImageImage();
        // An image shared by several layers is counted once, and negative sizes count as 0.
        if (image == nullptr || !counted.insert(image).second) continue;
        pixels += size_t(std::max(image->mWidth, 0)) * size_t(std::max(image->mHeight, 0));
    }
    return pixels;
}

bool FontData::HoldsSharedImage(const Image* image) const {
    for (const FontLayer& layer : mLayerList) {
        if (layer.mImage.GetSharedImageImage() == image) return true;
    }
    return false;
}

bool FontData::LoadLegacy(Image* image, const std::string& widthsPath) {
    if (mLoaded) return false;
    FontLayer* layer = AddLayer("", nullptr);
    layer->mImage = image;
    const int imageHeight = image != nullptr ? image->mHeight : 0;
    layer->mDefaultHeight = imageHeight;
    // The ascent defaults to the image height until the widths file sets it.
    layer->mAscent = imageHeight;

    std::string text;
    // When the widths file cannot be read, the layer stays added and mLoaded stays false.
    if (!ReadWholeFile(widthsPath, text)) return false;
    mSourcePath = widthsPath;
    if (!LoadLegacyWidths(*layer, text, image)) return false;
    mLoaded = true;
    return true;
}

bool FontData::LoadLegacyWidths(FontLayer& layer, const std::string& text, Image* image) {
    // Every read is checked and a negative width refused: a garbage width would place
    // glyph rectangles outside the image.
    WidthsReader reader(text);
    int spaceWidth = 0;
    int ascent = 0;
    // The file starts with the space width and the ascent, then lists character and width pairs.
    // For 5 10 a 3 b 4, space is 5 wide, the ascent is 10, a covers x 0 to 3 and b covers x 3 to
    // 7.
    if (!reader.ReadInt(spaceWidth) || !reader.ReadInt(ascent) || spaceWidth < 0) return false;
    bool hasWidth[256] = {};
    layer.mCharData[uint8_t(' ')].mWidth = spaceWidth;
    hasWidth[uint8_t(' ')] = true;
    layer.mAscent = ascent;

    const int imageHeight = image != nullptr ? image->mHeight : 0;
    // Glyphs lie side by side from x 0 in file order. The 64-bit sum lets the check against
    // INT_MAX run without overflow.
    int64_t x = 0;
    char ch = 0;
    while (reader.ReadChar(ch)) {
        int width = 0;
        if (!reader.ReadInt(width) || width < 0 || x + width > std::numeric_limits<int>::max()) return false;
        CharData& data = layer.mCharData[uint8_t(ch)];
        data.mImageRect = Rect(int(x), 0, width, imageHeight);
        data.mWidth = width;
        hasWidth[uint8_t(ch)] = true;
        x += width;
    }
    // A letter with no width uses the other case's glyph when that has one: if only a is listed, A
    // maps to a.
    for (int upper = 'A'; upper <= 'Z'; ++upper) {
        const int lower = upper - 'A' + 'a';
        if (!hasWidth[upper] && hasWidth[lower]) mCharMap[upper] = uint8_t(lower);
    }
    for (int lower = 'a'; lower <= 'z'; ++lower) {
        const int upper = lower - 'a' + 'A';
        if (!hasWidth[lower] && hasWidth[upper]) mCharMap[lower] = uint8_t(upper);
    }
    return true;
}

}  // namespace Orvo
