// ModVal.h - tweakable constants: M(value) reads a constant that a developer can change in
// the source of a running program and re-read with ReparseModValues, without rebuilding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Orvo {

// Where a reparse stores the new literal of one use site.
struct ModValueRecord {
    bool mSet = false;
    int mInt = 0;
    double mDouble = 0.0;
    std::string mString;
};

// A use-site block: the registration flag (non-zero until registered), the address of its
// record (a full pointer on this system, aligned so that leak checkers see it), the marker
// and the key text: the source path, the site's counter, ",", its line and a zero byte.
constexpr size_t MODVAL_FLAG_OFFSET = 0;
constexpr size_t MODVAL_RECORD_OFFSET = sizeof(void*);
constexpr size_t MODVAL_MARKER_OFFSET = MODVAL_RECORD_OFFSET + sizeof(void*);
constexpr size_t MODVAL_MARKER_SIZE = 10;
constexpr size_t MODVAL_KEY_OFFSET = MODVAL_MARKER_OFFSET + MODVAL_MARKER_SIZE;

template <size_t KeySize>
struct alignas(void*) ModValueSiteBlock {
    uint8_t mFlag;
    uint8_t mPadding[sizeof(void*) - 1];
    uint8_t mRecord[sizeof(void*)];
    char mMarker[MODVAL_MARKER_SIZE];
    char mKey[KeySize];
};
static_assert(offsetof(ModValueSiteBlock<1>, mRecord) == MODVAL_RECORD_OFFSET);
static_assert(offsetof(ModValueSiteBlock<1>, mMarker) == MODVAL_MARKER_OFFSET);
static_assert(offsetof(ModValueSiteBlock<1>, mKey) == MODVAL_KEY_OFFSET);

// One use site of a source file as the section walk found it.
struct ModPointer {
    uint8_t* mSite = nullptr;
    int mLine = 0;
};

// The use sites of one source file, by counter.
struct FileMod {
    bool mUsed = false;  // some site of the file has been read by the program
    std::map<int, ModPointer> mPointers;
};

// Source path -> its sites; built on first use.
std::map<std::string, FileMod>& GetModValueRegistry();
// Names a literal may use instead of an integer.
extern std::map<std::string, int> gModValueConstants;
// The newest source time seen, seconds since 1970; 0 until the first reparse.
extern int64_t gModValueNewestTime;
// The first site ever registered.
extern uint8_t* gFirstModValueSite;

int GetModValueInt(uint8_t* site, int defaultValue);
double GetModValueDouble(uint8_t* site, double defaultValue);
const char* GetModValueString(uint8_t* site, const char* defaultValue);
inline int GetModValue(uint8_t* site, int defaultValue) { return GetModValueInt(site, defaultValue); }
inline double GetModValue(uint8_t* site, double defaultValue) { return GetModValueDouble(site, defaultValue); }
inline float GetModValue(uint8_t* site, float defaultValue) { return float(GetModValueDouble(site, defaultValue)); }
inline const char* GetModValue(uint8_t* site, const char* defaultValue) {
    return GetModValueString(site, defaultValue);
}

void DefineModValueConstant(const std::string& name, int value);
// Re-reads the sources of the sites the program has read; true when some source file is
// newer than the newest one seen before. Errors and the no-change warning show boxes.
bool ReparseModValues();

ModValueRecord* RegisterModValueSite(uint8_t* site);
ModValueRecord* AttachModValueRecord(uint8_t* site);
// Splits "path<counter>,<line>": the key keeps the path; either out pointer may be null.
bool ParseModSiteKey(std::string& key, int* counter, int* line);
// Registers the sites in the program's use-site section.
void ScanImageForModValues();
bool RegisterModValueMarkers(uint8_t* start, size_t size);
uint8_t* FindModValueMarker(const char* marker, uint8_t* start, size_t size, uint8_t* searchStart);
// The literal parsers, on the text right after the "(".
bool ParseModInt(const char* text, int* value);
bool ParseModDouble(const char* text, double* value);
bool ParseModString(const char* text, std::string* value);

}  // namespace Orvo
