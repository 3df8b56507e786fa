// Gdi.cpp - tables of GDI objects and device contexts, and the drawing calls on them.
// One lock guards the tables for the length of each call.
#include "platform/Gdi.h"
#include "platform/DirectDraw.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/freetype/SystemFont.h"

namespace win32 {

namespace {

// Ids below FIRST_OBJECT_ID are never handed out by AddObject, so these two stock ids cannot
// collide with a made object; DeleteObject ignores them and SelectObject accepts them without a
// table entry.
constexpr uintptr_t STOCK_DEFAULT_FONT = 0x80;
constexpr uintptr_t STOCK_DEFAULT_BITMAP = 0x81;
constexpr uintptr_t FIRST_OBJECT_ID = 0x100;
// The em height in pixels used when a font asks for height 0 and for the lazily made default font.
constexpr int DEFAULT_EM_PIXELS = 16;
// 2^26 = 67,108,864 pixels, 256 MiB of 32-bit pixels; it also keeps width * 4 well inside int for
// any accepted width.
constexpr int64_t MAX_DIB_PIXELS = int64_t(1) << 26;

// The LOGFONTA is kept as given so GetObjectA and GetTextMetricsA can report the requested fields
// even when no font file was found.
struct FontObject {
    LOGFONTA logFont{};
    std::shared_ptr<platform::SystemFont> font;  // null when no font file could be found
};

// Always 32 bits a pixel, width * height entries; bottomUp means the first stored row is the
// bottom line of the image.
struct BitmapObject {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    bool bottomUp = false;
};

enum class ObjectKind { FONT, BITMAP, BRUSH };

// One record for every kind; only the fields that match kind carry meaning.
struct GdiObject {
    ObjectKind kind = ObjectKind::BRUSH;
    FontObject font;
    std::shared_ptr<BitmapObject> bitmap;
    COLORREF brushColor = 0;
    bool permanent = false;  // a system colour brush, never deleted
};

enum class ContextKind { WINDOW, MEMORY, PIXELS };

// Selected objects are kept as ids, not pointers, so deleting an object only makes later lookups
// fail: text falls back to the default font and a missing bitmap leaves no pixels to draw.
struct DeviceContext {
    ContextKind kind = ContextKind::WINDOW;
    uintptr_t font = STOCK_DEFAULT_FONT;
    uintptr_t bitmap = STOCK_DEFAULT_BITMAP;
    uintptr_t brush = uintptr_t(WHITE_BRUSH) + 1;
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    int backMode = OPAQUE;
    // While clipped is false, clip is ignored and drawing is bounded only by the target's size.
    bool clipped = false;
    platform::PixelClip clip;
    platform::PixelTarget pixels;  // for a context over pixel memory
};

// Ids only count up, so a deleted object's or context's id is not handed out again by the same
// counter.
struct Tables {
    std::mutex lock;
    std::map<uintptr_t, GdiObject> objects;
    std::map<uintptr_t, DeviceContext> contexts;
    uintptr_t nextObject = FIRST_OBJECT_ID;
    uintptr_t nextContext = 1;
    std::shared_ptr<platform::SystemFont> defaultFont;
    // Set on the first attempt so a failed default font (null) is not retried on every draw.
    bool defaultFontTried = false;
};

// Never destroyed: contexts and objects may be released by other static objects at exit.
Tables& GetTables() {
    // Allocated once and never freed; the function-local static is initialised once even when
    // several threads call first.
    static auto* tables = new Tables();
    return *tables;
}

bool IsStockBrush(uintptr_t id) { return id == uintptr_t(WHITE_BRUSH) + 1 || id == uintptr_t(BLACK_BRUSH) + 1; }

// Declared here because BrushColorLocked, just below, looks objects up.
GdiObject* FindObject(Tables& tables, uintptr_t id);

// The colour of a stock or made brush, with the tables' lock held.
bool BrushColorLocked(Tables& tables, uintptr_t id, COLORREF* color) {
    // White stock brush gives 0xFFFFFF and black gives 0; an unknown id or a non-brush object
    // gives false, which makes FillRect draw nothing and return 0.
    if (IsStockBrush(id)) {
        *color = id == uintptr_t(WHITE_BRUSH) + 1 ? 0xFFFFFF : 0;
        return true;
    }
    GdiObject* object = FindObject(tables, id);
    if (object == nullptr || object->kind != ObjectKind::BRUSH) return false;
    *color = object->brushColor;
    return true;
}

uint32_t RgbFromColorRef(COLORREF color) {
    // Turns a COLORREF (0x00BBGGRR) into 0xRRGGBB; 0x00FF8000 becomes 0x0080FF.
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

DeviceContext* FindContext(Tables& tables, HDC dc) {
    auto found = tables.contexts.find(IndexFromHandle(dc));
    // The pointer stays valid while the lock is held and the entry is not erased, since std::map
    // does not move its elements.
    return found == tables.contexts.end() ? nullptr : &found->second;
}

GdiObject* FindObject(Tables& tables, uintptr_t id) {
    auto found = tables.objects.find(id);
    return found == tables.objects.end() ? nullptr : &found->second;
}

std::shared_ptr<platform::SystemFont> MakeFont(const LOGFONTA& logFont) {
    platform::SystemFontRequest request;
    // strnlen because the face name array may fill LF_FACESIZE with no terminator.
    request.face.assign(logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE));
    // A negative height is the em height in pixels, a positive one the whole cell height;
    // INT32_MIN cannot be negated in int, so it maps to INT32_MAX.
    if (logFont.lfHeight < 0) {
        request.pixelHeight = logFont.lfHeight == INT32_MIN ? INT32_MAX : -logFont.lfHeight;
    } else if (logFont.lfHeight > 0) {
        request.pixelHeight = logFont.lfHeight;
        request.cellHeight = true;
    } else {
        request.pixelHeight = DEFAULT_EM_PIXELS;
    }
    request.weight = logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : logFont.lfWeight;
    request.italic = logFont.lfItalic != 0;
    request.underline = logFont.lfUnderline != 0;
    return platform::SystemFont::Create(request);
}

// The font a context draws with; the tables' lock is held.
platform::SystemFont* ContextFont(Tables& tables, const DeviceContext& context) {
    // A selected font object is used even when its SystemFont is null, so this can return null;
    // only a stock or missing id falls through to the default font.
    if (context.font != STOCK_DEFAULT_FONT) {
        GdiObject* object = FindObject(tables, context.font);
        if (object != nullptr && object->kind == ObjectKind::FONT) return object->font.font.get();
    }
    if (!tables.defaultFontTried) {
        tables.defaultFontTried = true;
        LOGFONTA logFont{};
        logFont.lfHeight = -DEFAULT_EM_PIXELS;
        tables.defaultFont = MakeFont(logFont);
    }
    return tables.defaultFont.get();
}

// The pixels a context draws into; false when it has none.
bool ContextTarget(Tables& tables, const DeviceContext& context, platform::PixelTarget& target) {
    // A window context from GetDC has no pixels, so every draw on it does nothing; a memory
    // context needs a bitmap object selected, and the stock default bitmap gives false.
    if (context.kind == ContextKind::PIXELS) {
        target = context.pixels;
        return true;
    }
    if (context.kind != ContextKind::MEMORY) return false;
    GdiObject* object = FindObject(tables, context.bitmap);
    if (object == nullptr || object->kind != ObjectKind::BITMAP) return false;
    const BitmapObject& bitmap = *object->bitmap;
    const int pitch = bitmap.width * 4;
    target.bits = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(bitmap.pixels.data()));
    // For a bottom-up bitmap the base is the last stored row and the pitch is negative, so row y
    // still counts from the top: width 10, height 4 gives pitch 40, base + 120 and pitch -40.
    if (bitmap.bottomUp) target.bits += ptrdiff_t(bitmap.height - 1) * pitch;
    target.width = bitmap.width;
    target.height = bitmap.height;
    target.pitch = bitmap.bottomUp ? -pitch : pitch;
    target.bitsPerPixel = 32;
    return true;
}

platform::PixelClip EffectiveClip(const DeviceContext& context, const platform::PixelTarget& target) {
    // The target's bounds intersected with the context's clip; the result may be empty (left >=
    // right), and then the drawing loops run zero times.
    platform::PixelClip clip{0, 0, target.width, target.height};
    if (!context.clipped) return clip;
    clip.left = std::max(clip.left, context.clip.left);
    clip.top = std::max(clip.top, context.clip.top);
    clip.right = std::min(clip.right, context.clip.right);
    clip.bottom = std::min(clip.bottom, context.clip.bottom);
    return clip;
}

void FillPixels(const platform::PixelTarget& target, const platform::PixelClip& clip, int left, int top, int right,
                int bottom, COLORREF color) {
    // The rectangle is cut to the clip first, so coordinates outside the target never reach the
    // pixel writes.
    left = std::max(left, clip.left);
    top = std::max(top, clip.top);
    right = std::min(right, clip.right);
    bottom = std::min(bottom, clip.bottom);
    const uint32_t rgb = RgbFromColorRef(color);
    uint32_t value = 0;
    // The colour is packed once into the target's format: each channel is scaled to its mask's
    // width and shifted to its lowest set bit; a zero mask adds nothing.
    for (uint32_t mask : {target.redMask, target.greenMask, target.blueMask}) {
        if (mask == 0) continue;
        int shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        const uint32_t maximum = mask >> shift;
        const uint32_t channel = mask == target.redMask ? rgb >> 16 & 0xFF
                                 : mask == target.greenMask ? rgb >> 8 & 0xFF
                                                            : rgb & 0xFF;
        // With rounding: red 0xFF into a 5-bit mask 0xF800 gives shift 11, maximum 31, (255 * 31 +
        // 127) / 255 = 31, so 0xF800.
        value |= ((channel * maximum + 127) / 255) << shift;
    }
    for (int y = top; y < bottom; ++y) {
        uint8_t* line = target.bits + ptrdiff_t(y) * target.pitch;
        for (int x = left; x < right; ++x) {
            // 16-bit targets take the low two bytes of the packed value, written in the host's
            // byte order.
            if (target.bitsPerPixel == 16) {
                const uint16_t narrow = uint16_t(value);
                std::memcpy(line + ptrdiff_t(x) * 2, &narrow, 2);
            } else {
                std::memcpy(line + ptrdiff_t(x) * 4, &value, 4);
            }
        }
    }
}

// A pixel of 16 or 32 bits as 0xRRGGBB, each channel scaled to 8 bits.
uint32_t ReadRgb(const platform::PixelTarget& target, int x, int y) {
    const int bytes = target.bitsPerPixel / 8;
    uint32_t value = 0;
    std::memcpy(&value, target.bits + ptrdiff_t(y) * target.pitch + ptrdiff_t(x) * bytes, size_t(bytes));
    uint32_t rgb = 0;
    for (uint32_t mask : {target.redMask, target.greenMask, target.blueMask}) {
        uint32_t channel = 0;
        if (mask != 0) {
            int shift = 0;
            while (!(mask >> shift & 1)) ++shift;
            const uint32_t maximum = mask >> shift;
            // Rounds back to 8 bits: a 5-bit 31 gives (31 * 255 + 15) / 31 = 255, and 0 gives 0; a
            // zero mask reads as 0.
            channel = ((value & mask) >> shift) * 255 + maximum / 2;
            channel /= maximum;
        }
        // Masks are taken red, green, blue, so shifting left by 8 each time builds 0xRRGGBB.
        rgb = rgb << 8 | channel;
    }
    return rgb;
}

void WriteRgb(const platform::PixelTarget& target, int x, int y, uint32_t rgb) {
    uint32_t value = 0;
    int channelShift = 16;
    for (uint32_t mask : {target.redMask, target.greenMask, target.blueMask}) {
        // channelShift walks 16, 8, 0 to pick red, green and blue; it steps down before the
        // zero-mask skip so the next channel stays aligned.
        const uint32_t channel = rgb >> channelShift & 0xFF;
        channelShift -= 8;
        if (mask == 0) continue;
        int shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        const uint32_t maximum = mask >> shift;
        value |= ((channel * maximum + 127) / 255) << shift;
    }
    const int bytes = target.bitsPerPixel / 8;
    std::memcpy(target.bits + ptrdiff_t(y) * target.pitch + ptrdiff_t(x) * bytes, &value, size_t(bytes));
}

HGDIOBJ ObjectHandle(uintptr_t id) { return reinterpret_cast<HGDIOBJ>(id); }

// Takes the lock itself, so it must not be called with the lock held; CreatePermanentBrush makes
// its brush before locking for this reason.
uintptr_t AddObject(GdiObject object) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    const uintptr_t id = tables.nextObject++;
    tables.objects.emplace(id, std::move(object));
    return id;
}

HDC AddContext(const DeviceContext& context) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    const uintptr_t id = tables.nextContext++;
    tables.contexts.emplace(id, context);
    return HandleFromIndex<HDC>(id);
}

// Text output of one line with the tables' lock held.
void TextLine(Tables& tables, const DeviceContext& context, const platform::PixelClip* extraClip, int x, int y,
              const char* text, size_t count) {
    // Nothing is drawn when there is no font or no pixels; the extra clip is DrawTextExA's
    // rectangle.
    platform::SystemFont* font = ContextFont(tables, context);
    platform::PixelTarget target;
    if (font == nullptr || !ContextTarget(tables, context, target)) return;
    platform::PixelClip clip = EffectiveClip(context, target);
    if (extraClip != nullptr) {
        clip.left = std::max(clip.left, extraClip->left);
        clip.top = std::max(clip.top, extraClip->top);
        clip.right = std::min(clip.right, extraClip->right);
        clip.bottom = std::min(clip.bottom, extraClip->bottom);
    }
    // In OPAQUE mode the text's box, its width by the font's height, is filled with the background
    // colour first; the sums are made in 64 bits and capped so a large x or y cannot overflow.
    if (context.backMode == OPAQUE) {
        const int64_t right = int64_t(x) + font->TextWidth(text, count);
        const int64_t bottom = int64_t(y) + font->Metrics().height;
        FillPixels(target, clip, x, y, int(std::min<int64_t>(right, INT32_MAX)),
                   int(std::min<int64_t>(bottom, INT32_MAX)), context.backColor);
    }
    font->DrawText(target, clip, x, y, text, count, RgbFromColorRef(context.textColor));
}

}  // namespace

int MulDiv(int number, int numerator, int denominator) {
    // A zero denominator gives -1.
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * numerator;
    // Rounds half away from zero on magnitudes: MulDiv(5, 1, 2) gives (5 + 1) / 2 = 3 and
    // MulDiv(-5, 1, 2) gives -3; results outside int give -1.
    const int64_t magnitude = (product < 0 ? -product : product) + (denominator < 0 ? -int64_t(denominator) : denominator) / 2;
    int64_t result = magnitude / (denominator < 0 ? -int64_t(denominator) : denominator);
    if ((product < 0) != (denominator < 0)) result = -result;
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return int(result);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = BYTE(italic);
    logFont.lfUnderline = BYTE(underline);
    logFont.lfStrikeOut = BYTE(strikeOut);
    logFont.lfCharSet = BYTE(charSet);
    logFont.lfOutPrecision = BYTE(outPrecision);
    logFont.lfClipPrecision = BYTE(clipPrecision);
    logFont.lfQuality = BYTE(quality);
    logFont.lfPitchAndFamily = BYTE(pitchAndFamily);
    // The zeroed LOGFONTA and the LF_FACESIZE - 1 limit keep the face name terminated; longer
    // names are cut.
    if (faceName != nullptr) {
        std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    }
    return CreateFontIndirectA(&logFont);
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (logFont == nullptr) return nullptr;
    GdiObject object;
    object.kind = ObjectKind::FONT;
    object.font.logFont = *logFont;
    // The last byte is forced to zero so the face name is terminated whatever the caller passed.
    object.font.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    // The font file is looked up once, here; when none is found the object is still made, with a
    // null SystemFont.
    object.font.font = MakeFont(object.font.logFont);
    return reinterpret_cast<HFONT>(AddObject(std::move(object)));
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    GdiObject* object = FindObject(tables, reinterpret_cast<uintptr_t>(handle));
    // Returns the number of bytes copied, cut to size; brushes, unknown handles, a null buffer or
    // a non-positive size give 0.
    if (object == nullptr || out == nullptr || size <= 0) return 0;
    if (object->kind == ObjectKind::BITMAP) {
        BitmapObject& bitmap = *object->bitmap;
        // Bitmaps are described as one plane of 32 bits, width * 4 bytes a line, with a pointer to
        // their pixels.
        const BITMAP description{0, bitmap.width, bitmap.height, bitmap.width * 4, 1, 32, bitmap.pixels.data()};
        const int copied = std::min<int>(size, int(sizeof(BITMAP)));
        std::memcpy(out, &description, size_t(copied));
        return copied;
    }
    if (object->kind != ObjectKind::FONT) return 0;
    const int copied = std::min<int>(size, int(sizeof(LOGFONTA)));
    std::memcpy(out, &object->font.logFont, size_t(copied));
    return copied;
}

BOOL DeleteObject(HGDIOBJ handle) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    // Stock ids report success and stay; permanent brushes report success and are kept; unknown
    // ids give FALSE.
    if (IsStockBrush(id) || id == STOCK_DEFAULT_FONT || id == STOCK_DEFAULT_BITMAP) return TRUE;
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    GdiObject* object = FindObject(tables, id);
    if (object != nullptr && object->permanent) return TRUE;
    return tables.objects.erase(id) > 0 ? TRUE : FALSE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    GdiObject object;
    object.kind = ObjectKind::BRUSH;
    // The top byte is dropped so only the 0x00BBGGRR part is stored.
    object.brushColor = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(AddObject(std::move(object)));
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
    if (size == nullptr || count < 0 || (text == nullptr && count > 0)) return FALSE;
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return FALSE;
    platform::SystemFont* font = ContextFont(tables, *context);
    // With no font the extent is 0 by 0, still reported as success.
    size->cx = font != nullptr ? font->TextWidth(text, size_t(count)) : 0;
    size->cy = font != nullptr ? font->Metrics().height : 0;
    return TRUE;
}

HGDIOBJ GetStockObject(int which) {
    // Only the white and black brushes exist; their handle is the index plus one, matching
    // IsStockBrush, and any other index gives null.
    if (which == WHITE_BRUSH || which == BLACK_BRUSH) return ObjectHandle(uintptr_t(which) + 1);
    return nullptr;
}

// Each call makes a new window context, whatever the window; it has no pixels, and ReleaseDC
// deletes it.
HDC GetDC(HWND) { return AddContext(DeviceContext{}); }

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HDC CreateCompatibleDC(HDC) {
    DeviceContext context;
    // A memory context starts with the stock bitmap, so it has no pixels until a DIB section is
    // selected into it.
    context.kind = ContextKind::MEMORY;
    return AddContext(context);
}

BOOL DeleteDC(HDC dc) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    // Removes only the context; the objects selected into it stay in the table.
    return tables.contexts.erase(IndexFromHandle(dc)) > 0 ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return nullptr;
    const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    uintptr_t* slot = nullptr;
    // Stock ids fill their slot without a table entry; a bitmap object goes only into a memory
    // context, and anything that finds no slot gives null and changes nothing.
    if (id == STOCK_DEFAULT_FONT) {
        slot = &context->font;
    } else if (id == STOCK_DEFAULT_BITMAP) {
        slot = &context->bitmap;
    } else if (IsStockBrush(id)) {
        slot = &context->brush;
    } else if (GdiObject* object = FindObject(tables, id)) {
        if (object->kind == ObjectKind::FONT) slot = &context->font;
        if (object->kind == ObjectKind::BRUSH) slot = &context->brush;
        if (object->kind == ObjectKind::BITMAP && context->kind == ContextKind::MEMORY) slot = &context->bitmap;
    }
    if (slot == nullptr) return nullptr;
    const uintptr_t previous = *slot;
    *slot = id;
    // The previous id comes back as a handle so the caller can select it again later.
    return ObjectHandle(previous);
}

int GetDeviceCaps(HDC, int index) {
    // Every context here is a device of the one desktop, at the display's resolution.
    const DirectDrawDesktop desktop = DirectDrawGetDesktop();
    switch (index) {
        case LOGPIXELSY: return GetDisplayDpiY();
        case HORZRES: return int(desktop.width);
        case VERTRES: return int(desktop.height);
        case BITSPIXEL: return int(desktop.format.dwRGBBitCount);
        default: return 0;
    }
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    if (metrics == nullptr) return FALSE;
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return FALSE;
    *metrics = TEXTMETRICA{};
    LOGFONTA logFont{};
    if (GdiObject* object = FindObject(tables, context->font); object && object->kind == ObjectKind::FONT) {
        logFont = object->font.logFont;
    }
    if (platform::SystemFont* font = ContextFont(tables, *context)) {
        const platform::SystemFontMetrics& fontMetrics = font->Metrics();
        metrics->tmHeight = fontMetrics.height;
        metrics->tmAscent = fontMetrics.ascent;
        metrics->tmDescent = fontMetrics.descent;
        metrics->tmInternalLeading = fontMetrics.internalLeading;
        metrics->tmAveCharWidth = fontMetrics.averageCharWidth;
        metrics->tmMaxCharWidth = fontMetrics.maxCharWidth;
    }
    metrics->tmWeight = logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : logFont.lfWeight;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    metrics->tmItalic = logFont.lfItalic;
    metrics->tmUnderlined = logFont.lfUnderline;
    metrics->tmStruckOut = logFont.lfStrikeOut;
    metrics->tmCharSet = logFont.lfCharSet;
    return TRUE;
}

int SetBkMode(HDC dc, int mode) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    // An unknown context or mode gives 0 and leaves the mode as it was.
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = context->backMode;
    context->backMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    // Colours are stored without their top byte; an unknown context gives CLR_INVALID.
    if (context == nullptr) return CLR_INVALID;
    const COLORREF previous = context->textColor;
    context->textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return CLR_INVALID;
    const COLORREF previous = context->backColor;
    context->backColor = color & 0xFFFFFF;
    return previous;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return ERROR;
    // The first call starts from an unbounded rectangle so the first rectangle becomes the clip;
    // later calls only narrow it: (0,0,100,100) then (50,-10,200,60) leaves (50,0,100,60).
    if (!context->clipped) {
        context->clip = platform::PixelClip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        context->clipped = true;
    }
    platform::PixelClip& clip = context->clip;
    clip.left = std::max(clip.left, left);
    clip.top = std::max(clip.top, top);
    clip.right = std::min(clip.right, right);
    clip.bottom = std::min(clip.bottom, bottom);
    // An empty result still counts as clipped, so later drawing on the context is cut to nothing.
    return clip.left < clip.right && clip.top < clip.bottom ? SIMPLEREGION : NULLREGION;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    // The count is taken as given, with no length search; a negative count is refused.
    if (count < 0 || (text == nullptr && count > 0)) return FALSE;
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return FALSE;
    TextLine(tables, *context, nullptr, x, y, text, size_t(count));
    return TRUE;
}

int DrawTextExA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format, void*) {
    if (rect == nullptr || (text == nullptr && count != 0)) return 0;
    // A negative count means the text ends at its first zero byte.
    const size_t length = count < 0 ? std::strlen(text) : size_t(count);
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return 0;
    platform::SystemFont* font = ContextFont(tables, *context);
    const int lineHeight = font != nullptr ? font->Metrics().height : 0;

    struct Line { size_t start, count; };
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        // Splits at each '\n' unless DT_SINGLELINE is set, and always closes a last line, so "a\n"
        // makes two lines, the second empty, and empty text makes one empty line.
        const bool breaks = i == length || (!(format & DT_SINGLELINE) && text[i] == '\n');
        if (!breaks) continue;
        size_t end = i;
        // A '\r' before a '\n' is dropped: "ab\r\ncd" gives the lines {0,2} and {4,2}; the final
        // line keeps a trailing '\r'.
        if (end > start && i < length && text[end - 1] == '\r') --end;
        lines.push_back(Line{start, end - start});
        start = i + 1;
    }
    int64_t widest = 0;
    for (const Line& line : lines) {
        if (font != nullptr) widest = std::max<int64_t>(widest, font->TextWidth(text + line.start, line.count));
    }
    // The height is the line height times the number of lines, capped at INT32_MAX.
    const int height = int(std::min<int64_t>(int64_t(lineHeight) * int64_t(lines.size()), INT32_MAX));
    // With DT_CALCRECT only right and bottom are set, from the widest line and the height; nothing
    // is drawn.
    if (format & DT_CALCRECT) {
        rect->right = LONG(std::min<int64_t>(rect->left + widest, INT32_MAX));
        rect->bottom = LONG(std::min<int64_t>(int64_t(rect->top) + height, INT32_MAX));
        return height;
    }
    // Lines are drawn flush left from the rectangle's top and cut to the rectangle; format bits
    // other than DT_SINGLELINE and DT_CALCRECT are not read.
    const platform::PixelClip box{rect->left, rect->top, rect->right, rect->bottom};
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t y = rect->top + int64_t(lineHeight) * int64_t(i);
        // Stops once a line's top would no longer fit in int.
        if (y > INT32_MAX) break;
        TextLine(tables, *context, &box, rect->left, int(y), text + lines[i].start, lines[i].count);
    }
    return height;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (rect == nullptr) return 0;
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    COLORREF color = 0;
    // An unknown context or brush gives 0 and draws nothing.
    if (context == nullptr || !BrushColorLocked(tables, reinterpret_cast<uintptr_t>(brush), &color)) return 0;
    platform::PixelTarget target;
    // A context without pixels still reports success.
    if (!ContextTarget(tables, *context, target)) return 1;
    FillPixels(target, EffectiveClip(*context, target), rect->left, rect->top, rect->right, rect->bottom, color);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* context = FindContext(tables, dc);
    if (context == nullptr) return FALSE;
    platform::PixelTarget target;
    if (!ContextTarget(tables, *context, target) || right <= left || bottom <= top) return TRUE;
    const platform::PixelClip clip = EffectiveClip(*context, target);
    // The whole rectangle is filled black, then the inside one pixel in; the inside is white only
    // when the white stock brush is selected, so a made brush gives a black inside, and a 2 by 2
    // rectangle comes out all black.
    FillPixels(target, clip, left, top, right, bottom, 0);  // the black pen's outline
    const COLORREF inside = context->brush == uintptr_t(WHITE_BRUSH) + 1 ? 0xFFFFFF : 0;
    FillPixels(target, clip, left + 1, top + 1, right - 1, bottom - 1, inside);
    return TRUE;
}

// Every draw is finished under the lock before its call returns, so there is nothing queued to
// flush.
BOOL GdiFlush() { return TRUE; }

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
    // Equal source and destination sizes make the stretch a one-to-one copy.
    return StretchBlt(dest, x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    // Only SRCCOPY with positive sizes is done; anything else gives FALSE.
    if (rop != SRCCOPY || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    Tables& tables = GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    DeviceContext* to = FindContext(tables, dest);
    DeviceContext* from = FindContext(tables, source);
    platform::PixelTarget target, origin;
    if (to == nullptr || from == nullptr || !ContextTarget(tables, *to, target) ||
        !ContextTarget(tables, *from, origin)) {
        return FALSE;
    }
    const platform::PixelClip clip = EffectiveClip(*to, target);
    for (int row = std::max(y, clip.top); row < std::min<int64_t>(int64_t(y) + height, clip.bottom); ++row) {
        // Each destination pixel takes the nearest source pixel by truncation: height 4 from
        // srcHeight 2 reads source rows 0, 0, 1, 1.
        const int64_t sourceRow = ySrc + (int64_t(row) - y) * srcHeight / height;
        // Pixels whose source falls outside the source image are skipped, so the destination keeps
        // them.
        if (sourceRow < 0 || sourceRow >= origin.height) continue;
        for (int column = std::max(x, clip.left); column < std::min<int64_t>(int64_t(x) + width, clip.right);
             ++column) {
            const int64_t sourceColumn = xSrc + (int64_t(column) - x) * srcWidth / width;
            if (sourceColumn < 0 || sourceColumn >= origin.width) continue;
            // Reading as 0xRRGGBB and writing back through the masks lets the two contexts have
            // different pixel formats.
            WriteRgb(target, column, row, ReadRgb(origin, int(sourceColumn), int(sourceRow)));
        }
    }
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    // *bits is cleared first so it is null on every failure.
    if (bits != nullptr) *bits = nullptr;
    // Only one-plane, 32-bit, uncompressed DIBs with DIB_RGB_COLORS are made.
    if (info == nullptr || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 || header.biCompression != BI_RGB ||
        header.biPlanes != 1) {
        return nullptr;
    }
    const int64_t width = header.biWidth;
    // A negative biHeight means rows stored top-down; a positive one bottom-up.
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    if (width <= 0 || height <= 0 || width * height > MAX_DIB_PIXELS) return nullptr;
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = int(width);
    bitmap->height = int(height);
    bitmap->bottomUp = header.biHeight > 0;
    // New pixels start as zero, which is black.
    bitmap->pixels.assign(size_t(width * height), 0);
    // The pointer is taken before the shared pointer is moved into the object, since bitmap is
    // empty afterwards; the vector's storage itself does not move.
    void* pixels = bitmap->pixels.data();
    GdiObject object;
    object.kind = ObjectKind::BITMAP;
    object.bitmap = std::move(bitmap);
    const uintptr_t id = AddObject(std::move(object));
    if (bits != nullptr) *bits = pixels;
    return reinterpret_cast<HBITMAP>(id);
}

}  // namespace win32

namespace platform {

bool BrushColor(win32::HBRUSH brush, win32::COLORREF* color) {
    // Takes the lock and shares BrushColorLocked, so stock brushes give their fixed colours here
    // too.
    if (color == nullptr) return false;
    win32::Tables& tables = win32::GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    return win32::BrushColorLocked(tables, reinterpret_cast<uintptr_t>(brush), color);
}

win32::HBRUSH CreatePermanentBrush(win32::COLORREF color) {
    // Made before locking because CreateSolidBrush takes the lock itself; once marked permanent,
    // DeleteObject reports success but keeps the brush.
    win32::HBRUSH brush = win32::CreateSolidBrush(color);
    win32::Tables& tables = win32::GetTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    if (win32::GdiObject* object = win32::FindObject(tables, reinterpret_cast<uintptr_t>(brush))) object->permanent = true;
    return brush;
}

win32::HDC CreatePixelMemoryDC(void* bits, int width, int height, int pitch, int bitsPerPixel, uint32_t redMask,
                               uint32_t greenMask, uint32_t blueMask) {
    // The caller's memory is used in place, not copied: it must outlive every draw through this
    // context, and DeleteDC does not free it.
    if (bits == nullptr || width <= 0 || height <= 0 || (bitsPerPixel != 16 && bitsPerPixel != 32)) return nullptr;
    const int64_t rowBytes = int64_t(width) * (bitsPerPixel / 8);
    // The pitch may be negative for bottom-up memory, but its size must cover a row: 640 pixels of
    // 16 bits need at least 1280 bytes.
    if ((pitch < 0 ? -int64_t(pitch) : int64_t(pitch)) < rowBytes) return nullptr;
    win32::DeviceContext context;
    context.kind = win32::ContextKind::PIXELS;
    // The masks give each channel's place in a pixel; FillPixels, ReadRgb and WriteRgb convert
    // colours through them.
    context.pixels = PixelTarget{static_cast<uint8_t*>(bits), width, height, pitch, bitsPerPixel,
                                 redMask, greenMask, blueMask};
    return win32::AddContext(context);
}

}  // namespace platform
