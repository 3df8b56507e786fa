// FontSheet.h - writes the small bitmap font of our own: a glyph sheet (PNG) of 3 x 5
// pixel capitals, digits and a little punctuation, and the description file that turns
// it into a font with a drop-shadow layer and one kerning pair.
#pragma once

#include <string>

namespace FontSheet {

// The characters on the sheet, in order; lower-case letters map to these capitals.
extern const char* const SHEET_CHARS;

// The description text; it loads its sheet from imageName, beside the description.
std::string Description(const std::string& imageName);

// Writes folder/name.txt and folder/name.png; false with a reason in error.
bool Write(const std::string& folder, const std::string& name, std::string* error);

}  // namespace FontSheet
