// CommonKeys.cpp - the table of key names and the translation between names and
// Windows virtual-key codes. Letters, digits and punctuation keys are handled by rule.
#include <cctype>

#include "framework/core/Common.h"

namespace Orvo {

namespace {

// Names of 11 characters or more cannot be in the table (12 bytes with the terminator).
constexpr size_t MAX_KEY_NAME_LENGTH = 10;
// Single characters '[' to '`' stand for the punctuation keys 219 to 224.
constexpr int PUNCTUATION_KEY_OFFSET = 128;
// Any single character from '0' (48) to 'Z' (90) is its own code, the seven characters between '9'
// and 'A' included.
constexpr int FIRST_CHARACTER_KEY = '0';
constexpr int LAST_CHARACTER_KEY = 'Z';
constexpr int FIRST_PUNCTUATION_CHARACTER = '[';
constexpr int LAST_PUNCTUATION_CHARACTER = '`';
// 48 + 3 + 128 gives 179. NameFromCode turns every code from 179 to 224 into the single character
// 128 lower, so 219 comes back as "[" and 224 as "`".
constexpr int FIRST_SHIFTED_KEY = FIRST_CHARACTER_KEY + 3 + PUNCTUATION_KEY_OFFSET;  // 179
constexpr int LAST_SHIFTED_KEY = LAST_PUNCTUATION_CHARACTER + PUNCTUATION_KEY_OFFSET;  // 224

}  // namespace

// The table is searched front to back. Where several names share a code (KANA, HANGEUL and HANGUL
// at 0x15), a code gives the first name, while every one of those names gives the code.
const KeyNameEntry KeyNameTable::ENTRIES[KeyNameTable::ENTRY_COUNT] = {
    {"UNKNOWN", 0x00},    {"LBUTTON", 0x01},   {"RBUTTON", 0x02},    {"CANCEL", 0x03},
    {"MBUTTON", 0x04},    {"BACK", 0x08},      {"TAB", 0x09},        {"CLEAR", 0x0C},
    {"RETURN", 0x0D},     {"SHIFT", 0x10},     {"CONTROL", 0x11},    {"MENU", 0x12},
    {"PAUSE", 0x13},      {"CAPITAL", 0x14},   {"KANA", 0x15},       {"HANGEUL", 0x15},
    {"HANGUL", 0x15},     {"JUNJA", 0x17},     {"FINAL", 0x18},      {"HANJA", 0x19},
    {"KANJI", 0x19},      {"ESCAPE", 0x1B},    {"CONVERT", 0x1C},    {"NONCONVERT", 0x1D},
    {"ACCEPT", 0x1E},     {"MODECHANGE", 0x1F}, {"SPACE", 0x20},     {"PRIOR", 0x21},
    {"NEXT", 0x22},       {"END", 0x23},       {"HOME", 0x24},       {"LEFT", 0x25},
    {"UP", 0x26},         {"RIGHT", 0x27},     {"DOWN", 0x28},       {"SELECT", 0x29},
    {"PRINT", 0x2A},      {"EXECUTE", 0x2B},   {"SNAPSHOT", 0x2C},   {"INSERT", 0x2D},
    {"DELETE", 0x2E},     {"HELP", 0x2F},      {"LWIN", 0x5B},       {"RWIN", 0x5C},
    {"APPS", 0x5D},       {"NUMPAD0", 0x60},   {"NUMPAD1", 0x61},    {"NUMPAD2", 0x62},
    {"NUMPAD3", 0x63},    {"NUMPAD4", 0x64},   {"NUMPAD5", 0x65},    {"NUMPAD6", 0x66},
    {"NUMPAD7", 0x67},    {"NUMPAD8", 0x68},   {"NUMPAD9", 0x69},    {"MULTIPLY", 0x6A},
    {"ADD", 0x6B},        {"SEPARATOR", 0x6C}, {"SUBTRACT", 0x6D},   {"DECIMAL", 0x6E},
    {"DIVIDE", 0x6F},     {"F1", 0x70},        {"F2", 0x71},         {"F3", 0x72},
    {"F4", 0x73},         {"F5", 0x74},        {"F6", 0x75},         {"F7", 0x76},
    {"F8", 0x77},         {"F9", 0x78},        {"F10", 0x79},        {"F11", 0x7A},
    {"F12", 0x7B},        {"F13", 0x7C},       {"F14", 0x7D},        {"F15", 0x7E},
    {"F16", 0x7F},        {"F17", 0x80},       {"F18", 0x81},        {"F19", 0x82},
    {"F20", 0x83},        {"F21", 0x84},       {"F22", 0x85},        {"F23", 0x86},
    {"F24", 0x87},        {"NUMLOCK", 0x90},   {"SCROLL", 0x91},
};

int KeyNameTable::CodeFromName(const std::string& name) {
    // Overlong names are refused before the upper-case copy is made. The longest table names,
    // NONCONVERT and MODECHANGE, are exactly 10 characters.
    if (name.size() > MAX_KEY_NAME_LENGTH) return 0;
    std::string upper = name;
    // The byte goes through unsigned char because toupper is undefined for negative values, which
    // bytes above 0x7F would give.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));

    // The single-character rule is tried before the table: "a" gives 65 and "[" gives 219. An
    // empty name falls through to the table, matches no entry and gives 0.
    if (upper.size() == 1) {
        int character = static_cast<unsigned char>(upper[0]);
        if (character >= FIRST_CHARACTER_KEY && character <= LAST_CHARACTER_KEY) return character;
        if (character >= FIRST_PUNCTUATION_CHARACTER && character <= LAST_PUNCTUATION_CHARACTER) {
            return character + PUNCTUATION_KEY_OFFSET;
        }
    }
    // This compares the std::string with each C-string name, so the comparison stops at the name's
    // terminator inside the 12-byte array.
    for (const KeyNameEntry& entry : ENTRIES) {
        if (upper == entry.mName) return entry.mCode;
    }
    return 0;
}

std::string KeyNameTable::NameFromCode(int code) {
    // The rule for one character comes first, so 65 gives "A" without searching the table.
    if (code >= FIRST_CHARACTER_KEY && code <= LAST_CHARACTER_KEY) return std::string(1, char(code));
    if (code >= FIRST_SHIFTED_KEY && code <= LAST_SHIFTED_KEY) {
        return std::string(1, char(code - PUNCTUATION_KEY_OFFSET));
    }
    // The first entry with the code wins, so 0x15 gives "KANA" and 0x19 gives "HANJA".
    for (const KeyNameEntry& entry : ENTRIES) {
        if (entry.mCode == code) return entry.mName;
    }
    // A code with no entry gives the name of entry 0, the same "UNKNOWN" that code 0 itself gives.
    return ENTRIES[0].mName;
}

}  // namespace Orvo
