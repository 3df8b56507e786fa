// CrashFacts.cpp - the crash record's wire form: written whole for tests, read back with
// every length checked against what is left.
#include "framework/app/CrashFacts.h"

#include <cstring>

namespace Orvo {
namespace {

void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

void PutBlob(std::string& out, const std::string& bytes) {
    PutU32(out, uint32_t(bytes.size()));
    out += bytes;
}

class RecordReader {
public:
    explicit RecordReader(const std::string& bytes) : mBytes(bytes) {}
    bool U32(uint32_t* value) {
        if (mBytes.size() - mPos < 4) return false;
        *value = 0;
        for (int i = 0; i < 4; ++i) *value |= uint32_t(uint8_t(mBytes[mPos + size_t(i)])) << (8 * i);
        mPos += 4;
        return true;
    }
    bool Blob(std::string* out) {
        uint32_t length = 0;
        if (!U32(&length) || length > mBytes.size() - mPos) return false;
        out->assign(mBytes, mPos, length);
        mPos += length;
        return true;
    }
    bool AtEnd() const { return mPos == mBytes.size(); }

private:
    const std::string& mBytes;
    size_t mPos = sizeof(CrashFactsHeader);
};

bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace

std::string CrashFacts::Encode() const {
    std::string out(reinterpret_cast<const char*>(&mHeader), sizeof(mHeader));
    for (const std::string* text : {&mProductName, &mProductVersion, &mReportHost, &mDemoFileName}) PutBlob(out, *text);
    for (const auto& marker : mMarkers) {
        PutBlob(out, marker.first);
        PutU32(out, uint32_t(marker.second));
    }
    PutBlob(out, mDemoBytes);
    PutBlob(out, mAppNotes);
    return out;
}

bool CrashFacts::Decode(const std::string& bytes, std::string* error) {
    if (bytes.size() < sizeof(CrashFactsHeader)) return Fail(error, "the crash record is cut short");
    if (bytes.size() > CRASH_FACTS_MAX_BYTES) return Fail(error, "the crash record is too long");
    std::memcpy(&mHeader, bytes.data(), sizeof(mHeader));
    if (mHeader.mMagic != CRASH_FACTS_MAGIC || mHeader.mSize != sizeof(CrashFactsHeader)) {
        return Fail(error, "the crash record is not one of this build");
    }
    if (mHeader.mFrameCount > uint32_t(CRASH_MAX_FRAMES)) return Fail(error, "the crash record has too many frames");
    RecordReader reader(bytes);
    for (std::string* text : {&mProductName, &mProductVersion, &mReportHost, &mDemoFileName}) {
        if (!reader.Blob(text)) return Fail(error, "the crash record is cut short");
    }
    mMarkers.clear();
    for (uint32_t i = 0; i < mHeader.mMarkerCount; ++i) {
        std::string name;
        uint32_t number = 0;
        if (!reader.Blob(&name) || !reader.U32(&number)) return Fail(error, "the crash record is cut short");
        mMarkers.emplace_back(std::move(name), int32_t(number));
    }
    if (!reader.Blob(&mDemoBytes) || !reader.Blob(&mAppNotes)) return Fail(error, "the crash record is cut short");
    if (!reader.AtEnd()) return Fail(error, "the crash record has bytes past its end");
    return true;
}

}  // namespace Orvo
