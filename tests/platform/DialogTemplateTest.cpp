// The dialog template reader at its bounds: templates that end exactly after a field or
// one byte before it, signed places and empty sizes, names given by number or by text,
// the largest control count and byte count and one more, and the font's point size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DialogTemplate.h"

namespace {

constexpr uint32_t DS_SETFONT = 0x40;
constexpr uint32_t POPUP = 0x80000000u;
constexpr uint16_t BUTTON_ATOM = 0x0080;
constexpr uint16_t EDIT_ATOM = 0x0081;
constexpr uint16_t ORDINAL = 0xFFFF;  // a name given by number follows

// Template bytes written field by field, little-endian.
class Bytes {
public:
    Bytes& Word(int value) {
        mBytes.push_back(uint8_t(value));
        mBytes.push_back(uint8_t(value >> 8));
        return *this;
    }
    Bytes& Long(uint32_t value) { return Word(int(value & 0xFFFF)).Word(int(value >> 16)); }
    // A wide text and its zero.
    Bytes& Text(const std::string& text) {
        for (char c : text) Word(uint8_t(c));
        return Word(0);
    }
    Bytes& Place(int x, int y, int width, int height) { return Word(x).Word(y).Word(width).Word(height); }
    Bytes& Align() {
        while (mBytes.size() % 4) mBytes.push_back(0);
        return *this;
    }
    Bytes& Raw(size_t count, uint8_t value) {
        mBytes.insert(mBytes.end(), count, value);
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

// A header with no menu and no class, caption "D", and with the font when the style asks.
Bytes Header(uint16_t count, uint32_t style = POPUP) {
    Bytes bytes;
    bytes.Long(style).Long(0).Word(count).Place(1, 2, 100, 50).Word(0).Word(0).Text("D");
    if (style & DS_SETFONT) bytes.Word(8).Text("Tahoma");
    return bytes;
}

// One button control by atom, no title, with `extra` bytes of creation data.
Bytes& Button(Bytes& bytes, uint16_t id, size_t extra = 0) {
    bytes.Align().Long(0x50000000).Long(0).Place(3, 4, 30, 10).Word(id).Word(ORDINAL).Word(BUTTON_ATOM).Word(0);
    return bytes.Word(int(extra)).Raw(extra, 0xCD);
}

// A header and `count` button controls, the last with `lastExtra` bytes of creation data.
Bytes Buttons(uint16_t count, size_t lastExtra = 0) {
    Bytes bytes = Header(count);
    for (uint16_t id = 0; id < count; ++id) Button(bytes, id, id + 1 == count ? lastExtra : 0);
    return bytes;
}

// Reads the first `size` bytes from a heap block of exactly that size, so that a read
// past them is an address fault the sanitizer build reports.
bool Read(const std::vector<uint8_t>& bytes, size_t size, platform::DialogTemplate& out, std::string& error) {
    const std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
    error.clear();
    return platform::ReadDialogTemplate(exact.data(), exact.size(), out, &error);
}

TEST(DialogTemplateTest, EndsExactlyAfterItsLastFieldButNotOneByteBefore) {
    Bytes titled = Header(1);
    titled.Align().Long(0).Long(0).Place(0, 0, 5, 5).Word(9).Word(ORDINAL).Word(EDIT_ATOM).Text("Hi").Word(0);
    Bytes ordinalTitle = Header(1);
    ordinalTitle.Align().Long(0).Long(0).Place(0, 0, 5, 5).Word(9).Word(ORDINAL).Word(EDIT_ATOM);
    ordinalTitle.Word(ORDINAL).Word(7).Word(0);
    struct Case {
        const char* what;
        Bytes bytes;
        size_t controls;
    } cases[] = {
        {"the caption", Header(0), 0},
        {"the font's face", Header(0, POPUP | DS_SETFONT), 0},
        {"a control's creation data count", Buttons(1), 1},
        {"a control's title text and data count", titled, 1},
        {"a control's title by number and data count", ordinalTitle, 1},
        {"a control's creation data", Buttons(1, 3), 1},
        {"the second control", Buttons(2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t>& bytes = c.bytes.Data();
        platform::DialogTemplate form;
        std::string error;
        EXPECT_TRUE(Read(bytes, bytes.size(), form, error)) << error;
        EXPECT_EQ(form.controls.size(), c.controls);
        EXPECT_FALSE(Read(bytes, bytes.size() - 1, form, error));
        EXPECT_EQ(error, "the template ends early");
    }
    // A header of 26 bytes whose control would start at 28: the bytes end before that
    // boundary, at it and just past it, and the reader never steps beyond them.
    for (size_t padding = 0; padding < 4; ++padding) {
        Bytes bytes = Header(1);
        bytes.Raw(padding, 0);
        ASSERT_EQ(bytes.Data().size(), 26 + padding);
        platform::DialogTemplate form;
        std::string error;
        EXPECT_FALSE(Read(bytes.Data(), bytes.Data().size(), form, error)) << padding;
        EXPECT_EQ(error, "the template ends early") << padding;
    }
}

TEST(DialogTemplateTest, PlacesAreSignedAndSizesMayBeZeroButNotNegative) {
    struct Case {
        int x, y, width, height;
        const char* error;  // empty when the template is read
    } cases[] = {
        {-5, -1, 0, 0, ""},
        {-32768, 32767, 32767, 1, ""},
        {0x7FFF, -0x7FFF, 0, 32767, ""},
        {0, 0, -1, 0, "a size is negative"},
        {0, 0, 0, -1, "a size is negative"},
        {0, 0, -32768, 5, "a size is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        // The place on the dialog itself, then on its one control.
        for (bool onControl : {false, true}) {
            Bytes bytes;
            if (onControl) {
                bytes = Header(1);
                bytes.Align().Long(0).Long(0).Place(c.x, c.y, c.width, c.height).Word(1);
                bytes.Word(ORDINAL).Word(BUTTON_ATOM).Word(0).Word(0);
            } else {
                bytes.Long(POPUP).Long(0).Word(0).Place(c.x, c.y, c.width, c.height).Word(0).Word(0).Text("D");
            }
            platform::DialogTemplate form;
            std::string error;
            const bool read = Read(bytes.Data(), bytes.Data().size(), form, error);
            EXPECT_EQ(read, c.error[0] == '\0') << onControl;
            EXPECT_EQ(error, c.error) << onControl;
            if (!read) continue;
            const int x = onControl ? form.controls[0].x : form.x;
            const int y = onControl ? form.controls[0].y : form.y;
            const int width = onControl ? form.controls[0].width : form.width;
            const int height = onControl ? form.controls[0].height : form.height;
            EXPECT_EQ(x, c.x) << onControl;
            EXPECT_EQ(y, c.y) << onControl;
            EXPECT_EQ(width, c.width) << onControl;
            EXPECT_EQ(height, c.height) << onControl;
        }
    }
}

// 0x0000 is no name, 0xFFFF a number that follows, anything else the first character of
// a text: the reader peeks at that word and must read it again as the text's start.
TEST(DialogTemplateTest, NamesAreGivenByNumberOrByText) {
    struct Case {
        const char* what;
        std::vector<std::string> menuClassCaption;  // "#n" is the number n, "" no name
        std::string controlClass, controlTitle;
        platform::TemplateName wantMenu, wantClass;
        std::string wantCaption;
        uint16_t wantControlAtom;
        std::string wantControlClass, wantControlTitle;
    } cases[] = {
        {"all by text", {"Menu", "MyClass", "Caption"}, "button", "Press", {0, "Menu"}, {0, "MyClass"}, "Caption", 0,
         "button", "Press"},
        {"all by number", {"#16", "#32770", "#5"}, "#128", "#7", {16, ""}, {32770, ""}, "", BUTTON_ATOM, "", ""},
        {"no menu, no class", {"", "", "X"}, "#129", "", {0, ""}, {0, ""}, "X", EDIT_ATOM, "", ""},
        {"one-character texts", {"M", "C", "T"}, "E", "t", {0, "M"}, {0, "C"}, "T", 0, "E", "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        auto name = [&bytes](const std::string& text) {
            if (text.empty()) {
                bytes.Word(0);
            } else if (text[0] == '#') {
                bytes.Word(ORDINAL).Word(std::stoi(text.substr(1)));
            } else {
                bytes.Text(text);
            }
        };
        bytes.Long(POPUP).Long(0).Word(1).Place(0, 0, 10, 10);
        for (const std::string& text : c.menuClassCaption) name(text);
        bytes.Align().Long(0).Long(0).Place(0, 0, 5, 5).Word(3);
        name(c.controlClass);
        name(c.controlTitle);
        bytes.Word(2).Raw(2, 0xAB);  // creation data after the names: it must land right
        platform::DialogTemplate form;
        std::string error;
        ASSERT_TRUE(Read(bytes.Data(), bytes.Data().size(), form, error)) << error;
        EXPECT_EQ(form.menu.atom, c.wantMenu.atom);
        EXPECT_EQ(form.menu.text, c.wantMenu.text);
        EXPECT_EQ(form.className.atom, c.wantClass.atom);
        EXPECT_EQ(form.className.text, c.wantClass.text);
        EXPECT_EQ(form.caption, c.wantCaption);
        ASSERT_EQ(form.controls.size(), 1u);
        EXPECT_EQ(form.controls[0].id, 3);
        EXPECT_EQ(form.controls[0].className.atom, c.wantControlAtom);
        EXPECT_EQ(form.controls[0].className.text, c.wantControlClass);
        EXPECT_EQ(form.controls[0].text, c.wantControlTitle);
        EXPECT_EQ(form.controls[0].creationData, std::vector<uint8_t>(2, 0xAB));
    }
}

// 1024 controls are the most a template may hold; the reader takes at most
// DIALOG_TEMPLATE_MAX_BYTES of it, however many bytes the caller says there are.
TEST(DialogTemplateTest, ControlsAndBytesAreBoundedOnBothSides) {
    for (uint16_t count : {uint16_t(1024), uint16_t(1025)}) {
        const Bytes bytes = Buttons(count);
        platform::DialogTemplate form;
        std::string error;
        const bool read = Read(bytes.Data(), bytes.Data().size(), form, error);
        EXPECT_EQ(read, count == 1024) << count;
        EXPECT_EQ(error, count == 1024 ? "" : "too many controls") << count;
        EXPECT_EQ(form.controls.size(), count == 1024 ? 1024u : 0u) << count;
    }
    const size_t limit = platform::DIALOG_TEMPLATE_MAX_BYTES;
    ASSERT_EQ(limit, 65536u);
    for (size_t end : {limit, limit + 1}) {
        // One control whose creation data runs to the end wanted.
        const size_t before = Buttons(1).Data().size();
        Bytes bytes = Buttons(1, end - before);
        ASSERT_EQ(bytes.Data().size(), end);
        bytes.Raw(16, 0);  // the caller says more bytes follow
        platform::DialogTemplate form;
        std::string error;
        const bool read = Read(bytes.Data(), bytes.Data().size(), form, error);
        EXPECT_EQ(read, end == limit) << end;
        EXPECT_EQ(error, end == limit ? "" : "the template ends early") << end;
        if (read) {
            EXPECT_EQ(form.controls[0].creationData.size(), end - before);
        }
    }
}

// The point size is an unsigned word: every value from 0 up reaches the template as it is.
TEST(DialogTemplateTest, FontPointSizeIsReadAsAnUnsignedWord) {
    for (int points : {0, 1, 8, 0x7FFF, 0x8000, 0xFFFF}) {
        Bytes bytes;
        bytes.Long(POPUP | DS_SETFONT).Long(0).Word(0).Place(0, 0, 10, 10).Word(0).Word(0).Text("");
        bytes.Word(points).Text("Face");
        platform::DialogTemplate form;
        std::string error;
        ASSERT_TRUE(Read(bytes.Data(), bytes.Data().size(), form, error)) << error;
        EXPECT_EQ(form.fontPoints, points);
        EXPECT_EQ(form.fontFace, "Face");
    }
    // Without DS_SETFONT the same words are not a font: the template ends at the caption.
    Bytes bytes;
    bytes.Long(POPUP).Long(0).Word(0).Place(0, 0, 10, 10).Word(0).Word(0).Text("").Word(8).Text("Face");
    platform::DialogTemplate form;
    std::string error;
    ASSERT_TRUE(Read(bytes.Data(), bytes.Data().size(), form, error)) << error;
    EXPECT_EQ(form.fontPoints, 0);
    EXPECT_EQ(form.fontFace, "");
}

}  // namespace
