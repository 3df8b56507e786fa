// ImageFontDraw.cpp - drawing of bitmap-font text: one record per character and active
// layer from the shared pool, bucketed by drawing order, then drawn bucket by bucket.
#include <algorithm>
#include <limits>

#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"

namespace Orvo {

namespace {

// Pins a 64-bit position to the int range, so pen sums taken in 64 bits over long strings or large
// offsets convert without wrapping; for example, 3,000,000,000 becomes INT_MAX.
int ClampInt(int64_t value) {
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The draw colour through the layer's multiplier and addend, kept to 0..255 per channel:
// a multiplier or addend from a description file may take a channel out of range.
Color LayerColor(const Color& color, const FontLayer& layer) {
    Color result;
    for (int channel = 0; channel < 4; ++channel) {
        // Each channel is color * mult / 255 + add. For example, a channel of 200 with mult 255
        // and add 100 gives 300, which is held to 255; a negative addend can take a channel below
        // 0, and that is held to 0.
        const int64_t value = int64_t(color[channel]) * layer.mColorMult[channel] / 255 + layer.mColorAdd[channel];
        result[channel] = int(std::clamp<int64_t>(value, 0, 255));
    }
    return result;
}

// Appends at the tail, so records in one bucket are drawn in the order they were made, which is
// string order. It relies on the head and tail arrays being cleared at the start of each draw and
// on the record's mNext being null.
void AppendToBucket(FontRenderCommand* record, int bucket) {
    if (gFontRenderBucketHeads[bucket] == nullptr) {
        gFontRenderBucketHeads[bucket] = record;
    } else {
        gFontRenderBucketTails[bucket]->mNext = record;
    }
    gFontRenderBucketTails[bucket] = record;
}

void DrawBuckets(Graphics* g) {
    // Buckets are drawn from the lowest index up, so records with a lower order lie under those
    // with a higher one across the whole string.
    for (int bucket = 0; bucket < FONT_RENDER_BUCKETS; ++bucket) {
        for (FontRenderCommand* record = gFontRenderBucketHeads[bucket]; record != nullptr; record = record->mNext) {
            const int oldDrawMode = g->GetDrawMode();
            if (record->mDrawMode != -1) g->SetDrawMode(record->mDrawMode);
            g->SetColor(record->mColor);
            if (record->mImage != nullptr) g->DrawImage(record->mImage, record->mX, record->mY, record->mSrcRect);
            // The mode is restored after each record, so one layer's draw mode does not carry over
            // to the next record.
            g->SetDrawMode(oldDrawMode);
        }
    }
}

}  // namespace

void ImageFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                           const Rect& clip) {
    DrawStringMeasured(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringMeasured(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                   const Rect&, std::list<Rect>* charRects, int* width) {
    // The pool and buckets are shared by every image font, and the bucket lists point into the
    // pool, so the lock is held through the drawing as well as the queueing.
    CriticalSectionGuard guard(&gFontRenderLock);
    // The previous call left its lists pointing at pool records that this call will overwrite.
    std::fill(std::begin(gFontRenderBucketHeads), std::end(gFontRenderBucketHeads), nullptr);
    std::fill(std::begin(gFontRenderBucketTails), std::end(gFontRenderBucketTails), nullptr);
    if (charRects != nullptr) charRects->clear();
    if (!mFontData->mLoaded) {
        if (width != nullptr) *width = 0;
        return;
    }
    Prepare();
    const bool oldTint = g->GetTintImages();
    // With tinting on, each record's layer colour is applied to its glyph image; the old setting
    // is restored at the end.
    g->SetTintImages(true);

    const uint8_t* charMap = mFontData->mCharMap;
    int64_t pen = x;
    int used = 0;
    // The loop stops once all 4096 pool records are used. With two active layers, for example,
    // only the first 2048 characters are drawn and measured.
    for (size_t i = 0; i < text.size() && used < FONT_RENDER_POOL_SIZE; ++i) {
        const uint8_t c = charMap[uint8_t(text[i])];
        // next is the mapped following character, or 0 at the end of the string; a mapped 0 gets
        // no kerning or spacing either.
        const uint8_t next = i + 1 < text.size() ? charMap[uint8_t(text[i + 1])] : 0;
        int64_t charEnd = pen;
        bool madeRecord = false;
        for (const ActiveFontLayer& active : mActiveLayers) {
            if (used == FONT_RENDER_POOL_SIZE) break;
            const FontLayer& layer = *active.mBaseLayer;
            const CharData& data = layer.mCharData[c];
            const int64_t rise = int64_t(layer.mAscent) - layer.mOffset.mY - data.mOffset.mY;
            int64_t glyphX, glyphY, advance, kern;
            const double kernUnits = next == 0 ? 0.0 : double(data.mKerningOffsets[next]) + layer.mSpacing;
            const int p = layer.mPointSize;
            // A layer draws as stored when it does not scale and the font scale is 1, or when
            // point size times scale equals the layer's point size exactly. For example, 12 pt at
            // scale 1 on a 12 pt layer is unscaled, while 12 pt at scale 2 goes through Scaled.
            const bool unscaled = p == 0 ? mScale == 1.0 : double(mPointSize) * mScale / double(p) == 1.0;
            if (unscaled) {
                glyphX = pen + layer.mOffset.mX + data.mOffset.mX;
                // y is the baseline: a glyph with ascent 10 and zero offsets has its top 10 pixels
                // above y.
                glyphY = int64_t(y) - rise;
                advance = data.mWidth;
                kern = next == 0 ? 0 : int64_t(kernUnits);
            } else {
                glyphX = pen + Scaled(double(layer.mOffset.mX) + data.mOffset.mX, p);
                glyphY = int64_t(y) - Scaled(double(rise), p);
                advance = Scaled(data.mWidth, p);
                kern = next == 0 ? 0 : Scaled(kernUnits, p);
            }
            // Adding 128 maps orders -128..127 onto buckets 0..255; for example, base 1 and
            // character -3 give bucket 126. Orders outside that range fall into the first or last
            // bucket.
            const int64_t order = int64_t(layer.mBaseOrder) + data.mOrder + 128;
            FontRenderCommand* record = &gFontRenderCommandPool[used++];
            *record = FontRenderCommand{active.mScaledImage, ClampInt(glyphX),  ClampInt(glyphY),
                                        active.mScaledCharRects[c], layer.mDrawMode, LayerColor(color, layer),
                                        nullptr};
            AppendToBucket(record, int(std::clamp<int64_t>(order, 0, FONT_RENDER_BUCKETS - 1)));
            if (charRects != nullptr) {
                charRects->push_back(Rect(record->mX, record->mY, record->mSrcRect.mWidth, record->mSrcRect.mHeight));
            }
            // The character ends at the furthest end among its layers. The first layer sets that
            // end even below the pen, so negative kerning moves the pen back. A character with no
            // active layers adds no width.
            const int64_t layerEnd = pen + advance + kern;
            charEnd = madeRecord ? std::max(charEnd, layerEnd) : layerEnd;
            madeRecord = true;
        }
        pen = charEnd;
    }
    // The width runs from x to the final pen, so it covers only the characters that were queued.
    if (width != nullptr) *width = ClampInt(pen - x);

    // Each record sets its own colour, so the caller's colour is saved and restored around
    // drawing.
    const Color oldColor = g->GetColor();
    DrawBuckets(g);
    g->SetColor(oldColor);
    g->SetTintImages(oldTint);
}

}  // namespace Orvo
