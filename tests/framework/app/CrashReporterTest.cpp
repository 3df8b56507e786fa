// The crash reporter's texts: the exception table, the report with and without an
// application, the helpers, and the upload's multipart body and request byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "framework/app/CrashReporter.h"
#include "framework/app/OrvoAppBase.h"

namespace {

using namespace Orvo;

TEST(CrashReporterTest, TheExceptionTableHasItsRowsAndEndMarker) {
    EXPECT_EQ(ExceptionNameTable[29].mCode, 0xFFFFFFFFu);
    EXPECT_EQ(ExceptionNameTable[0].mCode, 0x40000005u);
    EXPECT_STREQ(ExceptionNameTable[18].mName, "Divide by Zero");
    EXPECT_EQ(ExceptionNameTable[18].mCode, 0xC000008Eu);
    EXPECT_STREQ(ExceptionNameTable[28].mName, "Ctrl+C Exit");
}

TEST(CrashReporterTest, SignalsMapToTheirExceptionCodes) {
    struct Case {
        int signal, signalCode;
        uint32_t want;
    } cases[] = {
        {SIGSEGV, 0, 0xC0000005}, {SIGBUS, 0, 0xC0000005},        {SIGILL, ILL_ILLOPC, 0xC000001D},
        {SIGFPE, FPE_INTDIV, 0xC0000094}, {SIGFPE, FPE_FLTDIV, 0xC000008E}, {SIGABRT, 0, 0x40000015},
    };
    for (const Case& c : cases) EXPECT_EQ(CrashReporter::ExceptionCodeOf(c.signal, c.signalCode), c.want) << c.signal;
}

class InfoApp : public OrvoAppBase {
public:
    std::string GetCrashInfoText() override { return "level=3"; }
};

TEST(CrashReporterTest, TheReportNamesTheExceptionAndCarriesTheApplicationsText) {
    std::string title;
    const std::string alone = CrashReporter::BuildReport(0x12345678, nullptr, nullptr, 0x2A, &title);
    EXPECT_EQ(alone.rfind("Unknown exception: (code 0x12345678) at address 00000000 in thread 2A\r\n", 0), 0u) << alone;
    EXPECT_NE(alone.find("Module: \r\nLogical Address: 0000:00000000\r\n\r\n"), std::string::npos) << alone;
    EXPECT_EQ(title, "Exception at 0000:00000000");
    EXPECT_EQ(alone.find("level=3"), std::string::npos);

    InfoApp app;
    const auto address = reinterpret_cast<const void*>(&CrashReporter::StripFolder);
    const std::string withApp = CrashReporter::BuildReport(0xC0000005, address, nullptr, 1, &title);
    EXPECT_EQ(withApp.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << withApp;
    EXPECT_NE(withApp.find("Logical Address: 0001:"), std::string::npos) << withApp;
    EXPECT_EQ(title.rfind("Exception at 0001:", 0), 0u);
    EXPECT_EQ(withApp.substr(withApp.size() - 9), "\r\nlevel=3");
}

TEST(CrashReporterTest, FoldersAndHexTextsAreRead) {
    struct Folder {
        const char* path;
        const char* want;
    } folders[] = {{"C:\\a\\b.exe", "b.exe"}, {"/usr/lib/c.so", "c.so"}, {"a\\b/c", "c"}, {"plain", "plain"}};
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
            EXPECT_EQ(value, h.want) << h.text;
        }
    }
}

TEST(CrashReporterTest, TheUploadIsAssembledByteForByte) {
    const std::string b = "-----------------------------7d3e1f30eec";
    const std::string disposition = "\r\nContent-Disposition: form-data; name=\"";
    const std::string body = CrashReporter::BuildUploadBody({{"zeta", "9"}, {"alpha", "1"}}, "Quillmoor", "1.0",
                                                            "it froze", "Exception at 0001:00000010", "report",
                                                            true, std::string("DM\0O", 4));
    const std::string want = b + disposition + "alpha\"\r\n\r\n1\r\n" + b + disposition + "zeta\"\r\n\r\n9\r\n" + b +
                             disposition + "prod\"\r\n\r\nQuillmoor\r\n" + b + disposition + "version\"\r\n\r\n1.0\r\n" +
                             b + disposition + "usertext\"\r\n\r\nit froze\r\n" + b + disposition +
                             "errortitle\"\r\n\r\nException at 0001:00000010\r\n" + b + disposition +
                             "errortext\"\r\n\r\nreport\r\n" + b + disposition +
                             "demofile\"; filename=\"tarnwick.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                             std::string("DM\0O", 4) + "\r\n" + b + "--\r\n";
    EXPECT_EQ(body, want);
    const std::string plain = CrashReporter::BuildUploadBody({}, "P", "", "", "", "", false, "");
    EXPECT_EQ(plain.find("demofile"), std::string::npos);

    EXPECT_EQ(CrashReporter::BuildUploadRequest("reports.example:8080", "xyz"),
              "POST /deluxe_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; "
              "boundary=---------------------------7d3e1f30eec\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\n"
              "Host: reports.example:8080\r\nContent-Length: 3\r\nConnection: close\r\n\r\nxyz");
}

}  // namespace
