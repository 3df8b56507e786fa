// DialogTemplate.h - the in-memory dialog template (the plain form, not the extended one)
// read into its parts: the dialog's style, place, caption and font, and its controls.
// The reader is bounded: a template that ends early or holds what no dialog can have is
// refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A class or menu named by a number (an atom) or by a name.
struct TemplateName {
    uint16_t atom = 0;  // 0 when named by text, or when absent
    std::string text;   // Latin-1
    bool Absent() const { return atom == 0 && text.empty(); }
};

struct DialogControlTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    uint16_t id = 0;
    TemplateName className;
    std::string text;  // Latin-1; a text given by number reads as empty
    std::vector<uint8_t> creationData;
};

struct DialogTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    TemplateName menu;
    TemplateName className;
    std::string caption;  // Latin-1
    int fontPoints = 0;   // 0 when the template names no font
    std::string fontFace;
    std::vector<DialogControlTemplate> controls;
};

// Templates larger than this are refused (a dialog has no reason to be bigger).
constexpr size_t DIALOG_TEMPLATE_MAX_BYTES = 64 * 1024;

// Reads the template in the first `size` bytes; false with the reason in `error` when it
// ends early or cannot be a dialog.
bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate& out, std::string* error);

// The window class of a control's predefined class atom ("BUTTON" for 0x0080, "EDIT",
// "STATIC", "LISTBOX"); null for an atom that names no class this system has.
const char* ControlClassOfAtom(uint16_t atom);

}  // namespace platform
