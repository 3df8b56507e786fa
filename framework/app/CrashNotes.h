// CrashNotes.h - what the application says about itself for a crash report, taken on the
// main thread and kept as bytes that the fault handler copies without calling into the
// application: its lines of the report, the upload's extra fields, the file to attach and
// its main window's id in the window system.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace Orvo {

class CrashNotes {
public:
    struct Content {
        // The application's lines of the report. When mInfoFollows, they come after the
        // framework's own lines, which the helper writes with the figures of the crash;
        // otherwise they replace them.
        std::string mInfoText;
        bool mInfoFollows = true;
        std::map<std::string, std::string> mFields;
        std::string mAttachmentPath;
        uint64_t mWindowId = 0;
    };

    // Main thread: replaces the notes. Two slots take turns, so the handler never copies
    // a slot being written; once a crash has begun nothing changes any more.
    void Publish(const Content& content);
    // Fault handler: keeps the notes as they stand and gives their bytes (null when none
    // were published). Only atomic loads and stores.
    const std::string* Freeze() {
        mFrozen.store(true);
        const int published = mPublished.load();
        return published < 0 ? nullptr : &mSlots[published];
    }

    static std::string Encode(const Content& content);
    // Reads the bytes back; false for bytes that are not whole notes.
    static bool Decode(const std::string& bytes, Content* content);

private:
    std::string mSlots[2];
    std::atomic<int> mPublished{-1};
    std::atomic<bool> mFrozen{false};
};

}  // namespace Orvo
