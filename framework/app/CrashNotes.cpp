// CrashNotes.cpp - the application's crash notes: published by turns into two slots, and
// their byte form (little-endian lengths and values, read back with every length checked).
#include "framework/app/CrashNotes.h"

#include "framework/app/CrashWire.h"

namespace Orvo {

void CrashNotes::Publish(const Content& content) {
    // After Freeze nothing is written, so the slot the fault handler holds does not change.
    if (mFrozen.load()) return;
    // Writes the slot that is not published: from -1 it goes to slot 0, then 1, then 0 again.
    const int next = mPublished.load() == 0 ? 1 : 0;
    mSlots[next] = Encode(content);
    // The index is stored only after the slot is fully written, so Freeze never sees a
    // half-written slot.
    mPublished.store(next);
}

std::string CrashNotes::Encode(const Content& content) {
    std::string out;
    PutWireU32(out, content.mInfoFollows ? 1 : 0);
    PutWireBytes(out, content.mInfoText);
    PutWireU32(out, uint32_t(content.mFields.size()));
    for (const auto& field : content.mFields) {
        PutWireBytes(out, field.first);
        PutWireBytes(out, field.second);
    }
    PutWireBytes(out, content.mAttachmentPath);
    // The 64-bit id is written as two halves, low half first; Decode joins them as high << 32 |
    // low.
    PutWireU32(out, uint32_t(content.mWindowId));
    PutWireU32(out, uint32_t(content.mWindowId >> 32));
    return out;
}

bool CrashNotes::Decode(const std::string& bytes, Content* content) {
    CrashWireReader reader(bytes, 0);
    uint32_t follows = 0;
    uint32_t count = 0;
    // A flag other than 0 or 1 is refused, so bytes that are not notes are less likely to pass.
    if (!reader.U32(&follows) || follows > 1 || !reader.Bytes(&content->mInfoText) || !reader.U32(&count)) return false;
    content->mInfoFollows = follows == 1;
    content->mFields.clear();
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        std::string value;
        if (!reader.Bytes(&name) || !reader.Bytes(&value)) return false;
        // A repeated name keeps its last value, because the fields are a map.
        content->mFields[name] = value;
    }
    uint32_t low = 0;
    uint32_t high = 0;
    if (!reader.Bytes(&content->mAttachmentPath) || !reader.U32(&low) || !reader.U32(&high)) return false;
    content->mWindowId = uint64_t(high) << 32 | low;
    return reader.AtEnd();
}

}  // namespace Orvo
