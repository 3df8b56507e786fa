// ImageFont.cpp - construction and sharing of bitmap fonts, the choice of active layers
// with their scaled glyph images and metrics, tags, and widths with kerning.
#include "framework/graphics/ImageFont.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/Common.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"

namespace Orvo {

FontRenderCommand gFontRenderCommandPool[FONT_RENDER_POOL_SIZE];
FontRenderCommand* gFontRenderBucketHeads[FONT_RENDER_BUCKETS];
FontRenderCommand* gFontRenderBucketTails[FONT_RENDER_BUCKETS];
CriticalSection gFontRenderLock;

namespace {

// NaN becomes 0, and values beyond the int range saturate, so converting a scaled metric never
// overflows; 1e10 gives INT_MAX.
int ClampToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(value);
}

}  // namespace

// An owned scaled image is duplicated so that each layer's destructor deletes its own. A borrowed
// image, taken straight from the base layer, stays shared.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseLayer(other.mBaseLayer), mScaledImage(other.mScaledImage), mOwnsImage(other.mOwnsImage) {
    std::copy(std::begin(other.mScaledCharRects), std::end(other.mScaledCharRects), mScaledCharRects);
    // Scaled images are always memory images made by the rebuild.
    if (mOwnsImage && mScaledImage != nullptr) {
        mScaledImage = new MemoryImage(*static_cast<MemoryImage*>(other.mScaledImage));
    }
}

ActiveFontLayer::~ActiveFontLayer() {
    if (mOwnsImage) delete mScaledImage;
}

// Each new FontData gets one reference here, which the destructor's Release balances. The point
// size and active layers are set only after loading.
ImageFont::ImageFont(ImageRegistry* app, const std::string& descriptionPath) : mFontData(new FontData()) {
    mFontData->AddRef();
    mFontData->Load(app, descriptionPath);
    StartAtDefaultSize();
}

ImageFont::ImageFont(Image* image, const std::string& widthsPath) : mFontData(new FontData()) {
    mFontData->AddRef();
    mFontData->LoadLegacy(image, widthsPath);
    StartAtDefaultSize();
}

// An unnamed single layer is made whose height and ascent are the image height. Unlike the other
// constructors, no active layers are built here; Prepare builds them once they are marked invalid.
ImageFont::ImageFont(Image* image) : mFontData(new FontData()) {
    mFontData->AddRef();
    mFontData->mLoaded = true;
    FontLayer* layer = mFontData->AddLayer("", nullptr);
    layer->mImage = image;
    layer->mDefaultHeight = image != nullptr ? image->mHeight : 0;
    layer->mAscent = layer->mDefaultHeight;
    mPointSize = mFontData->mDefaultPointSize;
}

// Marking the layers valid right after the rebuild stops the first width call from rebuilding a
// second time.
void ImageFont::StartAtDefaultSize() {
    mPointSize = mFontData->mDefaultPointSize;
    RebuildActiveLayers();
    mActiveLayersValid = true;
}

// The FontData is shared and gains a reference. Active layers are copied only when valid, since
// otherwise Prepare rebuilds them on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTags(other.mTags),
      mActiveLayersValid(other.mActiveLayersValid),
      mScale(other.mScale) {
    mFontData->AddRef();
    if (!mActiveLayersValid) return;
    for (const ActiveFontLayer& active : other.mActiveLayers) mActiveLayers.push_back(active);
}

// The active layers point into the shared data's layer list, so they are dropped before the
// reference that may free that data.
ImageFont::~ImageFont() {
    mActiveLayers.clear();
    mFontData->Release();
}

Font* ImageFont::Duplicate() { return new ImageFont(*this); }

// A layer point size of 0 means the layer is scaled only by mScale. Otherwise the ratio to the
// font's size also applies: a value of 10 with mPointSize 13, mScale 1 and a layer size of 12
// gives 10.83, truncated to 10.
int ImageFont::Scaled(double value, int layerPointSize) const {
    if (layerPointSize == 0) return ClampToInt(value * mScale);
    return ClampToInt(value * (double(mPointSize) * mScale) / double(layerPointSize));
}

// A max point size of -1 means no upper bound. Tags compare exactly, and AddTag stores them
// upper-cased.
bool ImageFont::LayerIsActive(const FontLayer& layer) const {
    if (mPointSize < layer.mMinPointSize) return false;
    if (mPointSize > layer.mMaxPointSize && layer.mMaxPointSize != -1) return false;
    for (const std::string& tag : layer.mRequiredTags) {
        if (std::find(mTags.begin(), mTags.end(), tag) == mTags.end()) return false;
    }
    for (const std::string& tag : mTags) {
        if (std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), tag) != layer.mExcludedTags.end()) {
            return false;
        }
    }
    return true;
}

// Glyphs are packed side by side in one strip at y 0, each x being the sum of the widths before
// it. Widths 5, 0, 7 give x 0, 5, 5. The strip is as tall as the tallest glyph. A glyph past
// MAX_SCALED_GLYPH_SIDE on either side gets size 0, and the running total is kept in 64 bits over
// all 256 glyphs.
void ImageFont::BuildScaledLayer(ActiveFontLayer& active, const FontLayer& layer) {
    int64_t totalWidth = 0;
    int tallest = 0;
    for (int c = 0; c < 256; ++c) {
        const Rect& source = layer.mCharData[c].mImageRect;
        int width = std::max(0, Scaled(source.mWidth, layer.mPointSize));
        int height = std::max(0, Scaled(source.mHeight, layer.mPointSize));
        if (width > MAX_SCALED_GLYPH_SIDE || height > MAX_SCALED_GLYPH_SIDE) width = height = 0;
        active.mScaledCharRects[c] = Rect(int(std::min<int64_t>(totalWidth, std::numeric_limits<int>::max())), 0,
                                          width, height);
        totalWidth += width;
        tallest = std::max(tallest, height);
    }
    // A font without an application of its own scales on the global one.
    ImageRegistry* app = mFontData->mApp != nullptr ? mFontData->mApp : ImageRegistry::Current();
    auto* image = new MemoryImage(app);
    active.mScaledImage = image;
    active.mOwnsImage = true;
    const bool fits = totalWidth <= std::numeric_limits<int>::max();
    if (fits) image->Create(int(totalWidth), tallest);
    // The created size is checked as well as the requested one, so a Create that did not produce
    // the full strip also leaves every glyph blank.
    if (!fits || image->mWidth != int(totalWidth) || image->mHeight != tallest) {
        // Too large to hold: the glyphs stay blank rather than point outside the image.
        for (Rect& rect : active.mScaledCharRects) rect = Rect();
        return;
    }
    Image* source = layer.mImage.GetImage();
    if (source != nullptr) {
        Graphics g(image);
        for (int c = 0; c < 256; ++c) {
            const Rect& dest = active.mScaledCharRects[c];
            if (dest.mWidth > 0 && dest.mHeight > 0) g.DrawImage(source, dest, layer.mCharData[c].mImageRect);
        }
    }
    image->Palettize();
}

// The metrics are combined over active layers: ascent and height take the largest value, ascent
// padding the smallest, and line spacing offset the largest. With no layer active they all stay 0.
// An unloaded font keeps its old layers and metrics.
void ImageFont::RebuildActiveLayers() {
    if (!mFontData->mLoaded) return;
    mActiveLayers.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    bool first = true;
    for (FontLayer& layer : mFontData->mLayerList) {
        if (!LayerIsActive(layer)) continue;
        ActiveFontLayer& active = mActiveLayers.emplace_back();
        active.mBaseLayer = &layer;
        const int p = layer.mPointSize;
        // A layer is used unscaled only when mScale is 1 and the layer's size is 0 or equals the
        // font's size; any other case builds a scaled copy.
        if (mScale != 1.0 || (p != 0 && p != mPointSize)) {
            BuildScaledLayer(active, layer);
        } else {
            active.mScaledImage = layer.mImage.GetImage();
            for (int c = 0; c < 256; ++c) active.mScaledCharRects[c] = layer.mCharData[c].mImageRect;
        }
        const int ascent = Scaled(layer.mAscent, p);
        const int height = Scaled(layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight, p);
        const int padding = Scaled(layer.mAscentPadding, p);
        const int spacing = Scaled(layer.mLineSpacingOffset, p);
        mAscent = std::max(mAscent, ascent);
        mHeight = std::max(mHeight, height);
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

// The setters only clear mActiveLayersValid; the rebuild is deferred to here, the next width
// query.
void ImageFont::Prepare() {
    if (mActiveLayersValid) return;
    RebuildActiveLayers();
    mActiveLayersValid = true;
}

int ImageFont::StringWidth(const std::string& text) {
    // An empty text rebuilds too: the metrics follow every width call.
    Prepare();
    int64_t width = 0;
    char prev = 0;
    for (char ch : text) {
        width += CharWidthKern(ch, prev);
        prev = ch;
    }
    return int(std::clamp<int64_t>(width, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int ImageFont::CharWidth(char ch) { return CharWidthKern(ch, 0); }

// Both characters pass through mCharMap, and a previous character of 0, or one that maps to 0,
// adds no kerning. The result is the widest width plus kerning plus spacing over all active
// layers. If one layer gives 8 - 1 and another gives 6, the answer is 7. No active layers gives 0.
int ImageFont::CharWidthKern(char ch, char prev) {
    Prepare();
    const uint8_t c = mFontData->mCharMap[uint8_t(ch)];
    const uint8_t q = prev != 0 ? mFontData->mCharMap[uint8_t(prev)] : 0;
    bool any = false;
    int64_t widest = 0;
    for (const ActiveFontLayer& active : mActiveLayers) {
        const FontLayer& layer = *active.mBaseLayer;
        const int width = Scaled(layer.mCharData[c].mWidth, layer.mPointSize);
        const int kern =
            q == 0 ? 0 : Scaled(double(layer.mCharData[q].mKerningOffsets[c]) + layer.mSpacing, layer.mPointSize);
        const int64_t total = int64_t(width) + kern;
        widest = any ? std::max(widest, total) : total;
        any = true;
    }
    return int(std::clamp<int64_t>(widest, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The size is clamped to ±MAX_FONT_POINT_SIZE, and the layers are rebuilt lazily on the next
// query.
void ImageFont::SetPointSize(int pointSize) {
    mPointSize = std::clamp(pointSize, -MAX_FONT_POINT_SIZE, MAX_FONT_POINT_SIZE);
    mActiveLayersValid = false;
}

int ImageFont::GetPointSize() { return mPointSize; }

// NaN falls back to 1. Otherwise the scale is clamped to [0, MAX_FONT_SCALE], so 0 collapses every
// scaled metric to 0.
void ImageFont::SetScale(double scale) {
    mScale = std::isnan(scale) ? 1.0 : std::clamp(scale, 0.0, MAX_FONT_SCALE);
    mActiveLayersValid = false;
}

int ImageFont::GetDefaultPointSize() { return mFontData->mDefaultPointSize; }

// Tags are stored upper-cased, so "bold" and "BOLD" count as one. A tag that is already there
// returns false and leaves the layers valid.
bool ImageFont::AddTag(const std::string& tag) {
    if (HasTag(tag)) return false;
    mTags.push_back(MakeUpper(tag));
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
    auto found = std::find(mTags.begin(), mTags.end(), MakeUpper(tag));
    if (found == mTags.end()) return false;
    mTags.erase(found);
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag) {
    return std::find(mTags.begin(), mTags.end(), MakeUpper(tag)) != mTags.end();
}

// A name with no define gives an empty string.
std::string ImageFont::GetDefine(const std::string& name) {
    DataElement* define = mFontData->FindDefine(name);
    return define != nullptr ? DescParser::DataElementToString(define) : std::string();
}

}  // namespace Orvo
