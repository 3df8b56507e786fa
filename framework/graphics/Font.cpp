// Font.cpp - the base behaviour of the text interface.
#include "framework/graphics/Font.h"

namespace Orvo {

// All metrics stay zero until a derived font sets them.
Font::Font() : mAscent(0), mAscentPadding(0), mHeight(0), mLineSpacingOffset(0) {}

Font::Font(const Font& other)
    : mAscent(other.mAscent),
      mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight),
      mLineSpacingOffset(other.mLineSpacingOffset) {}

Font::~Font() = default;

int Font::GetAscent() { return mAscent; }

int Font::GetAscentPadding() { return mAscentPadding; }

// The descent is what remains of the height below the baseline: a height of 20 with an ascent of
// 15 gives 5.
int Font::GetDescent() { return mHeight - mAscent; }

int Font::GetHeight() { return mHeight; }

int Font::GetLineSpacingOffset() { return mLineSpacingOffset; }

int Font::GetLineSpacing() { return mHeight + mLineSpacingOffset; }

// The base font measures every text as 0 wide; CharWidth and CharWidthKern rely on a derived
// StringWidth.
int Font::StringWidth(const std::string&) { return 0; }

int Font::CharWidth(char ch) { return StringWidth(std::string(1, ch)); }

// The base font ignores kerning: the previous character does not change the width.
int Font::CharWidthKern(char ch, char) { return CharWidth(ch); }

// The base font draws nothing.
void Font::DrawString(Graphics*, int, int, const std::string&, const Color&, const Rect&) {}

}  // namespace Orvo
