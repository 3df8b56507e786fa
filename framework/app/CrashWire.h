// CrashWire.h - the little-endian byte form the crash record and the application's crash
// notes share: 32-bit values and length-prefixed byte strings, read back with every
// length checked against what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvo {

inline void PutWireU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

inline void PutWireBytes(std::string& out, const std::string& bytes) {
    PutWireU32(out, uint32_t(bytes.size()));
    out += bytes;
}

class CrashWireReader {
public:
    CrashWireReader(const std::string& bytes, size_t start) : mBytes(bytes), mPos(start) {}
    bool U32(uint32_t* value) {
        if (mPos > mBytes.size() || mBytes.size() - mPos < 4) return false;
        *value = 0;
        for (int i = 0; i < 4; ++i) *value |= uint32_t(uint8_t(mBytes[mPos + size_t(i)])) << (8 * i);
        mPos += 4;
        return true;
    }
    bool Bytes(std::string* out) {
        uint32_t length = 0;
        if (!U32(&length) || length > mBytes.size() - mPos) return false;
        out->assign(mBytes, mPos, length);
        mPos += length;
        return true;
    }
    bool AtEnd() const { return mPos == mBytes.size(); }

private:
    const std::string& mBytes;
    size_t mPos;
};

}  // namespace Orvo
