// DialogTemplate.cpp - reads an in-memory dialog template through a bounded reader:
// little-endian fields, wide texts ended by a zero, names given by number or by text, and
// each control record starting on a four-byte boundary.
#include "platform/DialogTemplate.h"

#include <algorithm>

namespace platform {
namespace {

// Parses a classic, non-extended dialog template into a DialogTemplate. ReadDialogTemplate clips
// the size, ReadHeader reads the dialog's fields and the control count, and ReadControl then fills
// one record per control. TemplateReader tracks the position, refuses any read past the end and
// keeps only the first failure as the error text. Every step returns false on failure and its
// caller stops at once.
constexpr uint32_t DS_SETFONT = 0x40;
constexpr uint16_t EXTENDED_SIGNATURE = 0xFFFF;
constexpr size_t MAX_CONTROLS = 1024;

class TemplateReader {
public:
    TemplateReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool Word(uint16_t& out) {
        // mPos never passes mSize, so this subtraction cannot wrap.
        if (mSize - mPos < 2) return Fail("the template ends early");
        out = uint16_t(mData[mPos] | mData[mPos + 1] << 8);
        mPos += 2;
        return true;
    }
    bool Long(uint32_t& out) {
        uint16_t low = 0, high = 0;
        if (!Word(low) || !Word(high)) return false;
        // The low word comes first: bytes 01 00 02 00 give 0x00020001.
        out = uint32_t(low) | uint32_t(high) << 16;
        return true;
    }
    bool Short(int& out) {
        uint16_t value = 0;
        if (!Word(value)) return false;
        // The value is sign-extended, so 0xFFFE becomes -2 and positions may be negative.
        out = int16_t(value);
        return true;
    }
    // A wide text up to its zero; characters past Latin-1 become '?'.
    bool WideText(std::string& out) {
        out.clear();
        for (uint16_t ch = 0;;) {
            if (!Word(ch)) return false;
            if (ch == 0) return true;
            // Each character stays a single byte, so 0x00E9 becomes the byte 0xE9, not UTF-8.
            out += ch <= 0xFF ? char(ch) : '?';
        }
    }
    // 0x0000: absent; 0xFFFF then a number; otherwise a wide text.
    bool Name(TemplateName& out) {
        uint16_t first = 0;
        if (!Word(first)) return false;
        if (first == 0) return true;
        if (first == 0xFFFF) return Word(out.atom);
        // Steps back so the first word is read again as the text's first character.
        mPos -= 2;
        return WideText(out.text);
    }
    bool AlignToLong() {
        // Alignment is measured from the start of the data, not from the memory address: position
        // 6 becomes 8, and 8 stays 8.
        const size_t aligned = (mPos + 3) & ~size_t(3);
        if (aligned > mSize) return Fail("the template ends early");
        mPos = aligned;
        return true;
    }
    bool Bytes(std::vector<uint8_t>& out, size_t count) {
        if (mSize - mPos < count) return Fail("the template ends early");
        out.assign(mData + mPos, mData + mPos + count);
        mPos += count;
        return true;
    }
    bool Fail(const char* why) {
        if (mError.empty()) mError = why;
        return false;
    }
    const std::string& Error() const { return mError; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    std::string mError;
};

bool ReadPlace(TemplateReader& reader, int& x, int& y, int& width, int& height) {
    if (!reader.Short(x) || !reader.Short(y) || !reader.Short(width) || !reader.Short(height)) return false;
    if (width < 0 || height < 0) return reader.Fail("a size is negative");
    return true;
}

bool ReadControl(TemplateReader& reader, DialogControlTemplate& control) {
    if (!reader.AlignToLong() || !reader.Long(control.style) || !reader.Long(control.exStyle)) return false;
    if (!ReadPlace(reader, control.x, control.y, control.width, control.height)) return false;
    if (!reader.Word(control.id) || !reader.Name(control.className)) return false;
    if (control.className.Absent()) return reader.Fail("a control has no class");
    // A class name given as text is accepted as it is; only numbered classes are checked.
    if (control.className.atom != 0 && !ControlClassOfAtom(control.className.atom)) {
        return reader.Fail("a control's class is not one this system has");
    }
    TemplateName text;
    if (!reader.Name(text)) return false;
    // A title given by number leaves the text empty.
    control.text = text.text;
    uint16_t extra = 0;
    // The word before the creation data counts its bytes; a count of zero leaves the vector empty.
    return reader.Word(extra) && reader.Bytes(control.creationData, extra);
}

bool ReadHeader(TemplateReader& reader, DialogTemplate& out, uint16_t& count) {
    if (!reader.Long(out.style)) return false;
    // An extended template begins with the word 1 and then 0xFFFF. Read as one little-endian long,
    // that puts 1 in the low half and 0xFFFF in the high half.
    if ((out.style & 0xFFFF) == 1 && (out.style >> 16) == EXTENDED_SIGNATURE) {
        return reader.Fail("extended dialog templates are not read here");
    }
    if (!reader.Long(out.exStyle) || !reader.Word(count)) return false;
    if (count > MAX_CONTROLS) return reader.Fail("too many controls");
    if (!ReadPlace(reader, out.x, out.y, out.width, out.height)) return false;
    if (!reader.Name(out.menu) || !reader.Name(out.className)) return false;
    TemplateName caption;
    if (!reader.Name(caption)) return false;
    out.caption = caption.text;
    // The point size and face name are present only when DS_SETFONT is set.
    if (!(out.style & DS_SETFONT)) return true;
    uint16_t points = 0;
    if (!reader.Word(points) || !reader.WideText(out.fontFace)) return false;
    out.fontPoints = points;
    return true;
}

}  // namespace

bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate& out, std::string* error) {
    out = DialogTemplate{};
    // A null pointer reads as zero bytes, so the first read fails with the "ends early" error.
    TemplateReader reader(static_cast<const uint8_t*>(data), data ? std::min(size, DIALOG_TEMPLATE_MAX_BYTES) : 0);
    uint16_t count = 0;
    bool ok = ReadHeader(reader, out, count);
    for (uint16_t i = 0; ok && i < count; ++i) {
        out.controls.emplace_back();
        ok = ReadControl(reader, out.controls.back());
    }
    // On failure, out keeps what was read so far, including a half-filled last control.
    if (!ok && error) *error = reader.Error();
    return ok;
}

const char* ControlClassOfAtom(uint16_t atom) {
    switch (atom) {
    case 0x0080: return "BUTTON";
    case 0x0081: return "EDIT";
    case 0x0082: return "STATIC";
    case 0x0083: return "LISTBOX";
    default: return nullptr;
    }
}

}  // namespace platform
