// FontData.h - the layers of a bitmap font: per-character glyph rectangles, offsets,
// advances, kerning and drawing order, with the rules that choose a layer by point size
// and tags. Filled from a font description file or from a legacy widths file.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Color.h"
#include "framework/core/ImageLimits.h"
#include "framework/core/Point.h"
#include "framework/core/Rect.h"
#include "framework/graphics/DescParser.h"
#include "framework/graphics/SharedImage.h"

namespace Orvo {

class FontData;
class Image;
class MemoryImage;
class ImageRegistry;

// Point sizes a description or a caller may give, either sign: larger ones would draw
// glyphs taller than any screen.
constexpr int MAX_FONT_POINT_SIZE = 2048;
// What the layer images of one font may hold together, in pixels.
constexpr size_t MAX_FONT_IMAGE_PIXELS = MAX_IMAGE_PIXELS;

class CharData {
public:
    Rect mImageRect;                 // glyph rectangle in the layer image
    Point mOffset;                   // added to the pen position when the glyph is drawn
    int8_t mKerningOffsets[256] = {};  // extra advance, indexed by the character that follows
    int mWidth = 0;                  // advance width
    int mOrder = 0;                  // added to the layer's base order
};

class FontLayer {
public:
    FontData* mFontData;  // not owned
    std::vector<std::string> mRequiredTags;  // upper-cased; the font must carry them all
    std::vector<std::string> mExcludedTags;  // upper-cased; the font must carry none
    CharData mCharData[256];
    Color mColorMult = Color(255, 255, 255, 255);
    Color mColorAdd = Color(0, 0, 0, 0);
    SharedImageHandle mImage;
    int mDrawMode = -1;  // -1 keeps the drawing context's mode
    Point mOffset;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1;  // -1: no upper limit
    int mPointSize = 0;      // size the pixels are drawn at; 0: the layer does not scale
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;         // 0: use mDefaultHeight
    int mDefaultHeight = 0;  // worked out from the image map
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;

    explicit FontLayer(FontData* fontData) : mFontData(fontData) {}
};

class FontData : public DescParser {
public:
    bool mLoaded = false;
    int mRefCount = 0;
    ImageRegistry* mApp = nullptr;  // the images join it; errors are shown only once it is set, by Load
    int mDefaultPointSize = 0;
    uint8_t mCharMap[256];        // every character code is replaced by its entry first
    std::list<FontLayer> mLayerList;             // layers never move once created
    std::map<std::string, FontLayer*> mLayerMap;  // upper-cased name to its layer
    std::string mSourcePath;
    std::string mErrorHeader;

    FontData();
    ~FontData() override;

    void AddRef();
    // Deletes this object when the last reference goes.
    void Release();

    // Reads a description file; true unless already loaded: the outcome is in mLoaded.
    bool Load(ImageRegistry* app, const std::string& path);
    // One layer on the caller's image (not owned) with the widths of a legacy widths file.
    bool LoadLegacy(Image* image, const std::string& widthsPath);

    bool Error(const std::string& text) override;
    bool GetLayer(DataElement* element, FontLayer*& out);
    bool DataToColor(DataElement* element, Color& out);
    bool HandleCommand(ListDataElement* command) override;

    // Appends a default layer and registers it under the upper-cased name; a name in use
    // is reported and the layer stays, reachable by no name.
    FontLayer* AddLayer(const std::string& upperName, const FontLayer* copyFrom);

    // What a command noted on its way; reported once, in this order of precedence, at its end.
    struct Outcome {
        bool invalidType = false;
        bool sizeMismatch = false;
    };

private:
    using Handler = bool (FontData::*)(ListDataElement* command, Outcome& outcome);
    struct CommandEntry {
        const char* name;
        size_t elements;
        Handler handler;
    };
    static const CommandEntry COMMANDS[];

    bool LoadLegacyWidths(FontLayer& layer, const std::string& text, Image* image);
    // The pixels of the shared images the layers hold, each image counted once: what the
    // font's bound (MAX_FONT_IMAGE_PIXELS) is measured against.
    size_t HeldPixels() const;
    bool HoldsSharedImage(const Image* image) const;

    bool DoDefine(ListDataElement* command, Outcome& outcome);
    bool DoCreateHorzSpanRectList(ListDataElement* command, Outcome& outcome);
    bool DoSetDefaultPointSize(ListDataElement* command, Outcome& outcome);
    bool DoSetCharMap(ListDataElement* command, Outcome& outcome);
    bool DoCreateLayer(ListDataElement* command, Outcome& outcome);
    bool DoCreateLayerFrom(ListDataElement* command, Outcome& outcome);
    bool DoLayerRequireTags(ListDataElement* command, Outcome& outcome);
    bool DoLayerExcludeTags(ListDataElement* command, Outcome& outcome);
    bool DoLayerPointRange(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetPointSize(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetHeight(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetImage(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetDrawMode(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetColorMult(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetColorAdd(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetAscent(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetAscentPadding(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetLineSpacingOffset(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetOffset(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetCharWidths(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetSpacing(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetImageMap(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetCharOffsets(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetKerningPairs(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetBaseOrder(ListDataElement* command, Outcome& outcome);
    bool DoLayerSetCharOrders(ListDataElement* command, Outcome& outcome);

    // The layer and the list of texts the per-character commands start with.
    bool LayerAndTexts(ListDataElement* command, FontLayer*& layer, std::vector<std::string>& texts);
    bool SetLayerInt(ListDataElement* command, Outcome& outcome, int FontLayer::*member);
    bool SetLayerTags(ListDataElement* command, Outcome& outcome, std::vector<std::string> FontLayer::*member);
    bool SetLayerColor(ListDataElement* command, Outcome& outcome, Color FontLayer::*member);
    bool SetCharInts(ListDataElement* command, Outcome& outcome, int CharData::*member);
};

}  // namespace Orvo
