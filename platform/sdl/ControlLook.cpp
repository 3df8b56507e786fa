// ControlLook.cpp - system colours, bevels, the focus mark and measured control text.
#include "platform/sdl/ControlLook.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/Controls.h"

namespace platform::detail {
namespace {

// A plain desktop palette.
}  // namespace

// Fixed palette. An index not listed gets grey 192,192,192 rather than failing.
win32::COLORREF SystemColor(int index) {
    switch (index) {
    case win32::COLOR_WINDOW: return win32::RGB(255, 255, 255);
    case win32::COLOR_WINDOWTEXT: return win32::RGB(0, 0, 0);
    case win32::COLOR_HIGHLIGHT: return win32::RGB(0, 84, 166);
    case win32::COLOR_HIGHLIGHTTEXT: return win32::RGB(255, 255, 255);
    case win32::COLOR_BTNFACE: return win32::RGB(236, 233, 216);
    case win32::COLOR_BTNSHADOW: return win32::RGB(160, 160, 160);
    case win32::COLOR_GRAYTEXT: return win32::RGB(128, 128, 128);
    case win32::COLOR_BTNTEXT: return win32::RGB(0, 0, 0);
    case win32::COLOR_BTNHIGHLIGHT: return win32::RGB(255, 255, 255);
    case win32::COLOR_3DDKSHADOW: return win32::RGB(64, 64, 64);
    default: return win32::RGB(192, 192, 192);
    }
}

namespace {

// One cache behind one non-recursive mutex: the lazily made default font, measurements keyed by
// font handle value, and one brush per colour index. Nothing is ever erased, so references into
// measures stay valid.
struct Fonts {
    std::mutex mutex;
    win32::HFONT defaultFont = nullptr;
    std::map<uintptr_t, FontMeasure> measures;
    std::map<int, win32::HBRUSH> brushes;
};

Fonts& State() {
    // Allocated and never deleted, so the cache is not destroyed during static teardown.
    static auto* state = new Fonts();
    return *state;
}

// Each byte is measured alone in a scratch memory DC, so widths ignore pairs that would draw
// closer together. Height is the tallest extent seen over all 256 bytes.
FontMeasure Measure(win32::HFONT font) {
    FontMeasure measure;
    win32::HDC dc = win32::CreateCompatibleDC(nullptr);
    win32::SelectObject(dc, font);
    for (int ch = 0; ch < 256; ++ch) {
        const char text = char(ch);
        win32::SIZE size{};
        win32::GetTextExtentPoint32A(dc, &text, 1, &size);
        measure.widths[ch] = size.cx;
        measure.height = std::max<int>(measure.height, size.cy);
    }
    int letters = 0;
    // ch + 32 is the matching lower-case letter, so letters sums 26 upper/lower pairs.
    for (int ch = 'A'; ch <= 'Z'; ++ch) letters += measure.widths[ch] + measure.widths[ch + 32];
    // letters / 26 is the mean pair width; +1 and /2 gives a rounded mean letter width. Example:
    // pairs totalling 806 give 31, then (31 + 1) / 2 = 16.
    measure.averageWidth = (letters / 26 + 1) / 2;
    win32::DeleteDC(dc);
    // A font that measures no height still gets a 13-pixel line.
    if (measure.height <= 0) measure.height = 13;
    return measure;
}

}  // namespace

win32::HFONT DefaultControlFont() {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (!State().defaultFont) {
        // An 8-point height at 96 DPI: MulDiv(8, 96, 72) rounds 10.67 to 11. It is negated as in
        // the Win32 CreateFont convention, where a negative value is a character height.
        State().defaultFont = win32::CreateFontA(-win32::MulDiv(8, 96, 72), 0, 0, 0, win32::FW_NORMAL, 0, 0, 0, 0, 0, 0,
                                                 0, 0, "Tahoma");
    }
    return State().defaultFont;
}

// The default font is resolved before the lock, since DefaultControlFont takes the same
// non-recursive mutex.
const FontMeasure& MeasureFont(win32::HFONT font) {
    if (!font) font = DefaultControlFont();
    std::lock_guard<std::mutex> lock(State().mutex);
    auto found = State().measures.find(reinterpret_cast<uintptr_t>(font));
    if (found != State().measures.end()) return found->second;
    // Measure runs with the lock held, so the first measurements of fonts happen one at a time.
    return State().measures[reinterpret_cast<uintptr_t>(font)] = Measure(font);
}

// Plain sum of per-byte widths. Indexing through uint8_t keeps bytes above 127 from going
// negative.
int TextWidth(const FontMeasure& measure, const char* text, size_t count) {
    int width = 0;
    for (size_t i = 0; i < count; ++i) width += measure.widths[uint8_t(text[i])];
    return width;
}

void FillBox(win32::HDC dc, const win32::RECT& rect, win32::COLORREF color) {
    // Empty or inverted rectangles draw nothing. Each call creates and deletes its own brush.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    win32::HBRUSH brush = win32::CreateSolidBrush(color);
    win32::FillRect(dc, &rect, brush);
    win32::DeleteObject(brush);
}

// Edges are drawn top, left, bottom, right. The bottom-right colour therefore overwrites the
// top-right and bottom-left corner pixels.
void Frame(win32::HDC dc, const win32::RECT& rect, win32::COLORREF topLeft, win32::COLORREF bottomRight) {
    FillBox(dc, {rect.left, rect.top, rect.right, rect.top + 1}, topLeft);
    FillBox(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, topLeft);
    FillBox(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
    FillBox(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
}

// The outer ring is highlight over dark shadow and the inner ring is face over shadow. Each ring
// takes one pixel per side, so a 10×10 rectangle ends 6×6.
void RaisedEdge(win32::HDC dc, win32::RECT& rect) {
    Frame(dc, rect, SystemColor(win32::COLOR_BTNHIGHLIGHT), SystemColor(win32::COLOR_3DDKSHADOW));
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    Frame(dc, rect, SystemColor(win32::COLOR_BTNFACE), SystemColor(win32::COLOR_BTNSHADOW));
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

// Same steps as RaisedEdge, with the shadows on the top-left so the area looks pressed in.
void SunkenEdge(win32::HDC dc, win32::RECT& rect) {
    Frame(dc, rect, SystemColor(win32::COLOR_BTNSHADOW), SystemColor(win32::COLOR_BTNHIGHLIGHT));
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    Frame(dc, rect, SystemColor(win32::COLOR_3DDKSHADOW), SystemColor(win32::COLOR_BTNFACE));
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

void FocusMark(win32::HDC dc, const win32::RECT& rect) {
    const win32::COLORREF dot = SystemColor(win32::COLOR_WINDOWTEXT);
    // Dots on every other pixel from the corner: a box 5 wide gets dots at offsets 0, 2 and 4 on
    // its top and bottom rows.
    for (int x = rect.left; x < rect.right; x += 2) {
        FillBox(dc, {x, rect.top, x + 1, rect.top + 1}, dot);
        FillBox(dc, {x, rect.bottom - 1, x + 1, rect.bottom}, dot);
    }
    for (int y = rect.top; y < rect.bottom; y += 2) {
        FillBox(dc, {rect.left, y, rect.left + 1, y + 1}, dot);
        FillBox(dc, {rect.right - 1, y, rect.right, y + 1}, dot);
    }
}

void TextAt(win32::HDC dc, win32::HFONT font, int x, int y, const char* text, size_t count, win32::COLORREF color,
            const win32::RECT& clip) {
    if (!font) font = DefaultControlFont();
    // Characters that would start left of the box are left out whole (scrolled text).
    const FontMeasure& measure = MeasureFont(font);
    // Skipped characters still advance x, so kept text sits where it would in the full line. With
    // width-6 characters, x 0 and clip.left 10, two are skipped and drawing starts at 12.
    while (count > 0 && x < clip.left) {
        x += measure.widths[uint8_t(*text)];
        ++text;
        --count;
    }
    // Nothing is drawn when every character was skipped or the start lies outside the clip. The
    // rectangle given to DrawTextExA ends at the clip's right and bottom.
    if (count == 0 || y < clip.top || clip.right <= x || clip.bottom <= y) return;
    win32::SelectObject(dc, font);
    // A transparent background draws only glyphs over the control's fill; DT_NOPREFIX keeps '&' as
    // a literal character.
    win32::SetBkMode(dc, win32::TRANSPARENT);
    win32::SetTextColor(dc, color);
    win32::RECT place{x, y, clip.right, clip.bottom};
    win32::DrawTextExA(dc, text, int(count), &place, win32::DT_SINGLELINE | win32::DT_NOPREFIX, nullptr);
}

}  // namespace platform::detail

namespace win32 {

DWORD GetSysColor(int index) { return platform::detail::SystemColor(index); }

// One brush per index, made on the first request; later calls return the same handle from the
// cache.
HBRUSH GetSysColorBrush(int index) {
    auto& state = platform::detail::State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.brushes.find(index);
    if (found != state.brushes.end()) return found->second;
    return state.brushes[index] = platform::CreatePermanentBrush(platform::detail::SystemColor(index));
}

}  // namespace win32
