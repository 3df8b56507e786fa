// DemoResultTap.cpp - single values synchronised through the tap's buffer round trip.
#include "framework/core/DemoResultTap.h"

namespace Orvo {
namespace {

// The value goes into a buffer, through the tap, and is read back from the buffer's start.
template <typename Put, typename Take>
void RoundTrip(DemoResultTap& tap, Put put, Take take) {
    Buffer buffer;
    put(buffer);
    tap.SyncBuffer(buffer);
    buffer.RewindRead();
    take(buffer);
}

}  // namespace

void DemoResultTap::SyncString(std::string& value) {
    RoundTrip(
        *this, [&](Buffer& buffer) { buffer.PutString(value); }, [&](Buffer& buffer) { value = buffer.TakeString(); });
}

void DemoResultTap::SyncInt(int& value) {
    RoundTrip(
        *this, [&](Buffer& buffer) { buffer.PutLong(value); }, [&](Buffer& buffer) { value = buffer.TakeLong(); });
}

void DemoResultTap::SyncBool(bool& value) {
    RoundTrip(
        *this, [&](Buffer& buffer) { buffer.PutBool(value); }, [&](Buffer& buffer) { value = buffer.TakeBool(); });
}

}  // namespace Orvo
