// DialogTemplateWriter.h - builds a dialog template in the in-memory layout that
// DialogBoxIndirectParamA reads, in a zero-filled block of a fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {

class DialogTemplateWriter {
public:
    explicit DialogTemplateWriter(size_t bytes) : mBytes(bytes, 0) {}

    // The dialog's header: style, no extended style, the control count, place and size
    // in dialog units, no menu, the standard dialog class, the caption and the font.
    void Dialog(uint32_t style, const std::string& caption, int x, int y, int width, int height, int controls,
                uint16_t fontPoints, const std::string& fontFace);
    // One control record, on the next four-byte boundary, with a class given by atom.
    void Control(uint16_t id, uint16_t classAtom, uint32_t style, uint32_t extendedStyle, int x, int y, int width,
                 int height, const std::string& text);

    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    void Word(uint16_t value);
    void Long(uint32_t value);
    void Rect16(int x, int y, int width, int height);
    void WideText(const std::string& text);

    std::vector<uint8_t> mBytes;
    size_t mPos = 0;
};

}  // namespace Orvo
