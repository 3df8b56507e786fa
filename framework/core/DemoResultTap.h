// DemoResultTap.h - how code below the application lets an outside result take part in a
// demo: while one replays, the live call is skipped and the recorded value replaces the
// caller's; while one records, the value is stored. The application's demo session implements it.
#pragma once

#include <string>

#include "framework/core/Buffer.h"

namespace Orvo {

class DemoResultTap {
public:
    // A demo replays: its results come from the stream, not from the live call.
    virtual bool IsReplaying() const = 0;
    // Recording stores the bytes as one synchronised result; playback replaces them with
    // the recorded ones; otherwise they stay as they are.
    virtual void SyncBuffer(Buffer& value) = 0;

    // The same for one value: it makes the same round trip through a buffer in every mode.
    void SyncString(std::string& value);
    void SyncInt(int& value);
    void SyncBool(bool& value);

protected:
    ~DemoResultTap() = default;
};

}  // namespace Orvo
