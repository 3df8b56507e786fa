// DebugTest.cpp - trace-file rotation, the leak report and DebugPrintf. Files are written
// into the current folder, so each test runs inside a scratch folder.
#include "framework/core/Debug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Moves the process working directory into a fresh TempDir for the guard's lifetime. The
// destructor body moves back before mDir is destroyed, so the folder is not in use when it is
// removed.
class InTempDir {
public:
    InTempDir() : mPrevious(std::filesystem::current_path()) { std::filesystem::current_path(mDir.Path()); }
    ~InTempDir() { std::filesystem::current_path(mPrevious); }
    bool Exists(const char* name) const { return std::filesystem::exists(mDir.File(name)); }
    std::string Read(const char* name) const {
        // Reading in binary mode compares newlines byte for byte.
        std::ifstream in(mDir.File(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TempDir mDir;
    std::filesystem::path mPrevious;
};

}  // namespace

TEST(TraceLogTest, RotatesBetweenTwoFilesAfter100000Characters) {
    InTempDir dir;
    std::string big(100000, 'a');
    // Write ends its line with "\n", while Printf adds nothing, so "7-x" and the big text share
    // one line.
    Orvo::TraceLog::Write("first");
    Orvo::TraceLog::Printf("%d-%s", 7, "x");
    Orvo::TraceLog::Write(big.c_str());  // 8 + 100000 characters: closed after this line
    EXPECT_EQ(dir.Read("trace1.txt"), "first\n7-x" + big + "\n");
    EXPECT_FALSE(dir.Exists("trace2.txt"));

    std::string bigger(100001, 'b');
    // Once trace1.txt is closed, writing moves on to trace2.txt.
    Orvo::TraceLog::Write("second");
    Orvo::TraceLog::Write(bigger.c_str());  // one long line is written whole
    EXPECT_EQ(dir.Read("trace2.txt"), "second\n" + bigger + "\n");

    // Back to the first file, emptied; exactly 100000 characters do not close it yet.
    Orvo::TraceLog::Write("third");
    Orvo::TraceLog::Write(std::string(99995, 'c').c_str());
    Orvo::TraceLog::Printf("%s", "d");
    Orvo::TraceLog::Write("e");
    EXPECT_EQ(dir.Read("trace1.txt"), "third\n" + std::string(99995, 'c') + "\nd");
    EXPECT_EQ(dir.Read("trace2.txt"), "e\n");
}

TEST(AllocTrackerTest, LeakReportOnlyAfterAnAllocationWasRecorded) {
    InTempDir dir;
    DebugCapture capture;
    {
        Orvo::AllocTracker tracker;  // nothing recorded: removing or reporting nothing writes no file
        tracker.Remove(reinterpret_cast<void*>(0x10));
    }
    EXPECT_FALSE(dir.Exists("mem_leaks.txt"));
    EXPECT_EQ(capture.Output(), "");

    auto tracker = std::make_unique<Orvo::AllocTracker>();
    // Adding 0x20 a second time replaces its entry. Removing 0x30 drops it, and removing 0x50,
    // which was never added, changes nothing. The 300-character file name is stored cut to 260
    // characters.
    tracker->Add(reinterpret_cast<void*>(0x30), 5, "gone.cpp", 1);
    tracker->Add(reinterpret_cast<void*>(0x20), 3, "first.cpp", 6);
    tracker->Add(reinterpret_cast<void*>(0x20), 1021, "100%s.cpp", 7);  // replaces; never a format
    tracker->Add(reinterpret_cast<void*>(0x10), 1, "a.cpp", 5);
    tracker->Add(reinterpret_cast<void*>(0x40), 1, std::string(300, 'n').c_str(), 9);
    tracker->Remove(reinterpret_cast<void*>(0x30));
    tracker->Remove(reinterpret_cast<void*>(0x50));
    ASSERT_EQ(tracker->mAllocations.size(), 3u);
    EXPECT_EQ(tracker->mAllocations[reinterpret_cast<void*>(0x40)].mFile, std::string(260, 'n'));
    tracker->Remove(reinterpret_cast<void*>(0x40));

    tracker->WriteLeakReport();
    std::string report = dir.Read("mem_leaks.txt");
    const std::string prefix = "Memory Leak Report for ";
    ASSERT_EQ(report.compare(0, prefix.size(), prefix), 0) << report;
    size_t headerEnd = report.find("\n\n");
    ASSERT_NE(headerEnd, std::string::npos);
    std::string header = report.substr(0, headerEnd + 2);
    // Entries are listed by address, not by insertion order: 0x10 comes before 0x20. A single byte
    // is written as "byte". The total of 1022 bytes shows as 0KB, since whole kilobytes are
    // counted.
    EXPECT_EQ(report.substr(headerEnd + 2),
              "a.cpp(5) : Leak 1 byte\n"
              "100%s.cpp(7) : Leak 1021 bytes\n" +
                  std::string(59, '-') + "\nTotal Unfreed: 1022 bytes (0KB)\n\n");
    // The same report also goes to the debugger output, after a leading newline.
    EXPECT_EQ(capture.Output(), "\n" + report);

    // At destruction the report is written again, since an allocation was recorded.
    std::filesystem::remove("mem_leaks.txt");
    // With 2 more bytes the total is 1024, which shows as 1KB.
    tracker->Add(reinterpret_cast<void*>(0x60), 2, "b.cpp", 3);
    tracker.reset();
    EXPECT_NE(dir.Read("mem_leaks.txt").find("b.cpp(3) : Leak 2 bytes\n"), std::string::npos);
    EXPECT_NE(dir.Read("mem_leaks.txt").find("Total Unfreed: 1024 bytes (1KB)\n\n"), std::string::npos);
}

TEST(DebugPrintfTest, FormatsToTheDebuggerOutput) {
    DebugCapture capture;
    std::string longText(500, 'x');
    Orvo::DebugPrintf("%s=%d;", "width", 800);
    // Each argument is 500 characters, so the whole output passes 1000 characters and must still
    // come out in full.
    Orvo::DebugPrintf("%s|%s", longText.c_str(), longText.c_str());
    EXPECT_EQ(capture.Output(), "width=800;" + longText + "|" + longText);
}
