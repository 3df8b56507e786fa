// Font.h - the abstract text interface: metrics, measuring and drawing of one line.
// Positions given to DrawString are baselines: glyph tops lie at y - GetAscent().
#pragma once

#include <string>

namespace Orvo {

class Color;
class Graphics;
class Rect;

class Font {
public:
    Font();
    Font(const Font& other);
    Font& operator=(const Font& other) = default;
    virtual ~Font();

    virtual int GetAscent();
    virtual int GetAscentPadding();
    virtual int GetDescent();
    virtual int GetHeight();
    virtual int GetLineSpacingOffset();
    virtual int GetLineSpacing();
    virtual int StringWidth(const std::string& text);
    virtual int CharWidth(char ch);
    virtual int CharWidthKern(char ch, char prev);
    // Draws one line with its baseline at y; the font applies g's translation itself.
    virtual void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                            const Rect& clip);
    // A new copy of this font, owned by the caller.
    virtual Font* Duplicate() = 0;

    int mAscent;
    int mAscentPadding;
    int mHeight;
    int mLineSpacingOffset;
};

}  // namespace Orvo
