// SystemFont.h - system fonts for the GDI text stand-in: a face found by family, weight
// and slant through fontconfig, sized in pixels, measured and rendered with FreeType.
// Narrow text is Windows-1252. FreeType and fontconfig are entered under one lock, as
// fonts are made and drawn on the loading thread as well as the main one.
#pragma once

#include "platform/Backend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct SystemFontRequest {
    std::string face;       // family name; missing families fall back to fontconfig's match
    int pixelHeight = 16;   // > 0: the em height in pixels (a character height)
    bool cellHeight = false;  // pixelHeight is the cell height (ascent + descent) instead
    int weight = 400;       // 100..900; 600 and more is bold
    bool italic = false;
    bool underline = false;
};

struct SystemFontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;           // ascent + descent
    int internalLeading = 0;  // height - em height
    int averageCharWidth = 0;
    int maxCharWidth = 0;
};

// Pixels a font renders into: 16- or 32-bit, channels given by their masks. A negative
// pitch describes bottom-up rows (bits then points at the top row).
struct PixelTarget {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int bitsPerPixel = 32;
    uint32_t redMask = 0xFF0000;
    uint32_t greenMask = 0x00FF00;
    uint32_t blueMask = 0x0000FF;
};

// A clip rectangle in target pixels: left <= x < right, top <= y < bottom.
struct PixelClip {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class SystemFont {
public:
    // Null when no font file matches or FreeType cannot read the one found.
    static std::unique_ptr<SystemFont> Create(const SystemFontRequest& request);
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    const SystemFontMetrics& Metrics() const { return mMetrics; }
    const std::string& FilePath() const { return mFilePath; }
    // Sum of the rounded advances of the bytes, at most INT32_MAX.
    int TextWidth(const char* text, size_t count) const;
    // Blends the text in colour (0xRRGGBB) by its coverage, the top of the cell at y.
    void DrawText(const PixelTarget& target, const PixelClip& clip, int x, int y, const char* text, size_t count,
                  uint32_t rgb);

private:
    struct Glyph {
        bool rendered = false;
        int left = 0;  // from the pen position to the bitmap's left column
        int top = 0;   // from the baseline up to the bitmap's top row
        int width = 0;
        int rows = 0;
        std::vector<uint8_t> coverage;
    };

    SystemFont() = default;
    bool Open(const std::string& path, int index, const SystemFontRequest& request);
    // Both are called under the FreeType lock.
    bool LoadGlyph(uint8_t byte);  // into the face's slot, synthetic styles applied
    const Glyph& RenderedGlyph(uint8_t byte);
    void DrawCoverage(const PixelTarget& target, const PixelClip& clip, int x, int y, int width, int rows,
                      const uint8_t* coverage, int coveragePitch, uint32_t rgb) const;

    void* mFace = nullptr;  // FT_Face, used under the FreeType lock only
    std::string mFilePath;
    SystemFontMetrics mMetrics;
    int mAdvances[256] = {};
    Glyph mGlyphs[256];
    bool mSyntheticBold = false;
    bool mSyntheticItalic = false;
    bool mUnderline = false;
    int mUnderlineTop = 0;  // rows below the baseline
    int mUnderlineThickness = 0;
};

// The file fontconfig picks for the family, weight and slant; empty when none. index
// receives the face index inside the file.
std::string FindSystemFontFile(const std::string& face, int weight, bool italic, int* index);

// Makes a family name resolve to one file (tests pin their faces this way); an empty
// path removes the entry.
void PinSystemFontFile(const std::string& face, const std::string& path);

// The Unicode code point of a Windows-1252 byte.
uint32_t CodePointFromWindows1252(uint8_t byte);

}  // namespace platform
