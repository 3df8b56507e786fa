// The playback dialogs' own templates read back through the platform's template reader:
// every field where the dialogs need it, a template cut anywhere short of its end is
// refused, and a dialog whose template is corrupt answers -1 without being run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "platform/DialogBox.h"
#include "platform/DialogTemplate.h"

namespace {

using Orvo::JumpToTimeDialogTemplate;
using Orvo::MarkerListDialogTemplate;

// One expected control record; `atom` is the predefined class number and `text` is compared
// against the control's whole title.
struct WantControl {
    uint16_t id, atom;
    uint32_t style, exStyle;
    int x, y, width, height;
    const char* text;
};

// Asserts the count first, so the loop never indexes past the controls read. Each expectation
// carries the control's index, and every control must have empty creation data.
void ExpectControls(const platform::DialogTemplate& form, const std::vector<WantControl>& want) {
    ASSERT_EQ(form.controls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const platform::DialogControlTemplate& got = form.controls[i];
        EXPECT_EQ(got.id, want[i].id) << i;
        EXPECT_EQ(got.className.atom, want[i].atom) << i;
        // The atom must also map to its class name: 0x80 to BUTTON, 0x81 to EDIT, and any other
        // atom used here to LISTBOX.
        EXPECT_STREQ(platform::ControlClassOfAtom(got.className.atom),
                     want[i].atom == 0x80 ? "BUTTON" : want[i].atom == 0x81 ? "EDIT" : "LISTBOX");
        EXPECT_EQ(got.style, want[i].style) << i;
        EXPECT_EQ(got.exStyle, want[i].exStyle) << i;
        EXPECT_EQ(got.x, want[i].x) << i;
        EXPECT_EQ(got.y, want[i].y) << i;
        EXPECT_EQ(got.width, want[i].width) << i;
        EXPECT_EQ(got.height, want[i].height) << i;
        EXPECT_EQ(got.text, want[i].text) << i;
        EXPECT_TRUE(got.creationData.empty()) << i;
    }
}

// Both dialogs share one header: the style, origin 10,10, width 200, no menu or class name, and
// 8-point Tahoma. Only the caption and height differ.
void ExpectHeader(const platform::DialogTemplate& form, const char* caption, int height) {
    EXPECT_EQ(form.style, 0x80C800C0u);
    EXPECT_EQ(form.exStyle, 0u);
    EXPECT_EQ(form.caption, caption);
    EXPECT_EQ(form.x, 10);
    EXPECT_EQ(form.y, 10);
    EXPECT_EQ(form.width, 200);
    EXPECT_EQ(form.height, height);
    EXPECT_TRUE(form.menu.Absent());
    EXPECT_TRUE(form.className.Absent());
    EXPECT_EQ(form.fontPoints, 8);
    EXPECT_EQ(form.fontFace, "Tahoma");
}

TEST(PlaybackDialogTemplateTest, MarkerListReadsBackWhole) {
    const std::vector<uint8_t> bytes = MarkerListDialogTemplate();
    // The bytes run to 1024, but the cut test below finds the template complete in under 200. The
    // reader therefore accepts bytes past the template's end.
    ASSERT_EQ(bytes.size(), 1024u);
    platform::DialogTemplate form;
    std::string error;
    ASSERT_TRUE(platform::ReadDialogTemplate(bytes.data(), bytes.size(), form, &error)) << error;
    ExpectHeader(form, "Marker List", 200);
    ExpectControls(form, {{100, 0x83, 0x50300001, 0x200, 5, 5, 190, 195, ""}});
}

TEST(PlaybackDialogTemplateTest, JumpToTimeReadsBackWhole) {
    const std::vector<uint8_t> bytes = JumpToTimeDialogTemplate();
    platform::DialogTemplate form;
    std::string error;
    ASSERT_TRUE(platform::ReadDialogTemplate(bytes.data(), bytes.size(), form, &error)) << error;
    ExpectHeader(form, "Jump To Time", 50);
    ExpectControls(form, {{100, 0x81, 0x50000000, 0x200, 5, 5, 190, 15, ""},
                          {1, 0x80, 0x50000001, 0, 30, 25, 60, 15, "Ok"},
                          {2, 0x80, 0x50000000, 0, 100, 25, 60, 15, "Cancel"}});
}

// A template is read exactly as far as it goes: cut one byte short of that anywhere, it
// is refused as ending early.
TEST(PlaybackDialogTemplateTest, TemplatesCutShortAreRefused) {
    // Grows the length from 0 until the reader first accepts it, which gives the exact size the
    // template uses. If no length is ever accepted, `used` ends at the full size plus one and the
    // bound below fails.
    for (const std::vector<uint8_t>& bytes : {MarkerListDialogTemplate(), JumpToTimeDialogTemplate()}) {
        platform::DialogTemplate form;
        size_t used = 0;
        while (used <= bytes.size() && !platform::ReadDialogTemplate(bytes.data(), used, form, nullptr)) ++used;
        ASSERT_LT(used, 200u) << "the dialogs' templates are small";
        // Every shorter length, zero included, must fail with the early-end message and no other
        // reason.
        for (size_t cut = 0; cut < used; ++cut) {
            std::string error;
            EXPECT_FALSE(platform::ReadDialogTemplate(bytes.data(), cut, form, &error)) << cut;
            EXPECT_EQ(error, "the template ends early") << cut;
        }
    }
}

TEST(PlaybackDialogTemplateTest, CorruptTemplatesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = JumpToTimeDialogTemplate();
    // The first control record starts at the first four-byte boundary after the font name.
    platform::DialogTemplate form;
    // Read once so that the caption and font name lengths are known, since the header length and
    // the first control's offset depend on them.
    ASSERT_TRUE(platform::ReadDialogTemplate(good.data(), good.size(), form, nullptr));
    // The header is 22 fixed bytes (style, extended style, count, position, size, menu word, class
    // word), then the UTF-16 caption with its zero, the font size word and the face name likewise.
    // For "Jump To Time" and "Tahoma" that is 22 + 26 + 2 + 14 = 64, which is already aligned, so
    // the control starts at 64.
    const size_t header = 22 + 2 * (form.caption.size() + 1) + 2 + 2 * (form.fontFace.size() + 1);
    const size_t control = (header + 3) & ~size_t(3);
    // Each case overwrites bytes at offset `at`. Inside a control record, offset 14 is its height,
    // 18 the class field, 20 the class atom and 22 the title; the last case writes an empty title,
    // then a creation data size of 0x03F0.
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"extended form", 0, {0x01, 0x00, 0xFF, 0xFF}, "extended dialog templates are not read here"},
        {"too many controls", 8, {0xFF, 0xFF}, "too many controls"},
        {"negative dialog width", 14, {0xFF, 0xFF}, "a size is negative"},
        {"negative control height", control + 14, {0xFE, 0xFF}, "a size is negative"},
        {"no control class", control + 18, {0x00, 0x00}, "a control has no class"},
        {"scroll bar class", control + 20, {0x84, 0x00}, "a control's class is not one this system has"},
        {"creation data past the end", control + 22, {0x00, 0x00, 0xF0, 0x03}, "the template ends early"},
    };
    // Each case patches a fresh copy of the good bytes, so only its own change is in play and the
    // length stays that of the full template.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.at, c.bytes.data(), c.bytes.size());
        std::string error;
        EXPECT_FALSE(platform::ReadDialogTemplate(bytes.data(), bytes.size(), form, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // A caption with no end inside the bytes given.
    std::vector<uint8_t> endless(64, 'A');
    // Zeroing the first 22 bytes gives zero styles, no controls, zero sizes, no menu and no class,
    // so the reader goes on to the caption. The 'A' bytes after it never form a zero word.
    std::memset(endless.data(), 0, 22);
    std::string error;
    EXPECT_FALSE(platform::ReadDialogTemplate(endless.data(), endless.size(), form, &error));
    EXPECT_EQ(error, "the template ends early");
}

int gProcCalls = 0;
win32::INT_PTR CountingProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) {
    ++gProcCalls;
    return 0;
}

TEST(PlaybackDialogTemplateTest, CorruptTemplateDialogAnswersMinusOneUnrun) {
    std::vector<uint8_t> bytes = JumpToTimeDialogTemplate();
    // Bytes 8 and 9 hold the control count; 0xFFFF is the count refused above as too many.
    bytes[8] = 0xFF;  // the control count
    bytes[9] = 0xFF;
    gProcCalls = 0;
    // A corrupt template and a null one both give -1, and the procedure is never called.
    EXPECT_EQ(win32::DialogBoxIndirectParamA(nullptr, bytes.data(), nullptr, &CountingProc, 0), -1);
    EXPECT_EQ(win32::DialogBoxIndirectParamA(nullptr, nullptr, nullptr, &CountingProc, 0), -1);
    EXPECT_EQ(gProcCalls, 0);
}

}  // namespace
