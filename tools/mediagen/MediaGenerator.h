// MediaGenerator.h - writes every media file of the game below one folder: the level,
// the tile set, the target marker and the font with its glyph sheet.
#pragma once

#include <string>
#include <vector>

namespace MediaGen {

class MediaGenerator {
public:
    // The files written, relative to the media folder, in the order they are made.
    static const std::vector<std::string>& FileNames();

    // Makes the subfolders as needed and writes all files; false with a reason.
    bool WriteAll(const std::string& mediaFolder, std::string& error) const;

private:
    static bool WriteLevel(const std::string& path, std::string& error);
    static bool WriteFont(const std::string& descriptionPath, const std::string& sheetPath, std::string& error);
    static bool WriteBytes(const std::string& path, const std::string& bytes, std::string& error);
};

}  // namespace MediaGen
