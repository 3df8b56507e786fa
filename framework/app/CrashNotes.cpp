// CrashNotes.cpp - the application's crash notes: published by turns into two slots, and
// their byte form (little-endian lengths and values, read back with every length checked).
#include "framework/app/CrashNotes.h"

namespace Orvo {
namespace {

void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& text) {
    PutU32(out, uint32_t(text.size()));
    out += text;
}

class NotesReader {
public:
    explicit NotesReader(const std::string& bytes) : mBytes(bytes) {}
    bool U32(uint32_t* value) {
        if (mBytes.size() - mPos < 4) return false;
        *value = 0;
        for (int i = 0; i < 4; ++i) *value |= uint32_t(uint8_t(mBytes[mPos + size_t(i)])) << (8 * i);
        mPos += 4;
        return true;
    }
    bool Text(std::string* out) {
        uint32_t length = 0;
        if (!U32(&length) || length > mBytes.size() - mPos) return false;
        out->assign(mBytes, mPos, length);
        mPos += length;
        return true;
    }
    bool AtEnd() const { return mPos == mBytes.size(); }

private:
    const std::string& mBytes;
    size_t mPos = 0;
};

}  // namespace

void CrashNotes::Publish(const Content& content) {
    if (mFrozen.load()) return;
    const int next = mPublished.load() == 0 ? 1 : 0;
    mSlots[next] = Encode(content);
    mPublished.store(next);
}

std::string CrashNotes::Encode(const Content& content) {
    std::string out;
    PutU32(out, content.mInfoFollows ? 1 : 0);
    PutText(out, content.mInfoText);
    PutU32(out, uint32_t(content.mFields.size()));
    for (const auto& field : content.mFields) {
        PutText(out, field.first);
        PutText(out, field.second);
    }
    PutText(out, content.mAttachmentPath);
    PutU32(out, uint32_t(content.mWindowId));
    PutU32(out, uint32_t(content.mWindowId >> 32));
    return out;
}

bool CrashNotes::Decode(const std::string& bytes, Content* content) {
    NotesReader reader(bytes);
    uint32_t follows = 0;
    uint32_t count = 0;
    if (!reader.U32(&follows) || follows > 1 || !reader.Text(&content->mInfoText) || !reader.U32(&count)) return false;
    content->mInfoFollows = follows == 1;
    content->mFields.clear();
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        std::string value;
        if (!reader.Text(&name) || !reader.Text(&value)) return false;
        content->mFields[name] = value;
    }
    uint32_t low = 0;
    uint32_t high = 0;
    if (!reader.Text(&content->mAttachmentPath) || !reader.U32(&low) || !reader.U32(&high)) return false;
    content->mWindowId = uint64_t(high) << 32 | low;
    return reader.AtEnd();
}

}  // namespace Orvo
