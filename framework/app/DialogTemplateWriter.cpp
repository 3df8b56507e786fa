// DialogTemplateWriter.cpp - little-endian words, wide texts with a terminating zero, and
// each control record on a four-byte boundary; writes past the block's end are dropped.
#include "framework/app/DialogTemplateWriter.h"

namespace Orvo {

void DialogTemplateWriter::Dialog(uint32_t style, const std::string& caption, int x, int y, int width, int height,
                                  int controls, uint16_t fontPoints, const std::string& fontFace) {
    Long(style);
    Long(0);
    Word(uint16_t(controls));
    Rect16(x, y, width, height);
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    WideText(caption);
    Word(fontPoints);
    WideText(fontFace);
}

void DialogTemplateWriter::Control(uint16_t id, uint16_t classAtom, uint32_t style, uint32_t extendedStyle, int x,
                                   int y, int width, int height, const std::string& text) {
    mPos = (mPos + 3) & ~size_t(3);
    Long(style);
    Long(extendedStyle);
    Rect16(x, y, width, height);
    Word(id);
    Word(0xFFFF);
    Word(classAtom);
    WideText(text);
    Word(0);  // no creation data
}

void DialogTemplateWriter::Word(uint16_t value) {
    if (mPos + 2 > mBytes.size()) return;
    mBytes[mPos] = uint8_t(value);
    mBytes[mPos + 1] = uint8_t(value >> 8);
    mPos += 2;
}

void DialogTemplateWriter::Long(uint32_t value) {
    Word(uint16_t(value));
    Word(uint16_t(value >> 16));
}

void DialogTemplateWriter::Rect16(int x, int y, int width, int height) {
    Word(uint16_t(x));
    Word(uint16_t(y));
    Word(uint16_t(width));
    Word(uint16_t(height));
}

// Texts of the templates are plain ASCII: each byte widens to its character.
void DialogTemplateWriter::WideText(const std::string& text) {
    for (char ch : text) Word(uint8_t(ch));
    Word(0);
}

}  // namespace Orvo
