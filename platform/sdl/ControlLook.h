// ControlLook.h - how the standard controls are drawn: the system colours, bevels, the
// focus mark, text in a control's font and the font measurements that layout needs.
// Internal to platform/.
#pragma once

#include "platform/Backend.h"

#include <string>

#include "platform/Gdi.h"

namespace platform::detail {

// Widths of the 256 characters of a font and its cell height; characters add up, since
// the system fonts draw each byte at its rounded advance.
struct FontMeasure {
    int widths[256] = {};
    int height = 0;
    int averageWidth = 0;  // the dialog-unit base: the mean of the 52 letters
};

// The colour of a system colour index (COLOR_*).
win32::COLORREF SystemColor(int index);

// The font controls use when they were given none.
win32::HFONT DefaultControlFont();
// The measurements of a font (null: the default font); kept per font.
const FontMeasure& MeasureFont(win32::HFONT font);
int TextWidth(const FontMeasure& measure, const char* text, size_t count);

void FillBox(win32::HDC dc, const win32::RECT& rect, win32::COLORREF color);
// A frame one pixel wide, top-left and bottom-right in their own colours.
void Frame(win32::HDC dc, const win32::RECT& rect, win32::COLORREF topLeft, win32::COLORREF bottomRight);
// A raised (button) or sunken (field) edge two pixels wide; the rectangle shrinks to
// what lies inside it.
void RaisedEdge(win32::HDC dc, win32::RECT& rect);
void SunkenEdge(win32::HDC dc, win32::RECT& rect);
// The dotted rectangle that marks the control with the focus.
void FocusMark(win32::HDC dc, const win32::RECT& rect);
// One line of text with its top at y, clipped to the box.
void TextAt(win32::HDC dc, win32::HFONT font, int x, int y, const char* text, size_t count, win32::COLORREF color,
            const win32::RECT& clip);

}  // namespace platform::detail
