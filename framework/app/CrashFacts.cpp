// CrashFacts.cpp - the crash record's wire form: written whole for tests, read back with
// every length checked against what is left.
#include "framework/app/CrashFacts.h"

#include <cstring>

#include "framework/app/CrashWire.h"

namespace Orvo {
namespace {

// Stores the reason only when the caller gave somewhere to put it, and returns false so each check
// in Decode can end with a single return.
bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace

std::string CrashFacts::Encode() const {
    // The header goes out as its raw in-memory bytes, and Decode copies them back with memcpy, so
    // both ends must share the header's layout.
    std::string out(reinterpret_cast<const char*>(&mHeader), sizeof(mHeader));
    for (const std::string* text : {&mProductName, &mProductVersion, &mReportHost, &mDemoFileName}) PutWireBytes(out, *text);
    for (const auto& marker : mMarkers) {
        PutWireBytes(out, marker.first);
        // The signed marker number travels as its 32-bit pattern, and Decode casts it back, so -1
        // goes out as 0xFFFFFFFF and returns as -1.
        PutWireU32(out, uint32_t(marker.second));
    }
    PutWireBytes(out, mDemoBytes);
    PutWireBytes(out, mAppNotes);
    return out;
}

bool CrashFacts::Decode(const std::string& bytes, std::string* error) {
    // Both size bounds are checked before the memcpy, so it never reads past the input.
    if (bytes.size() < sizeof(CrashFactsHeader)) return Fail(error, "the crash record is cut short");
    if (bytes.size() > CRASH_FACTS_MAX_BYTES) return Fail(error, "the crash record is too long");
    std::memcpy(&mHeader, bytes.data(), sizeof(mHeader));
    if (mHeader.mMagic != CRASH_FACTS_MAGIC || mHeader.mSize != sizeof(CrashFactsHeader)) {
        return Fail(error, "the crash record is not one of this build");
    }
    // Keeps the frame count within the mFrames and mFrameStacks arrays, so later code can index
    // them by it.
    if (mHeader.mFrameCount > uint32_t(CRASH_MAX_FRAMES)) return Fail(error, "the crash record has too many frames");
    CrashWireReader reader(bytes, sizeof(CrashFactsHeader));
    for (std::string* text : {&mProductName, &mProductVersion, &mReportHost, &mDemoFileName}) {
        if (!reader.Bytes(text)) return Fail(error, "the crash record is cut short");
    }
    // Clears old markers first, so an object that is decoded again does not keep the previous
    // ones; a marker count larger than the bytes hold fails as cut short.
    mMarkers.clear();
    for (uint32_t i = 0; i < mHeader.mMarkerCount; ++i) {
        std::string name;
        uint32_t number = 0;
        if (!reader.Bytes(&name) || !reader.U32(&number)) return Fail(error, "the crash record is cut short");
        mMarkers.emplace_back(std::move(name), int32_t(number));
    }
    if (!reader.Bytes(&mDemoBytes) || !reader.Bytes(&mAppNotes)) return Fail(error, "the crash record is cut short");
    // Trailing bytes make the record invalid, even when every field before them was read.
    if (!reader.AtEnd()) return Fail(error, "the crash record has bytes past its end");
    return true;
}

}  // namespace Orvo
