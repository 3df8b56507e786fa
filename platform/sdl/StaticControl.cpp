// StaticControl.cpp - the "STATIC" class: text on the window's face, left, centred or
// right, broken into lines at '\n' and where it runs past the control's width.
#include <map>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/sdl/ControlLook.h"
#include "platform/sdl/StandardControls.h"

namespace platform::detail {
namespace {

using namespace win32;

// Fonts are kept per window index. The map is allocated on the heap and never destroyed, and an
// entry leaves it only at WM_NCDESTROY.
std::map<uintptr_t, HFONT>& Fonts() {
    static auto* fonts = new std::map<uintptr_t, HFONT>();
    return *fonts;
}

// The text split into lines no wider than the width, broken after blanks where it can.
std::vector<std::string> WrapLines(const std::string& text, const FontMeasure& measure, int width) {
    std::vector<std::string> lines;
    std::string line;
    int lineWidth = 0;
    size_t lastBlank = std::string::npos;
    for (char ch : text) {
        if (ch == '\r') continue;
        if (ch == '\n') {
            lines.push_back(line);
            line.clear();
            lineWidth = 0;
            lastBlank = std::string::npos;
            continue;
        }
        // Indexing by the byte value sends characters above 127 to slots 128 to 255 instead of to
        // negative indexes.
        const int charWidth = measure.widths[uint8_t(ch)];
        // With width 50 and every character 10 wide, "ab cdef" breaks at the blank into "ab " and
        // "cdef". The pushed line keeps its blank. With no blank the whole line is cut. The
        // non-empty test lets one over-wide character stand alone on its line.
        if (lineWidth + charWidth > width && !line.empty()) {
            const size_t cut = lastBlank != std::string::npos ? lastBlank + 1 : line.size();
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
            lineWidth = TextWidth(measure, line.data(), line.size());
            lastBlank = std::string::npos;
        }
        if (ch == ' ') lastBlank = line.size();
        line += ch;
        lineWidth += charWidth;
    }
    // The last line is always pushed, so empty text gives one empty line and a trailing '\n' gives
    // an empty last line.
    lines.push_back(line);
    return lines;
}

void Paint(HWND window, HFONT font, HDC dc) {
    RECT box{};
    GetClientRect(window, &box);
    FillBox(dc, box, SystemColor(COLOR_BTNFACE));
    const FontMeasure& measure = MeasureFont(font);
    // The low two style bits choose the alignment. Any value other than SS_CENTER or SS_RIGHT
    // draws at the left.
    const DWORD align = WindowStyle(window) & 0x3;
    const COLORREF color = IsWindowEnabled(window) ? SystemColor(COLOR_WINDOWTEXT) : SystemColor(COLOR_GRAYTEXT);
    int y = 0;
    for (const std::string& line : WrapLines(WindowText(window), measure, box.right)) {
        // Drawing stops once a line would start at or below the bottom of the client area.
        if (y >= box.bottom) break;
        const int width = TextWidth(measure, line.data(), line.size());
        // A line wider than the box would get a negative x. It is clamped to 0 below.
        const int x = align == SS_CENTER ? (box.right - width) / 2 : align == SS_RIGHT ? box.right - width : 0;
        TextAt(dc, font, std::max(x, 0), y, line.data(), line.size(), color, box);
        y += measure.height;
    }
}

}  // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCDESTROY:
        Fonts().erase(IndexFromHandle(window));
        return 0;
    case WM_PAINT:
        // The procedure draws only when wParam carries a DC. operator[] adds a null font entry for
        // a window that was never given one.
        if (wParam) Paint(window, Fonts()[IndexFromHandle(window)], reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SETFONT:
        Fonts()[IndexFromHandle(window)] = reinterpret_cast<HFONT>(wParam);
        // A nonzero lParam asks for a redraw.
        if (lParam) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(Fonts()[IndexFromHandle(window)]);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace platform::detail
