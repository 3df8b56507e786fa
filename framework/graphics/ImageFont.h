// ImageFont.h - the bitmap font: layers of a shared FontData chosen by point size, scale
// and tags, widths with kerning and spacing, and drawing through per-glyph records sorted
// into order buckets so lower layers lie under higher ones along the whole string.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "framework/core/Color.h"
#include "framework/core/CritSect.h"
#include "framework/core/Rect.h"
#include "framework/graphics/Font.h"

namespace Orvo {

class FontData;
class FontLayer;
class Image;
class ImageRegistry;

class ActiveFontLayer {
public:
    FontLayer* mBaseLayer = nullptr;  // not owned
    Image* mScaledImage = nullptr;    // the layer image, or a scaled copy
    bool mOwnsImage = false;          // mScaledImage is a scaled copy owned here
    Rect mScaledCharRects[256];

    ActiveFontLayer() = default;
    // An owned scaled image is copied, and the copy owns its duplicate.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();
};

// One queued glyph draw.
struct FontRenderCommand {
    Image* mImage;
    int mX;  // destination of the glyph's top left corner
    int mY;
    Rect mSrcRect;
    int mDrawMode;  // -1 keeps the drawing context's mode
    Color mColor;
    FontRenderCommand* mNext;  // next record of the same bucket
};

// The largest scale factor a font takes; larger ones are held to it.
constexpr double MAX_FONT_SCALE = 16.0;
// A scaled glyph wider or taller than this (more than a screen shows) is left blank.
constexpr int MAX_SCALED_GLYPH_SIDE = 4000;

constexpr int FONT_RENDER_POOL_SIZE = 4096;
constexpr int FONT_RENDER_BUCKETS = 256;

// Shared by every image font; used only while gFontRenderLock is held.
extern FontRenderCommand gFontRenderCommandPool[FONT_RENDER_POOL_SIZE];
extern FontRenderCommand* gFontRenderBucketHeads[FONT_RENDER_BUCKETS];
extern FontRenderCommand* gFontRenderBucketTails[FONT_RENDER_BUCKETS];
extern CriticalSection gFontRenderLock;

class ImageFont : public Font {
public:
    FontData* mFontData;  // shared by copies, reference-counted
    int mPointSize = 0;
    std::vector<std::string> mTags;  // upper-cased
    bool mActiveLayersValid = false;
    std::list<ActiveFontLayer> mActiveLayers;
    double mScale = 1.0;

    ImageFont(ImageRegistry* app, const std::string& descriptionPath);
    // A font of a glyph image (the caller's) and a legacy widths file.
    ImageFont(Image* image, const std::string& widthsPath);
    // One unnamed layer on the caller's image, its characters left for the caller to fill;
    // not valid until rebuilt.
    explicit ImageFont(Image* image);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int StringWidth(const std::string& text) override;
    int CharWidth(char ch) override;
    int CharWidthKern(char ch, char prev) override;
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;
    virtual void RebuildActiveLayers();
    // charRects (optional) receives each record's destination; width (optional) the advance.
    virtual void DrawStringMeasured(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                    const Rect& clip, std::list<Rect>* charRects, int* width);
    // Held within MAX_FONT_POINT_SIZE either way.
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize();
    // Held within 0..MAX_FONT_SCALE; a scale that is not a number leaves it unscaled.
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    virtual std::string GetDefine(const std::string& name);
    virtual void Prepare();

private:
    // The loading constructors' end: the data's default point size, layers rebuilt, valid.
    void StartAtDefaultSize();
    // v scaled for a layer drawn at pointSize (0: the layer does not scale), truncated.
    int Scaled(double value, int layerPointSize) const;
    bool LayerIsActive(const FontLayer& layer) const;
    void BuildScaledLayer(ActiveFontLayer& active, const FontLayer& layer);
};

}  // namespace Orvo
