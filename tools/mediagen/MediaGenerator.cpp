// MediaGenerator.cpp - runs each painter and writer and puts its output where the game
// looks for it.
#include "tools/mediagen/MediaGenerator.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/mediagen/FmpWriter.h"
#include "tools/mediagen/KilotonFont.h"
#include "tools/mediagen/TargetPainter.h"
#include "tools/mediagen/TestLevel.h"
#include "tools/mediagen/TilesetPainter.h"

namespace MediaGen {

namespace {

// These paths are relative to the media folder; FileNames lists them in the order WriteAll writes
// them.
const char* const LEVEL_FILE = "levels/TestLevel1.FMP";
const char* const TILESET_FILE = "images/TestTileset.png";
const char* const TARGET_FILE = "images/Target.png";
const char* const FONT_FILE = "fonts/Kiloton9.txt";
const char* const FONT_SHEET_FILE = "fonts/Kiloton9.png";
// The description names its sheet without a folder because both files are written into fonts/.
const char* const FONT_SHEET_NAME = "Kiloton9.png";  // as the description names it, beside itself

// The error_code overload reports failure instead of throwing, and a folder that already exists is
// not an error.
bool MakeFolders(const std::string& mediaFolder, std::string& error) {
    for (const char* folder : {"levels", "images", "fonts"}) {
        std::error_code failure;
        std::filesystem::create_directories(std::filesystem::path(mediaFolder) / folder, failure);
        if (failure) {
            error = "cannot make " + mediaFolder + "/" + folder + ": " + failure.message();
            return false;
        }
    }
    return true;
}

// Turns a failed PNG write into an error message that names the path.
bool WritePng(const PixelCanvas& canvas, const std::string& path, std::string& error) {
    if (canvas.WritePng(path)) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace

// Built on the first call and shared by every later call.
const std::vector<std::string>& MediaGenerator::FileNames() {
    static const std::vector<std::string> names = {LEVEL_FILE, TILESET_FILE, TARGET_FILE, FONT_FILE, FONT_SHEET_FILE};
    return names;
}

// The && chain stops at the first failure, so error holds its reason; files written before that
// failure stay on disk.
bool MediaGenerator::WriteAll(const std::string& mediaFolder, std::string& error) const {
    const std::string base = mediaFolder + "/";
    return MakeFolders(mediaFolder, error) && WriteLevel(base + LEVEL_FILE, error) &&
           WritePng(TilesetPainter().Paint(), base + TILESET_FILE, error) &&
           WritePng(TargetPainter().Paint(), base + TARGET_FILE, error) &&
           WriteFont(base + FONT_FILE, base + FONT_SHEET_FILE, error);
}

// The map is built and then checked by FmpWriter before anything is written, so a bad level leaves
// no file.
bool MediaGenerator::WriteLevel(const std::string& path, std::string& error) {
    FmpMap map;
    std::string bytes;
    return TestLevel::Build(map, error) && FmpWriter().Build(map, bytes, error) && WriteBytes(path, bytes, error);
}

// Load must succeed before Sheet or Description runs, because both read the parsed glyphs; the
// sheet is written before the description.
bool MediaGenerator::WriteFont(const std::string& descriptionPath, const std::string& sheetPath, std::string& error) {
    KilotonFont font;
    return font.Load(error) && WritePng(font.Sheet(), sheetPath, error) &&
           WriteBytes(descriptionPath, font.Description(FONT_SHEET_NAME), error);
}

// Binary mode writes the bytes unchanged; fclose is checked as well because a buffered write can
// fail only when the file is closed.
bool MediaGenerator::WriteBytes(const std::string& path, const std::string& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace MediaGen
