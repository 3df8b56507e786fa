// WidgetText.cpp - the text and digit-strip drawing helpers of Widget.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"

namespace Orvo {

// The widgets' colour-code setting: ColorCodeScope puts it on the graphics for each
// DrawCodedString and DrawWrappedText call; GetWrappedTextHeight runs without it.
bool gWidgetColorCodes = true;

namespace {

// Holds the graphics' colour-code switch at the widgets' setting for one call.
class ColorCodeScope {
public:
    // The graphics' own setting is saved before being overwritten, and the destructor restores it.
    // The graphics leaves each call as it came in, even if the draw throws.
    explicit ColorCodeScope(Graphics* g) : mGraphics(g), mSaved(g->mColorCodesEnabled) {
        g->mColorCodesEnabled = gWidgetColorCodes;
    }
    ~ColorCodeScope() { mGraphics->mColorCodesEnabled = mSaved; }
    ColorCodeScope(const ColorCodeScope&) = delete;
    ColorCodeScope& operator=(const ColorCodeScope&) = delete;

private:
    Graphics* mGraphics;
    bool mSaved;
};

// With no font set, ascent and height count as 0, so the returned rect has zero height.
int FontAscent(Graphics* g) { return g->GetFont() != nullptr ? g->GetFont()->GetAscent() : 0; }
int FontHeight(Graphics* g) { return g->GetFont() != nullptr ? g->GetFont()->GetHeight() : 0; }

}  // namespace

Rect Widget::DrawCenteredLine(Graphics* g, int y, const std::string& text) {
    const int width = g->GetStringWidth(text);
    const int x = (mWidth - width) / 2;
    g->DrawString(text, x, y);
    // y is the text baseline, so the rect's top is y minus the ascent.
    return Rect(x, y - FontAscent(g), width, FontHeight(g));
}

Rect Widget::DrawCenteredLine(Graphics* g, int y, const std::string& text, const Color& color,
                              const Color& shadowColor, const Point& shadowOffset) {
    const int width = g->GetStringWidth(text);
    const int x = (mWidth - width) / 2;
    g->SetColor(shadowColor);
    g->DrawString(text, x + shadowOffset.mX, y + shadowOffset.mY);
    g->SetColor(color);
    g->DrawString(text, x, y);
    // The rect spans both text and shadow. For example, x 75, y 40, ascent 10, height 14 and
    // offset (3,-2) give the rect (75, 28, width+3, 16).
    return Rect(x + std::min(shadowOffset.mX, 0), y - FontAscent(g) + std::min(shadowOffset.mY, 0),
                width + std::abs(shadowOffset.mX), FontHeight(g) + std::abs(shadowOffset.mY));
}

int Widget::DrawCodedString(Graphics* g, const std::string& text, int x, int y, int width, int justification,
                            bool draw, int offset, int length) {
    ColorCodeScope scope(g);
    return g->DrawCodedString(text, x, y, width, justification, draw, offset, length, -1);
}

int Widget::DrawWrappedText(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                            int justification) {
    ColorCodeScope scope(g);
    return g->DrawWrappedText(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::GetWrappedTextHeight(Graphics* g, int width, const std::string& text, int lineSpacing) {
    return g->GetWrappedTextHeight(width, text, lineSpacing, nullptr);
}

int Widget::CountDigits(int value) {
    int count = 1;
    // Testing both signs counts a negative value's digits without negating it: -123 gives 3, and 0
    // gives 1.
    while (value >= 10 || value <= -10) {
        value /= 10;
        ++count;
    }
    return count;
}

int Widget::DrawDigitStripNumber(Graphics* g, int value, int x, int y, Image* digits, int spacing) {
    const int count = CountDigits(value);
    // The strip holds the ten digit cells, 0 to 9, side by side and of equal width.
    const int cell = digits->GetWidth() / 10;
    int divisor = 1;
    // divisor becomes 10 to the power of count-1: for 407, it is 100, so the digits come out as 4,
    // 0, 7.
    for (int i = 1; i < count; ++i) divisor *= 10;
    for (int position = 0; position < count; ++position) {
        const int digit = value / divisor % 10;
        divisor /= 10;
        const int cellX = x + position * (spacing + cell);
        // Only the digit's cell of the strip may show.
        std::unique_ptr<Graphics> clipped(g->Clone());
        clipped->ClipTo(cellX, y, cell, digits->GetHeight());
        // The strip is shifted left by digit cells so the wanted cell lands at cellX. The clip
        // lives on a clone, so g keeps its own clip.
        clipped->DrawImage(digits, cellX - cell * digit, y);
    }
    return count;
}

}  // namespace Orvo
