// SystemFont.cpp - font matching through fontconfig, metrics from the OS/2 table, rounded
// advances and grey-level coverage from FreeType, and blending of coverage into pixels.
#include "platform/freetype/SystemFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform {

namespace {

// Upper bound for the requested em height; Open clamps pixelHeight into 1..2048 before any
// cell-height conversion.
constexpr int MAX_PIXEL_HEIGHT = 2048;
// Weights of 600 and above ask fontconfig for a bold face and turn on synthetic emboldening when
// the opened face is not flagged bold; 599 stays regular.
constexpr int BOLD_WEIGHT = 600;

// Every FreeType and fontconfig call runs under this lock. It is never destroyed: fonts
// held by other static objects may be released after it would be.
std::recursive_mutex& FontLock() {
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

// One FreeType library serves every font and is made on first use, since a function-local static
// is initialised once even across threads. A failed init is kept as null, which Open checks, and
// the library is never released.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return made;
    }();
    return library;
}

// Pinned paths keyed by lower-cased family name, read and written only under FontLock and
// consulted before fontconfig.
std::map<std::string, std::string>& PinnedFiles() {
    static std::map<std::string, std::string> pinned;
    return pinned;
}

// Fontconfig's tables live until the process ends and are released then.
bool StartFontconfig() {
    // FcInit runs once and its result, failure included, is cached, so a failed start is not
    // retried. The exit handler takes the font lock, so FcFini waits for any call that holds it.
    static const bool started = [] {
        if (!FcInit()) return false;
        std::atexit([] {
            std::lock_guard<std::recursive_mutex> guard(FontLock());
            FcFini();
        });
        return true;
    }();
    return started;
}

// Folds only ASCII A-Z, so "Arial" and "ARIAL" share a pin entry while bytes above 127 are left as
// they are.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundToInt(double value) { return int(std::lround(value)); }

// 26.6 fixed point to whole pixels, rounded.
int RoundFixed(FT_Pos value) { return int((value + 32) >> 6); }

// mFace is kept as void* in the class; this turns it back into the FreeType handle.
FT_Face AsFace(void* face) { return static_cast<FT_Face>(face); }

// The channel of a pixel value as 0..255, and back.
int ReadChannel(uint32_t pixel, uint32_t mask) {
    // A channel with no mask bits reads as 0 and, in WriteChannel, writes no bits.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t maximum = mask >> shift;
    // Scales the field to 0..255 with rounding. For the 5-6-5 green mask 0x07E0, shift is 5 and
    // maximum 63, so a field of 32 gives (32*255 + 31) / 63 = 130.
    return int((((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
}

uint32_t WriteChannel(int value, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t maximum = mask >> shift;
    // The inverse scaling, rounded: 130 with maximum 63 gives (130*63 + 127) / 255 = 32, so a
    // 5-6-5 green value survives a read and a write unchanged.
    return ((uint32_t(value) * maximum + 127) / 255) << shift;
}

}  // namespace

// Only 0x80..0x9F differ from Latin-1; every other byte is its own code point.
uint32_t CodePointFromWindows1252(uint8_t byte) {
    // 0x80..0x9F hold punctuation and letters there; the five unassigned bytes map to themselves.
    static constexpr uint16_t HIGH_CONTROLS[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (byte >= 0x80 && byte < 0xA0) return HIGH_CONTROLS[byte - 0x80];
    return byte;
}

// Keys are lower-cased so a later FindSystemFontFile finds the family whatever its ASCII case;
// pinning a family again replaces its path.
void PinSystemFontFile(const std::string& face, const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    if (path.empty()) {
        PinnedFiles().erase(LowerAscii(face));
    } else {
        PinnedFiles()[LowerAscii(face)] = path;
    }
}

std::string FindSystemFontFile(const std::string& face, int weight, bool italic, int* index) {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    *index = 0;
    auto pinned = PinnedFiles().find(LowerAscii(face));
    // A pinned family returns its path without starting fontconfig, and weight and slant play no
    // part.
    if (pinned != PinnedFiles().end()) return pinned->second;
    if (!StartFontconfig()) return std::string();

    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return std::string();
    // An empty family leaves FC_FAMILY unset, so fontconfig's configured default is matched.
    if (!face.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // Weight collapses to two fontconfig values: 600 or more is bold, and anything else, such as
    // 500, is regular.
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= BOLD_WEIGHT ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only scalable fonts are asked for, since Open rejects faces that are not scalable.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration substitutions come before the defaults, and both come before FcFontMatch,
    // which expects a fully substituted pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    std::string path;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int faceIndex = 0;
        // A match without a file name yields an empty path; the face index is copied only when the
        // match carries one and otherwise stays 0.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) == FcResultMatch) *index = faceIndex;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

std::unique_ptr<SystemFont> SystemFont::Create(const SystemFontRequest& request) {
    int index = 0;
    // FindSystemFontFile takes the font lock itself; the lock is taken again below for the
    // FreeType work in Open.
    const std::string path = FindSystemFontFile(request.face, request.weight, request.italic, &index);
    if (path.empty()) return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<SystemFont> font(new SystemFont());
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    // On failure the unique_ptr destroys the object, and its destructor releases any face Open had
    // already created.
    if (!font->Open(path, index, request)) return nullptr;
    return font;
}

SystemFont::~SystemFont() {
    // FT_Done_Face is a FreeType call, so it also runs under the lock; a font whose FT_New_Face
    // failed holds a null face and frees nothing.
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    if (mFace != nullptr) FT_Done_Face(AsFace(mFace));
}

bool SystemFont::Open(const std::string& path, int index, const SystemFontRequest& request) {
    FT_Library library = Library();
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Face(library, path.c_str(), index, &face) != 0) return false;
    // Stored at once so the destructor frees the face even when the checks below reject it.
    mFace = face;
    mFilePath = path;
    // A zero units_per_EM would divide by zero in the scale below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return false;

    // Windows places lines by the OS/2 table's Windows ascent and descent; without it the
    // horizontal header stands in.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double unitsAscent = os2 != nullptr ? double(os2->usWinAscent) : double(face->ascender);
    // The header's descender is negative below the baseline, so it is negated to match the
    // positive usWinDescent.
    const double unitsDescent = os2 != nullptr ? double(os2->usWinDescent) : -double(face->descender);
    const double unitsPerEm = face->units_per_EM;

    double emPixels = std::clamp(request.pixelHeight, 1, MAX_PIXEL_HEIGHT);
    // In cell mode the cell height is cut to the em's share of ascent + descent. With pixelHeight
    // 20, 2048 units per em, ascent 1854 and descent 434, emPixels = round(20*2048/2288) = 18.
    if (request.cellHeight && unitsAscent + unitsDescent > 0) {
        emPixels = std::max(1.0, std::round(emPixels * unitsPerEm / (unitsAscent + unitsDescent)));
    }
    // A width of 0 makes FreeType use the height for both.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(emPixels)) != 0) return false;

    const double scale = emPixels / unitsPerEm;
    // Continuing the example, scale is 18/2048, so ascent rounds 16.3 to 16 and descent 3.8 to 4,
    // height is 20 and internal leading is 20 - 18 = 2. Ascent and descent are rounded separately,
    // so height can miss pixelHeight by one.
    mMetrics.ascent = RoundToInt(unitsAscent * scale);
    mMetrics.descent = RoundToInt(unitsDescent * scale);
    mMetrics.height = mMetrics.ascent + mMetrics.descent;
    mMetrics.internalLeading = std::max(0, mMetrics.height - int(emPixels));

    // Synthetic styles are added only where the face lacks them, so a real bold face is not
    // emboldened again.
    mSyntheticBold = request.weight >= BOLD_WEIGHT && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    mSyntheticItalic = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    mUnderline = request.underline;
    // underline_position is negative below the baseline; negated, it becomes rows below the
    // baseline, at least 1, like the thickness.
    mUnderlineTop = std::max(1, RoundToInt(-double(face->underline_position) * scale));
    mUnderlineThickness = std::max(1, RoundToInt(double(face->underline_thickness) * scale));

    int widthSum = 0;
    int widthCount = 0;
    // Each of the 256 bytes is loaded with synthetic styles applied; a byte whose glyph fails to
    // load keeps advance 0, and among a..z it still counts toward the average as 0.
    for (int byte = 0; byte < 256; ++byte) {
        if (LoadGlyph(uint8_t(byte))) mAdvances[byte] = RoundFixed(face->glyph->advance.x);
        mMetrics.maxCharWidth = std::max(mMetrics.maxCharWidth, mAdvances[byte]);
        if (byte >= 'a' && byte <= 'z') {
            widthSum += mAdvances[byte];
            ++widthCount;
        }
    }
    mMetrics.averageCharWidth = widthCount > 0 ? widthSum / widthCount : 0;
    return true;
}

// Renders on first use and caches per byte in mGlyphs; DrawText holds the font lock around each
// call.
const SystemFont::Glyph& SystemFont::RenderedGlyph(uint8_t byte) {
    Glyph& glyph = mGlyphs[byte];
    // A failed load or render returns the glyph unrendered, so DrawText skips it and the next draw
    // tries again.
    if (glyph.rendered || !LoadGlyph(byte)) return glyph;
    FT_GlyphSlot slot = AsFace(mFace)->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool empty = bitmap.rows == 0 || bitmap.width == 0;
    // A non-empty bitmap must be 8-bit grey with a pitch of at least its width, which turns away
    // other pixel modes and negative (bottom-up) pitches; an empty bitmap, such as a space, is
    // cached with no coverage.
    if (!empty && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < int(bitmap.width))) return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    // Coverage is stored packed at width bytes per row, without FreeType's row padding.
    glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
    for (int row = 0; row < glyph.rows; ++row) {
        const uint8_t* source = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        std::copy(source, source + glyph.width, glyph.coverage.begin() + ptrdiff_t(row) * glyph.width);
    }
    glyph.rendered = true;
    return glyph;
}

bool SystemFont::LoadGlyph(uint8_t byte) {
    FT_Face face = AsFace(mFace);
    // A character missing from the face gets glyph index 0, so the missing-glyph shape is loaded
    // instead of a failure.
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, CodePointFromWindows1252(byte));
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
    // Emboldening and slanting change the slot before Open reads the advance and before
    // RenderedGlyph renders, so widths and bitmaps agree.
    if (mSyntheticBold) FT_GlyphSlot_Embolden(face->glyph);
    if (mSyntheticItalic) FT_GlyphSlot_Oblique(face->glyph);
    return true;
}

// Takes no lock: it reads only mAdvances, which Open fills and nothing changes afterwards.
int SystemFont::TextWidth(const char* text, size_t count) const {
    // Summed wide: a long enough text at a large size passes what an int holds.
    int64_t width = 0;
    // The byte cast keeps chars above 127 at indices 128..255 rather than negative ones.
    for (size_t i = 0; i < count; ++i) width += mAdvances[uint8_t(text[i])];
    return int(std::min<int64_t>(width, INT32_MAX));
}

void SystemFont::DrawText(const PixelTarget& target, const PixelClip& clip, int x, int y, const char* text,
                          size_t count, uint32_t rgb) {
    // RenderedGlyph calls FreeType and fills the glyph cache, so the whole draw holds the font
    // lock.
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    // Positions far outside the target are passed over rather than let overflow.
    constexpr int64_t REACH = int64_t(1) << 30;
    // y is the top of the cell, so the baseline is ascent rows below it; 64-bit pen and positions
    // cannot overflow on long text.
    const int64_t baseline = int64_t(y) + mMetrics.ascent;
    int64_t pen = x;
    for (size_t i = 0; i < count; ++i) {
        const Glyph& glyph = RenderedGlyph(uint8_t(text[i]));
        const int64_t glyphX = pen + glyph.left;
        // glyph.top counts up from the baseline while rows count down, hence the subtraction.
        const int64_t glyphY = baseline - glyph.top;
        // Glyphs 2^30 or more pixels away are skipped; below that bound the int casts are exact,
        // and DrawCoverage clips the rest in 64 bits.
        if (glyph.rendered && glyph.width > 0 && std::abs(glyphX) < REACH && std::abs(glyphY) < REACH) {
            DrawCoverage(target, clip, int(glyphX), int(glyphY), glyph.width, glyph.rows, glyph.coverage.data(),
                         glyph.width, rgb);
        }
        // The pen advances for every byte, drawn or not, so it moves exactly as TextWidth counts.
        pen += mAdvances[uint8_t(text[i])];
    }
    // The underline runs under the whole text; only its visible part is drawn.
    const int64_t lineStart = std::max<int64_t>({x, clip.left, 0});
    const int64_t lineEnd = std::min<int64_t>({pen, clip.right, target.width});
    const int64_t lineY = baseline + mUnderlineTop;
    if (mUnderline && lineEnd > lineStart && std::abs(lineY) < REACH) {
        const int lineWidth = int(lineEnd - lineStart);
        // Full coverage draws the underline in the solid text colour.
        const std::vector<uint8_t> line(size_t(lineWidth) * size_t(mUnderlineThickness), 255);
        DrawCoverage(target, clip, int(lineStart), int(lineY), lineWidth, mUnderlineThickness, line.data(), lineWidth,
                     rgb);
    }
}

void SystemFont::DrawCoverage(const PixelTarget& target, const PixelClip& clip, int x, int y, int width, int rows,
                              const uint8_t* coverage, int coveragePitch, uint32_t rgb) const {
    // The drawn area is where the coverage rectangle, the clip and the target overlap; with no
    // overlap neither loop runs. The right and bottom edges are summed in 64 bits so x + width
    // cannot overflow.
    const int left = std::max({x, clip.left, 0});
    const int top = std::max({y, clip.top, 0});
    const int right = int(std::min<int64_t>({int64_t(x) + width, clip.right, target.width}));
    const int bottom = int(std::min<int64_t>({int64_t(y) + rows, clip.bottom, target.height}));
    const int textRed = int((rgb >> 16) & 0xFF);
    const int textGreen = int((rgb >> 8) & 0xFF);
    const int textBlue = int(rgb & 0xFF);
    for (int row = top; row < bottom; ++row) {
        // Rows are reached through pitch, so a negative pitch walks a bottom-up image from bits at
        // its top row.
        uint8_t* line = target.bits + ptrdiff_t(row) * target.pitch;
        // Coverage is indexed relative to (x, y), which skips any part that clipping removed.
        const uint8_t* cover = coverage + ptrdiff_t(row - y) * coveragePitch;
        for (int column = left; column < right; ++column) {
            const int amount = cover[column - x];
            // Pixels with no coverage keep their bytes exactly, alpha included.
            if (amount == 0) continue;
            uint32_t pixel = 0;
            // Every depth other than 16 is treated as 32-bit; memcpy reads pixels at any
            // alignment.
            if (target.bitsPerPixel == 16) {
                uint16_t value = 0;
                std::memcpy(&value, line + ptrdiff_t(column) * 2, 2);
                pixel = value;
            } else {
                std::memcpy(&pixel, line + ptrdiff_t(column) * 4, 4);
            }
            // A linear mix weighted by coverage, rounded: over 255 on under 0 at amount 128 gives
            // (32640 + 127) / 255 = 128.
            auto blend = [amount](int under, int over) { return (over * amount + under * (255 - amount) + 127) / 255; };
            // Text written by GDI leaves the alpha byte of a 32-bit pixel at 0.
            const uint32_t result = WriteChannel(blend(ReadChannel(pixel, target.redMask), textRed), target.redMask) |
                                    WriteChannel(blend(ReadChannel(pixel, target.greenMask), textGreen),
                                                 target.greenMask) |
                                    WriteChannel(blend(ReadChannel(pixel, target.blueMask), textBlue), target.blueMask);
            if (target.bitsPerPixel == 16) {
                const uint16_t value = uint16_t(result);
                std::memcpy(line + ptrdiff_t(column) * 2, &value, 2);
            } else {
                std::memcpy(line + ptrdiff_t(column) * 4, &result, 4);
            }
        }
    }
}

}  // namespace platform
