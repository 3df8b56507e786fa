// The crash reporter's texts: the exception table, the report with and without an
// application, the crash record on the wire, the helpers, and the upload's multipart body
// and request byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include "framework/app/CrashHandler.h"
#include "framework/app/CrashNotes.h"
#include "framework/app/CrashRawFacts.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/core/Buffer.h"
#include "platform/Time.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;

// The table is read by fixed row: row 0 is the first entry, rows 18 and 28 are named rows, and row
// 29 is the 0xFFFFFFFF end marker, so adding or removing a row moves these indexes.
TEST(CrashReporterTest, TheExceptionTableHasItsRowsAndEndMarker) {
    EXPECT_EQ(ExceptionNameTable[29].mCode, 0xFFFFFFFFu);
    EXPECT_EQ(ExceptionNameTable[0].mCode, 0x40000005u);
    EXPECT_STREQ(ExceptionNameTable[18].mName, "Divide by Zero");
    EXPECT_EQ(ExceptionNameTable[18].mCode, 0xC000008Eu);
    EXPECT_STREQ(ExceptionNameTable[28].mName, "Ctrl+C Exit");
}

// Both SIGSEGV and SIGBUS give the same code. For SIGFPE the signal's own code picks the result:
// an integer divide and a float divide map to different codes. The float one, 0xC000008E, is the
// "Divide by Zero" row of the table.
TEST(CrashReporterTest, SignalsMapToTheirExceptionCodes) {
    struct Case {
        int signal, signalCode;
        uint32_t want;
    } cases[] = {
        {SIGSEGV, 0, 0xC0000005}, {SIGBUS, 0, 0xC0000005},        {SIGILL, ILL_ILLOPC, 0xC000001D},
        {SIGFPE, FPE_INTDIV, 0xC0000094}, {SIGFPE, FPE_FLTDIV, 0xC000008E}, {SIGABRT, 0, 0x40000015},
    };
    // The signal number is streamed into the failure message so a failing row can be told apart
    // from the others.
    for (const Case& c : cases) EXPECT_EQ(CrashHandler::ExceptionCodeOf(c.signal, c.signalCode), c.want) << c.signal;
}

// With no application and no frames or registers, the report holds only the exception line and the
// module and logical-address lines. A second build with an application and the process's own code
// then fills every section.
TEST(CrashReporterTest, TheReportNamesTheExceptionAndCarriesTheApplicationsLines) {
    CrashFacts facts;
    facts.mHeader.mExceptionCode = 0x12345678;
    facts.mHeader.mThreadId = 0x2A;
    std::string title;
    const std::string alone = CrashReporter::BuildReport(facts, &title);
    // rfind with position 0 is the starts-with check used throughout: it returns 0 only when the
    // report begins with the text. An unknown code reads "Unknown exception" and the thread id
    // prints in uppercase hex without padding (0x2A gives "2A").
    EXPECT_EQ(alone.rfind("Unknown exception: (code 0x12345678) at address 00000000 in thread 2A\r\n"
                          "Module: \r\nLogical Address: 0000:00000000\r\n\r\n",
                          0),
              0u)
        << alone;
    // The title is "Exception at " followed by the same logical address that the report prints.
    EXPECT_EQ(title, "Exception at 0000:00000000");
    // Without mHasApp the application's lines, starting with "Product: ", are left out.
    EXPECT_EQ(alone.find("Product: "), std::string::npos);

    // This process's own code, frames and registers, and an application.
    facts.mHeader.mExceptionCode = 0xC0000005;
    facts.mHeader.mProcessId = getpid();
    // The faulting address is set to a function of this very test program, so the report can
    // resolve it to section 0001 of a loaded module.
    facts.mHeader.mInstruction = uint64_t(reinterpret_cast<uintptr_t>(&CrashReporter::StripFolder));
    facts.mHeader.mFrameCount = 2;
    facts.mHeader.mFrames[0] = facts.mHeader.mInstruction;
    facts.mHeader.mFrameStacks[0] = 0x7FF000;
    facts.mHeader.mFrames[1] = 0x10;
    facts.mHeader.mHasRegisters = 1;
    for (int i = 0; i < CRASH_REGISTER_COUNT; ++i) facts.mHeader.mRegisters[i] = uint64_t(i + 1);
    // The packed segment word puts 0x33 in its lowest 16 bits (CS) and 0x2B in its highest 16 bits
    // (SS), as the expected "CS:0033 SS:002B" line shows.
    facts.mHeader.mRegisters[CRASH_SEGMENTS] = 0x002B000000000033;
    facts.mHeader.mHasApp = 1;
    // 3725 s is 1 h 2 min 5 s, and the extra 999 ms are dropped rather than rounded, giving "Time
    // Loaded: 01:02:05".
    facts.mHeader.mLoadedForMs = 3725 * 1000 + 999;
    // A zero mWindowedWanted prints "Fullscreen: Yes".
    facts.mHeader.mWindowedWanted = 0;
    facts.mHeader.mPrimaryThreadId = 0xBEEF;
    facts.mProductName = "Quillmoor";
    facts.mProductVersion = "1.0";
    const std::string report = CrashReporter::BuildReport(facts, &title);
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    EXPECT_NE(report.find("\r\nLogical Address: 0001:"), std::string::npos) << report;
    EXPECT_EQ(title.rfind("Exception at 0001:", 0), 0u) << title;
    char pc[32];
    std::snprintf(pc, sizeof(pc), "%016llX", static_cast<unsigned long long>(facts.mHeader.mInstruction));
    // A frame line is the program counter and the stack address as 16 uppercase hex digits each,
    // separated by two spaces, followed by the logical address.
    const size_t frame = report.find(std::string(pc) + "  00000000007FF000  0001:");
    ASSERT_NE(frame, std::string::npos) << report;
    // Offset 49 is 16 + 2 + 16 + 2 for the two columns and their spaces, plus 13 for "0001:" and
    // its 8 digits. The module name follows after one space and is the test program's own,
    // test_app.
    EXPECT_EQ(report.substr(frame + 49, 10), " test_app\r") << report;
    // A frame that lies in no module and has no stack address prints logical address 0000:00000000
    // and an empty module name.
    EXPECT_NE(report.find("0000000000000010  0000000000000000  0000:00000000 \r\n"), std::string::npos) << report;
    // The registers were filled with 1, 2, 3 and so on, so this text fixes their order: RAX, RBX,
    // RCX, RDX, RSI, RDI, RIP, RSP, RBP, then the flags as 0x0A.
    EXPECT_NE(report.find("RAX:0000000000000001 RBX:0000000000000002 RCX:0000000000000003 RDX:0000000000000004 "
                          "RSI:0000000000000005 RDI:0000000000000006\r\n"
                          "RIP:0000000000000007 RSP:0000000000000008  RBP:0000000000000009\r\n"
                          "CS:0033 SS:002B DS:0000 ES:0000 FS:0000 GS:0000\r\nFlags:0000000A\r\n\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\nDDraw Ver: "), std::string::npos) << report;
    const std::string info = "\r\nProduct: Quillmoor\r\nVersion: 1.0\r\nTime Loaded: 01:02:05\r\nFullscreen: Yes\r\n"
                             "Primary ThreadId: BEEF\r\n";
    // The application's lines close the report, after the system lines such as the DDraw one.
    EXPECT_EQ(report.substr(report.size() - info.size()), info) << report;
}

TEST(CrashReporterTest, TheApplicationsLinesCountHoursMinutesAndSeconds) {
    // The fourth argument is the windowed wish, so true prints "Fullscreen: No". The thread id is
    // printed in hex.
    EXPECT_EQ(CrashReporter::ApplicationInfoText("P", "2", 0, true, 1),
              "Product: P\r\nVersion: 2\r\nTime Loaded: 00:00:00\r\nFullscreen: No\r\nPrimary ThreadId: 1\r\n");
    // 100 h + 59 999 ms reads "100:00:59": the hours are not capped at two digits and the leftover
    // 999 ms are dropped.
    EXPECT_NE(CrashReporter::ApplicationInfoText("P", "2", 100 * 3600 * 1000 + 59999, false, 0xABC)
                  .find("Time Loaded: 100:00:59\r\nFullscreen: Yes\r\nPrimary ThreadId: ABC\r\n"),
              std::string::npos);
}

TEST(CrashReporterTest, TheApplicationGivesItsLinesAndGoesQuietOnACrash) {
    OrvoAppBase app;
    app.mProductName = "Quillmoor";
    app.mProductVersion = "1.0";
    app.mWindowedWanted = false;
    app.mPrimaryThreadId = 0xAB;
    // The application loaded 61 s ago by the tick count. Only "00:01:0" is checked, because a slow
    // run may add a second before the text is built.
    app.mTimeLoaded = win32::GetTickCount() - 61000;
    const std::string info = app.GetCrashInfoText();
    EXPECT_EQ(info.rfind("Product: Quillmoor\r\nVersion: 1.0\r\nTime Loaded: 00:01:0", 0), 0u) << info;
    EXPECT_EQ(info.substr(info.find("\r\nFullscreen")), "\r\nFullscreen: Yes\r\nPrimary ThreadId: AB\r\n") << info;
    // Once a crash is detected the application marks itself crashed.
    app.OnCrashDetected();
    EXPECT_TRUE(app.mCrashed);
}

TEST(CrashReporterTest, TheCrashRecordSurvivesTheWireAndRefusesDamage) {
    CrashFacts facts;
    facts.mHeader.mExceptionCode = 0xC0000094;
    facts.mHeader.mFrameCount = 1;
    facts.mHeader.mMarkerCount = 2;
    facts.mProductName = "Quillmoor";
    facts.mReportHost = "reports.example";
    facts.mDemoFileName = "a.dmo";
    facts.mMarkers = {{"one", 1}, {"two", -2}};
    facts.mDemoBytes = std::string("\0\x01\xFF", 3);
    const std::string wire = facts.Encode();
    CrashFacts back;
    std::string error;
    // The record round-trips exactly. The check covers a demo holding a zero byte and 0xFF, and a
    // marker with a negative value.
    ASSERT_TRUE(back.Decode(wire, &error)) << error;
    EXPECT_EQ(back.Encode(), wire);
    EXPECT_EQ(back.mMarkers, facts.mMarkers);
    EXPECT_EQ(back.mDemoBytes, facts.mDemoBytes);

    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "the crash record is cut short"},
        {"cut in the header", wire.substr(0, sizeof(CrashFactsHeader) - 1), "the crash record is cut short"},
        {"cut in the demo", wire.substr(0, wire.size() - 1), "the crash record is cut short"},
        {"a byte too many", wire + "x", "the crash record has bytes past its end"},
        {"another magic", "X" + wire.substr(1), "the crash record is not one of this build"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(back.Decode(c.bytes, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    CrashFacts many = facts;
    many.mHeader.mFrameCount = CRASH_MAX_FRAMES + 1;
    // A frame count one past what the header holds is refused even though the record is otherwise
    // whole.
    EXPECT_FALSE(back.Decode(many.Encode(), &error));
    CrashFacts countless = facts;
    // A marker count of 0xFFFFFFFF is reported as cut short, because the record's bytes end long
    // before that many markers.
    countless.mHeader.mMarkerCount = 0xFFFFFFFF;
    EXPECT_FALSE(back.Decode(countless.Encode(), &error));
    EXPECT_EQ(error, "the crash record is cut short");
}

TEST(CrashReporterTest, FoldersAndHexTextsAreRead) {
    struct Folder {
        const char* path;
        const char* want;
    } folders[] = {{"C:\\a\\b.exe", "b.exe"}, {"/usr/lib/c.so", "c.so"}, {"a\\b/c", "c"}, {"plain", "plain"}};
    // Only the text after the last '\\' or '/' is kept, whichever separator comes last; a name
    // with neither stays whole.
    for (const Folder& f : folders) EXPECT_EQ(CrashReporter::StripFolder(f.path), f.want) << f.path;
    struct Hex {
        const char* text;
        bool ok;
        int want;
    } hexes[] = {{"1aF", true, 0x1AF}, {"", true, 0}, {"12g", false, 0}, {"FFFFFFFF", true, -1}};
    for (const Hex& h : hexes) {
        int value = 0;
        EXPECT_EQ(CrashReporter::ParseHexText(h.text, &value), h.ok) << h.text;
        if (h.ok) {
            // The value is compared only for texts that parse, since a failed parse gives no
            // value.
            EXPECT_EQ(value, h.want) << h.text;
        }
    }
}

TEST(CrashReporterTest, TheUploadIsAssembledByteForByte) {
    // Every part of the body opens with this delimiter, and the body ends with the delimiter
    // followed by "--".
    const std::string b = "-----------------------------7d3e1f30eec";
    const std::string disposition = "\r\nContent-Disposition: form-data; name=\"";
    const std::string body = CrashReporter::BuildUploadBody({{"zeta", "9"}, {"alpha", "1"}}, "Quillmoor", "1.0",
                                                            "it froze", "Exception at 0001:00000010", "report",
                                                            true, std::string("DM\0O", 4));
    // The application's fields come out in key order (alpha before zeta, though zeta was given
    // first) and ahead of the fixed prod, version, usertext, errortitle and errortext parts. The
    // demo part always carries the file name tarnwick.dmo, and its bytes pass through whole,
    // embedded zero byte included.
    const std::string want = b + disposition + "alpha\"\r\n\r\n1\r\n" + b + disposition + "zeta\"\r\n\r\n9\r\n" + b +
                             disposition + "prod\"\r\n\r\nQuillmoor\r\n" + b + disposition + "version\"\r\n\r\n1.0\r\n" +
                             b + disposition + "usertext\"\r\n\r\nit froze\r\n" + b + disposition +
                             "errortitle\"\r\n\r\nException at 0001:00000010\r\n" + b + disposition +
                             "errortext\"\r\n\r\nreport\r\n" + b + disposition +
                             "demofile\"; filename=\"tarnwick.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                             std::string("DM\0O", 4) + "\r\n" + b + "--\r\n";
    EXPECT_EQ(body, want);
    const std::string plain = CrashReporter::BuildUploadBody({}, "P", "", "", "", "", false, "");
    // With the demo flag false no demo part is written at all.
    EXPECT_EQ(plain.find("demofile"), std::string::npos);

    // The host, port included, is copied as given. Content-Length is the body's byte count, 3 for
    // "xyz", and the body follows the blank line unchanged.
    EXPECT_EQ(CrashReporter::BuildUploadRequest("reports.example:8080", "xyz"),
              "POST /deluxe_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; "
              "boundary=---------------------------7d3e1f30eec\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\n"
              "Host: reports.example:8080\r\nContent-Length: 3\r\nConnection: close\r\n\r\nxyz");
}

TEST(CrashReporterTest, TheRawFactsNameSignalAddressThreadAndFrames) {
    CrashFactsHeader header;
    header.mSignal = 11;
    header.mSignalCode = 1;
    header.mExceptionCode = 0xC0000005;
    header.mInstruction = 0x401000;
    header.mThreadId = 0x2A;
    header.mFrameCount = 2;
    header.mFrames[0] = 0x401000;
    header.mFrameStacks[0] = 0x7FF000;
    header.mFrames[1] = 0xFEDCBA9876543210;
    header.mHasApp = 1;
    const std::string product = "Quillmoor";
    const std::string version = "1.0";
    CrashSources sources;
    sources.mProductName = &product;
    sources.mProductVersion = &version;
    const std::string frames = "\r\nStack (program counter, stack address):\r\n"
                               "0000000000401000  00000000007FF000\r\nFEDCBA9876543210  0000000000000000\r\n\r\n";
    // The first line prints the signal and its code in decimal, the exception code in uppercase
    // hex, and the address in 16 digits.
    const std::string first = "Crash: signal 11 (code 1), exception code 0xC0000005, at address 0000000000401000 in thread 2A\r\n";
    struct Case {
        const char* what;
        bool withApp;
        const char* helper;
        std::string want;
    } cases[] = {
        {"no helper", true, "", first + "Product: Quillmoor\r\nVersion: 1.0\r\n" + frames +
                                    "No crash report helper lies beside the program: these are the raw facts of the crash.\r\n"},
        {"a helper that stored nothing, no application", false, "/x/crashreport",
         first + frames + "The crash report helper /x/crashreport stored no report: these are the raw facts of the crash.\r\n"},
    };
    for (const Case& c : cases) {
        header.mHasApp = c.withApp ? 1 : 0;
        char text[4096];
        const size_t size = CrashRawFacts::FormatText(header, sources, c.helper, text, sizeof(text));
        EXPECT_EQ(std::string(text, size), c.want) << c.what;
        // Memory too small for the text: it is cut, never overrun.
        char small[12] = {};
        // The array is zeroed and two bytes larger than the size passed in. The call returns the
        // 10 bytes it wrote, and the eleventh byte checked stays zero, so nothing was written past
        // the limit.
        EXPECT_EQ(CrashRawFacts::FormatText(header, sources, c.helper, small, 10), 10u) << c.what;
        EXPECT_EQ(std::string(small, 11), std::string("Crash: sig\0", 11)) << c.what;
    }
    header.mHasApp = 1;
    // The frame count is clamped to CRASH_MAX_FRAMES when formatting.
    header.mFrameCount = CRASH_MAX_FRAMES + 5;  // never more frames than the header holds
    char text[8192];
    const std::string all(text, CrashRawFacts::FormatText(header, sources, "", text, sizeof(text)));
    size_t lines = 0;
    // Each frame line holds exactly one double space, between its two columns, and no other line
    // holds one, so counting double spaces counts frame lines.
    for (size_t at = all.find("  "); at != std::string::npos; at = all.find("  ", at + 2)) ++lines;
    EXPECT_EQ(lines, size_t(CRASH_MAX_FRAMES));
}

// The demo a crash saves, by the helper and by the crashed process itself when no helper
// stored it: the stream up to its write position, then a padding command that carries
// the update count from the last command to the crash in steps of at most 15.
TEST(CrashReporterTest, TheDemoSavedAtACrashEndsItsStreamWithThePaddingToTheCrash) {
    // A test case with an empty wantStream expects no file to be written and SaveCrashDemo to
    // report false.
    struct Case {
        const char* what;
        std::string stream;
        int bits;
        int lastUpdate, updates;
        std::string wantStream;  // empty: no file
        bool named = true;
        bool recording = true;
        int dataBits = -1;  // the stream's size in bits, when not its write position
    } cases[] = {
        {"whole bytes", "\xA5", 8, 0, 0, "\xA5\xE0\x03"},
        {"ending inside a byte", "\x05", 3, 0, 0, "\x05\x1F"},
        // The stream ends at its write position even where its size says more.
        {"data past the write position", "\xA5\xFF\xFF", 8, 0, 0, "\xA5\xE0\x03", true, true, 24},
        {"exactly 15 updates on", "", 0, 5, 20, "\xEF\x03"},
        {"16 updates on: one step of 15, then 1", "", 0, 4, 20, "\xEF\x87\x0F"},
        {"no demo file named", "\xA5", 8, 0, 0, "", false},
        {"no demo recorded", "\xA5", 8, 0, 0, "", true, false},
    };
    for (const Case& c : cases) {
        TempDir folder("orvo-crashdemo");
        const std::string name = c.named ? folder.File("crash.dmo") : std::string();
        CrashFacts facts;
        facts.mHeader.mRecordingDemo = c.recording ? 1 : 0;
        facts.mHeader.mHasApp = 1;
        facts.mHeader.mRandSeed = 0x01020304;
        // A dataBits of -1 means the stream's size equals its write position.
        facts.mHeader.mDemoDataBitSize = c.dataBits >= 0 ? c.dataBits : c.bits;
        facts.mHeader.mDemoWriteBitPos = c.bits;
        facts.mHeader.mLastDemoUpdateCount = c.lastUpdate;
        facts.mHeader.mUpdateCount = c.updates;
        facts.mProductVersion = "v9";
        facts.mDemoFileName = name;
        facts.mDemoBytes = c.stream;
        // The expected file is a fixed 24-byte start, then the crash's update count as a low byte
        // with three zero bytes after it, then the stream. Every count used here fits in one byte.
        const std::string want = c.wantStream.empty()
                                     ? std::string()
                                     : std::string("\x78\xEF\xBE\x42\x02\0\0\0\x04\x03\x02\x01\x02\0v9\x04\0\0\0\0\0\0\0", 24) +
                                           char(c.updates) + std::string(3, '\0') + c.wantStream;

        // The helper's path is checked first.
        EXPECT_EQ(CrashReporter::SaveCrashDemo(facts), !want.empty()) << c.what;
        EXPECT_EQ(folder.Read("crash.dmo"), want) << "helper: " << c.what;
        // The helper's file is removed so that the crashed process's own save below must write it
        // again.
        if (c.named) std::remove(name.c_str());

        // The crashed process reads the demo from a live Buffer rather than from the record, so
        // the Buffer gets the same bytes, size and write position. Both paths must then give the
        // same file.
        Buffer demo;
        demo.mData.assign(c.stream.begin(), c.stream.end());
        demo.mDataBitSize = facts.mHeader.mDemoDataBitSize;
        demo.mWriteBitPos = c.bits;
        CrashSources sources;
        sources.mProductVersion = &facts.mProductVersion;
        sources.mDemoFileName = &name;
        sources.mDemoBuffer = &demo;
        EXPECT_EQ(CrashRawFacts::SaveDemo(facts.mHeader, sources), !want.empty()) << c.what;
        EXPECT_EQ(folder.Read("crash.dmo"), want) << "crashed process: " << c.what;
    }
}

// An application that adds to the crash report: its text, its fields and a file.
class NotingApp : public OrvoAppBase {
public:
    // mReplace chooses between replacing the framework's lines and adding mText after them.
    std::string GetCrashInfoText() override { return mReplace ? mText : OrvoAppBase::GetCrashInfoText() + mText; }
    void AddCrashReportFields(std::map<std::string, std::string>& fields) override { fields["level"] = mText; }
    std::string GetCrashAttachmentPath() override { return "save.dat"; }
    bool mReplace = false;
    std::string mText;
};

TEST(CrashReporterTest, TheApplicationsNotesAreTakenWhenItSaysAndFrozenAtTheCrash) {
    CrashNotes::Content notes;

    struct Case {
        const char* what;
        bool replace;
        const char* text;
        bool wantFollows;
        const char* wantReportEnd;  // the report's end after the system lines
    } cases[] = {
        {"lines after the framework's", false, "Level: 3\r\n", true,
         "\r\nProduct: Quillmoor\r\nVersion: 1.0\r\nTime Loaded: 00:00:07\r\nFullscreen: No\r\n"
         "Primary ThreadId: BEEF\r\nLevel: 3\r\n"},
        {"a text of its own", true, "Mine\r\n", false, "\r\nMine\r\n"},
        {"no text at all", true, "", false, ""},
    };
    for (const Case& c : cases) {
        NotingApp app;
        app.mProductName = "Quillmoor";
        app.mTimeLoaded = win32::GetTickCount();
        app.mReplace = c.replace;
        app.mText = c.text;
        // A new CrashNotes has nothing to freeze until something is published.
        EXPECT_EQ(CrashNotes().Freeze(), nullptr) << "nothing published yet";
        // Publishing happens only when the application calls CrashInfoChanged.
        app.CrashInfoChanged();
        const std::string* bytes = app.mCrashNotes.Freeze();
        ASSERT_NE(bytes, nullptr) << c.what;
        ASSERT_TRUE(CrashNotes::Decode(*bytes, &notes)) << c.what;
        EXPECT_EQ(notes.mInfoFollows, c.wantFollows) << c.what;
        // The notes keep only the application's own text, even when it follows the framework's
        // lines.
        EXPECT_EQ(notes.mInfoText, c.text) << c.what;
        // The fields and attachment path are taken from the overrides in the same publication as
        // the text.
        EXPECT_EQ(notes.mFields, (std::map<std::string, std::string>{{"level", c.text}})) << c.what;
        EXPECT_EQ(notes.mAttachmentPath, "save.dat") << c.what;
        EXPECT_EQ(notes.mWindowId, 0u) << "no main window";

        CrashFacts facts;
        facts.mHeader.mHasApp = 1;
        facts.mHeader.mLoadedForMs = 7000;
        facts.mHeader.mPrimaryThreadId = 0xBEEF;
        facts.mProductName = "Quillmoor";
        facts.mProductVersion = "1.0";
        facts.mAppNotes = *bytes;
        const std::string report = CrashReporter::BuildReport(facts, nullptr);
        const std::string system = CrashReporter::GetSystemInfoText(true);
        ASSERT_NE(report.find(system), std::string::npos) << report;
        // The framework's lines are rebuilt from the record's header, not the notes: 7000 ms gives
        // 00:00:07 and the thread id is BEEF. This is why the "follows" case repeats them and the
        // replacing cases do not. An empty replacing text ends the report right after the system
        // lines.
        EXPECT_EQ(report.substr(report.find(system) + system.size()), c.wantReportEnd) << c.what;

        // Frozen at the crash: what the application says later changes nothing.
        app.mText = "later";
        app.CrashInfoChanged();
        // After Freeze, a later CrashInfoChanged leaves the frozen bytes unchanged.
        EXPECT_EQ(*app.mCrashNotes.Freeze(), *bytes) << c.what;
    }
}

TEST(CrashReporterTest, NotesCutShortOrDamagedAreRefused) {
    CrashNotes::Content content;
    content.mInfoText = "Level: 3\r\n";
    content.mFields = {{"a", "1"}, {"b", ""}};
    content.mAttachmentPath = "save.dat";
    // The window id needs more than 32 bits and must round-trip whole.
    content.mWindowId = 0x123456789A;
    const std::string bytes = CrashNotes::Encode(content);
    CrashNotes::Content back;
    ASSERT_TRUE(CrashNotes::Decode(bytes, &back));
    EXPECT_EQ(CrashNotes::Encode(back), bytes);
    EXPECT_EQ(back.mWindowId, 0x123456789Au);
    // Every strict prefix of the encoding is refused, from empty up to one byte short.
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(CrashNotes::Decode(bytes.substr(0, length), &back)) << length;
    }
    EXPECT_FALSE(CrashNotes::Decode(bytes + "x", &back));
    // The first byte says whether the text follows or replaces the framework's lines, and any
    // other value such as 0x02 is refused.
    EXPECT_FALSE(CrashNotes::Decode("\x02" + bytes.substr(1), &back)) << "neither following nor replacing";
    std::string countless = bytes;
    // This byte, just past the two 4-byte values and the info text, is set to 0xFF to give a count
    // that the remaining bytes cannot hold.
    countless[4 + 4 + content.mInfoText.size()] = '\xFF';
    EXPECT_FALSE(CrashNotes::Decode(countless, &back));
}

// The record reader at its exact limits: a last field that is exactly the last four
// bytes, and the largest number of frames the header holds against one more.
TEST(CrashReporterTest, TheCrashRecordIsReadToItsLastByteAndItsLargestFrameCount) {
    CrashFacts facts;
    facts.mDemoBytes = "demo";
    const std::string wire = facts.Encode();
    CrashFacts largest = facts;
    largest.mHeader.mFrameCount = CRASH_MAX_FRAMES;
    CrashFacts tooMany = facts;
    tooMany.mHeader.mFrameCount = CRASH_MAX_FRAMES + 1;
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // null: read
    } cases[] = {
        {"whole: its last field, the notes' length, is the last four bytes", wire, nullptr},
        {"without the last four bytes", wire.substr(0, wire.size() - 4), "the crash record is cut short"},
        {"one byte short", wire.substr(0, wire.size() - 1), "the crash record is cut short"},
        {"the largest frame count", largest.Encode(), nullptr},
        {"one frame more", tooMany.Encode(), "the crash record has too many frames"},
    };
    for (const Case& c : cases) {
        CrashFacts back;
        std::string error;
        EXPECT_EQ(back.Decode(c.bytes, &error), c.error == nullptr) << c.what;
        // A successful read writes no error text.
        EXPECT_EQ(error, c.error == nullptr ? "" : c.error) << c.what;
        if (c.error == nullptr) {
            EXPECT_EQ(back.mDemoBytes, "demo") << c.what;
        }
    }
}

// Each segment register has its own 16 bits of the saved word (CS, GS, FS, SS from the
// lowest up); DS and ES are not saved in 64-bit mode.
TEST(CrashReporterTest, TheSegmentRegistersComeFromTheirOwnFields) {
    struct Case {
        uint64_t segments;
        const char* want;
    } cases[] = {
        {0x4444333322221111, "\r\nCS:1111 SS:4444 DS:0000 ES:0000 FS:3333 GS:2222\r\n"},
        {0x002B000000000033, "\r\nCS:0033 SS:002B DS:0000 ES:0000 FS:0000 GS:0000\r\n"},
        {0xFFFF0000FFFF0000, "\r\nCS:0000 SS:FFFF DS:0000 ES:0000 FS:0000 GS:FFFF\r\n"},
    };
    for (const Case& c : cases) {
        CrashFacts facts;
        facts.mHeader.mHasRegisters = 1;
        facts.mHeader.mRegisters[CRASH_SEGMENTS] = c.segments;
        const std::string report = CrashReporter::BuildReport(facts, nullptr);
        EXPECT_NE(report.find(c.want), std::string::npos) << report;
    }
    // Without mHasRegisters the register block is left out, whatever the registers hold.
    CrashFacts none;
    none.mHeader.mRegisters[CRASH_SEGMENTS] = 0x4444333322221111;
    EXPECT_EQ(CrashReporter::BuildReport(none, nullptr).find("CS:"), std::string::npos);
}

}  // namespace
