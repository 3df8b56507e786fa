// BufferFuzzer.cpp - arbitrary bytes in a Buffer, read back by a sequence of reads the
// input chooses; the text forms too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "framework/core/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t reads = input.ConsumeIntegralInRange<size_t>(0, 32);
    std::vector<uint8_t> choices = input.ConsumeBytes<uint8_t>(reads * 2);
    const std::string web = input.ConsumeRandomLengthString(64);
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

    Orvo::Buffer buffer;
    buffer.AssignBytes(bytes);
    for (size_t i = 0; i + 1 < choices.size(); i += 2) {
        const int count = choices[i + 1] % 40 - 4;  // some counts out of range on purpose
        switch (choices[i] % 11) {
            case 0: buffer.TakeByte(); break;
            case 1: buffer.TakeBits(count, choices[i + 1] & 1); break;
            case 2: buffer.TakeBool(); break;
            case 3: buffer.TakeShort(); break;
            case 4: buffer.TakeLong(); break;
            case 5: buffer.TakeString(); break;
            case 6: buffer.TakeUtf8String(); break;
            case 7: buffer.TakeLine(); break;
            case 8: {
                std::vector<uint8_t> out;
                buffer.TakeBuffer(out);
                break;
            }
            case 9: {
                uint8_t out[40];
                if (count >= 0) buffer.TakeBytes(out, count);
                break;
            }
            default: buffer.PutBits(int(choices[i + 1]) * 977, count); break;
        }
        // Reads never take the position past the stored bytes.
        if (buffer.mReadBitPos < 0 || size_t(buffer.mReadBitPos) > buffer.mData.size() * 8) std::abort();
    }
    buffer.DecodeUtf8Text();
    buffer.GetCrc32(0);
    // The text form holds the bits up to the write position; they read back the same.
    const std::string text = buffer.ToWebString();
    Orvo::Buffer copy;
    copy.FromWebString(text);
    if (copy.mWriteBitPos != buffer.mWriteBitPos) std::abort();
    for (int32_t bit = 0; bit < buffer.mWriteBitPos; ++bit) {
        const auto at = [bit](const Orvo::Buffer& b) { return (b.mData[size_t(bit / 8)] >> (bit % 8)) & 1; };
        if (at(copy) != at(buffer)) std::abort();
    }
    copy.FromWebString(web);
    return 0;
}
