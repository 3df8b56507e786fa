// FakeMonoFont.h - a monospace test font: every character is the same width, and every
// DrawString call is recorded (text, baseline position, colour, clip) instead of drawn.
#pragma once

#include <string>
#include <vector>

#include "framework/core/Color.h"
#include "framework/core/Rect.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

class FakeMonoFont : public Orvo::Font {
public:
    struct Call {
        std::string text;
        int x;  // as given, before the Graphics' translation
        int y;  // baseline
        Orvo::Color color;
        Orvo::Rect clip;
        float transX;
        float transY;
    };

    explicit FakeMonoFont(int charWidth = 8, int ascent = 10, int height = 14, int lineSpacingOffset = 2,
                          int ascentPadding = 0)
        : mCharWidth(charWidth) {
        mAscent = ascent;
        mHeight = height;
        mLineSpacingOffset = lineSpacingOffset;
        mAscentPadding = ascentPadding;
    }

    int StringWidth(const std::string& text) override { return int(text.size()) * mCharWidth; }

    void DrawString(Orvo::Graphics* g, int x, int y, const std::string& text, const Orvo::Color& color,
                    const Orvo::Rect& clip) override {
        mCalls.push_back(Call{text, x, y, color, clip, g->mTransX, g->mTransY});
    }

    Orvo::Font* Duplicate() override { return new FakeMonoFont(*this); }

    int mCharWidth;
    std::vector<Call> mCalls;
};
