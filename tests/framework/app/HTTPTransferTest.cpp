// The HTTP client: the reply reader fed whole and byte by byte, URL splitting and joining,
// request ids, transfers against servers on the loopback interface (good, refused,
// silent, truncated, endless) and the record and replay of results in demos.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/HTTPTransfer.h"
#include "tests/framework/app/LoopbackServer.h"
#include "tests/framework/app/DemoTestSupport.h"
#include "tests/support/FreshProcess.h"

namespace {

using namespace Orvo;

// Polls until the result leaves busy, for at most the time; a transfer still busy then
// is cancelled, so that a test fails with the aborted result instead of hanging.
int WaitResult(HTTPTransfer& transfer, int milliseconds = 10000) {
    // The deadline is taken once, so a transfer that stays busy is polled for the given time in
    // steps of about 5 ms, and no longer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (transfer.GetResult() == HTTP_RESULT_BUSY && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Cancel is reached only when the deadline passed with the transfer still busy; the result
    // read next is then whatever cancelling left, which the tests compare against their
    // expectation.
    if (transfer.GetResult() == HTTP_RESULT_BUSY) transfer.Cancel();
    // This runs on both paths, so the result returned below is read only after WaitFinished has
    // returned, even when the transfer ended on its own.
    transfer.WaitFinished();
    return transfer.GetResult();
}

// A successful reply's header of exactly the size, status line and closing blank line
// included, filled with lines of at most a few thousand bytes.
std::string HeaderOfSize(size_t total) {
    // A header built here is the status line, then filler lines, then the closing blank line. With
    // total 40: remaining is 40 - 17 - 2 = 21, one filler line of "X", 18 'h' and CR LF, and 17 +
    // 21 + 2 = 40 bytes.
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    std::string header = ok;
    // The total must be at least 19, the status line plus the blank line, and must not be 20 or
    // 21. A remainder of 1 or 2 cannot hold even a line of "X" and CR LF.
    size_t remaining = total - ok.size() - 2;
    while (remaining > 0) {
        size_t line = std::min<size_t>(remaining, 4000);
        // This keeps the last line from being shorter than 3 bytes. With 4002 remaining, 4000
        // would leave 2, so this line takes 3999 and the next is "X\r\n". Each filler line has
        // exactly as many bytes as line says.
        if (remaining - line > 0 && remaining - line < 3) line = remaining - 3;
        header += "X" + std::string(line - 3, 'h') + "\r\n";
        remaining -= line;
    }
    return header + "\r\n";
}

// Each reply is read once in a single Take and once one byte per Take. Both reads must give the
// same result, the same body and the same answer to whether the reader wants more.
TEST(HttpReplyReaderTest, RepliesReadTheSameWholeAndByteByByte) {
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    // wantResult is what Result reports after the bytes, where busy means nothing has failed yet.
    // wantBody is the body collected, and wantEnded means Take returned false to say the reply
    // needs no more bytes.
    struct Case {
        const char* what;
        std::string reply;
        int wantResult;
        std::string wantBody;
        bool wantEnded;
    } cases[] = {
        {"length", ok + "Content-Length: 5\r\n\r\nhelloEXTRA", HTTP_RESULT_BUSY, "hello", true},
        {"length 0 reads to the close", ok + "Content-Length: 0\r\n\r\nall of it", HTTP_RESULT_BUSY, "all of it", false},
        {"no length reads to the close", ok + "\r\nall of it", HTTP_RESULT_BUSY, "all of it", false},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", HTTP_RESULT_BUSY,
         "hello world", true},
        {"gzip coding reads as chunked", ok + "Transfer-Encoding: gzip\r\n\r\n2\r\nab\r\n0\r\n", HTTP_RESULT_BUSY, "ab",
         true},
        {"identity coding is plain", ok + "Transfer-Encoding: identity\r\n\r\n2\r\nab", HTTP_RESULT_BUSY, "2\r\nab",
         false},
        {"a bad chunk line ends the body", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\nmore",
         HTTP_RESULT_BUSY, "abc", true},
        {"moved", "HTTP/1.1 301 Moved\r\nContent-Length: 3\r\n\r\nabc", HTTP_RESULT_HTTP_ERROR, "", true},
        {"not found", "HTTP/1.1 404 Not Found\r\n\r\nabc", HTTP_RESULT_NOT_FOUND, "", true},
        {"a status line without a code", "HTTP/1.1 20\r\n\r\nabc", HTTP_RESULT_HTTP_ERROR, "", true},
        // The code is the three characters from position 9, on both sides of the line's end.
        {"a status line of exactly HTTP/1.1 200", "HTTP/1.1 200\r\n\r\nabc", HTTP_RESULT_BUSY, "abc", false},
        {"a status line of exactly HTTP/1.0 404", "HTTP/1.0 404\r\n\r\nabc", HTTP_RESULT_NOT_FOUND, "", true},
        {"a status line of exactly HTTP/1.1 500", "HTTP/1.1 500\r\n\r\nabc", HTTP_RESULT_HTTP_ERROR, "", true},
        {"a code of four digits starting 200", "HTTP/1.1 2001\r\n\r\nabc", HTTP_RESULT_BUSY, "abc", false},
        {"a code one place late", "HTTP/1.1  200\r\n\r\nabc", HTTP_RESULT_HTTP_ERROR, "", true},
        {"an endless header line", ok + std::string(HttpReplyReader::MAX_HEADER_LINE + 2, 'h'), HTTP_RESULT_HTTP_ERROR,
         "", true},
        {"a header line at the limit", ok + "X: " + std::string(HttpReplyReader::MAX_HEADER_LINE - 3, 'h') + "\r\n\r\nb",
         HTTP_RESULT_BUSY, "b", false},
        {"a whole header at the limit", HeaderOfSize(HttpReplyReader::MAX_HEADER_BYTES) + "b", HTTP_RESULT_BUSY, "b",
         false},
        {"a whole header past the limit", HeaderOfSize(HttpReplyReader::MAX_HEADER_BYTES + 1) + "b",
         HTTP_RESULT_HTTP_ERROR, "", true},
        {"a chunk size beyond the body limit", ok + "Transfer-Encoding: chunked\r\n\r\n7FFFFFFF\r\nabc", HTTP_RESULT_BUSY,
         "abc", false},
        // A size an int cannot hold, or one written negative, is a broken reply, not its end.
        {"a chunk size one past an int", ok + "Transfer-Encoding: chunked\r\n\r\n80000000\r\nabc",
         HTTP_RESULT_HTTP_ERROR, "", true},
        {"a chunk size of 32 bits set", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\nFFFFFFFF\r\nabc",
         HTTP_RESULT_HTTP_ERROR, "ab", true},
        {"a chunk size past 32 bits", ok + "Transfer-Encoding: chunked\r\n\r\n100000000\r\nabc",
         HTTP_RESULT_HTTP_ERROR, "", true},
        {"a chunk size of 32 bits after zeros", ok + "Transfer-Encoding: chunked\r\n\r\n000000003\r\nabc\r\n0\r\n",
         HTTP_RESULT_BUSY, "abc", true},
        {"a negative chunk size", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n-5\r\nabc",
         HTTP_RESULT_HTTP_ERROR, "ab", true},
        {"a lone minus ends the body", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n-\r\nabc",
         HTTP_RESULT_BUSY, "ab", true},
        {"a negative length reads to the close", ok + "Content-Length: -5\r\n\r\nabc", HTTP_RESULT_BUSY, "abc", false},
    };
    for (const Case& c : cases) {
        HttpReplyReader whole;
        // Take's return is true while the reader wants more input. For "length", the reader stops
        // after the five announced bytes, and "EXTRA" is not added to the body.
        const bool wholeGoesOn = whole.Take(c.reply.data(), c.reply.size());
        EXPECT_EQ(whole.Result(), c.wantResult) << c.what;
        EXPECT_EQ(whole.Body(), c.wantBody) << c.what;
        EXPECT_EQ(!wholeGoesOn, c.wantEnded) << c.what;

        HttpReplyReader bytes;
        bool goesOn = true;
        // Feeding stops as soon as Take returns false, so bytes after the reply's end never reach
        // the reader, just as in the whole read.
        for (size_t i = 0; i < c.reply.size() && goesOn; ++i) goesOn = bytes.Take(&c.reply[i], 1);
        EXPECT_EQ(bytes.Result(), c.wantResult) << c.what << " byte by byte";
        EXPECT_EQ(bytes.Body(), c.wantBody) << c.what << " byte by byte";
        EXPECT_EQ(!goesOn, c.wantEnded) << c.what << " byte by byte";
    }
}

// The close of the connection ends a reply well only where the reply had said nothing
// more was to come; the CR LF after a chunk must be one.
TEST(HttpReplyReaderTest, ACloseEndsOnlyACompleteReply) {
    // Unlike the test above, this one feeds every byte whatever Take returns, and then judges the
    // reply by the result after Finish.
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* what;
        std::string reply;
        int want;  // after the close
    } cases[] = {
        {"nothing at all", "", HTTP_RESULT_SOCKET_ERROR},
        {"inside the status line", "HTTP/1.0 2", HTTP_RESULT_SOCKET_ERROR},
        {"inside the header", ok + "Content-Length: 3\r\n", HTTP_RESULT_SOCKET_ERROR},
        {"5 of 1000 bytes", ok + "Content-Length: 1000\r\n\r\nabcde", HTTP_RESULT_SOCKET_ERROR},
        {"all 5 of 5 bytes", ok + "Content-Length: 5\r\n\r\nabcde", HTTP_RESULT_BUSY},
        {"a body to the close", ok + "\r\nabc", HTTP_RESULT_BUSY},
        {"no chunk yet", chunked, HTTP_RESULT_SOCKET_ERROR},
        {"inside a chunk", chunked + "5\r\nab", HTTP_RESULT_SOCKET_ERROR},
        {"without the last chunk", chunked + "2\r\nab\r\n", HTTP_RESULT_SOCKET_ERROR},
        {"with the last chunk", chunked + "2\r\nab\r\n0\r\n\r\n", HTTP_RESULT_BUSY},
        {"junk for the CR", chunked + "2\r\nabX\n0\r\n", HTTP_RESULT_HTTP_ERROR},
        {"junk for the LF", chunked + "2\r\nab\rX0\r\n", HTTP_RESULT_HTTP_ERROR},
        {"no status line", "Content-Length: 3\r\n\r\nabc", HTTP_RESULT_HTTP_ERROR},
        {"only a blank line", "\r\n", HTTP_RESULT_HTTP_ERROR},
    };
    for (const Case& c : cases) {
        // A step of size + 1 makes one Take of the whole reply, since the length is capped by what
        // is left. For the empty reply the loop body never runs and only Finish is called. A step
        // of 1 feeds byte by byte.
        for (size_t step : {c.reply.size() + 1, size_t(1)}) {
            HttpReplyReader reader;
            for (size_t at = 0; at < c.reply.size(); at += step) {
                reader.Take(c.reply.data() + at, std::min(step, c.reply.size() - at));
            }
            // Finish stands for the peer closing the connection. A reply still waiting for
            // announced bytes, a chunk or the last chunk turns into the socket error, while a
            // reply with no announced end counts as complete.
            reader.Finish();
            EXPECT_EQ(reader.Result(), c.want) << c.what << (step == 1 ? " byte by byte" : "");
        }
    }
}

TEST(HttpReplyReaderTest, BodiesAreCappedOnBothSidesOfTheLimit) {
    const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
    // With extra 0 the body is exactly MAX_BODY_BYTES and is still accepted; with extra 1 it is
    // one byte over and the reader fails with the HTTP error and stops asking for more.
    for (size_t extra : {size_t(0), size_t(1)}) {
        HttpReplyReader reader;
        reader.Take(header.data(), header.size());
        // This allocates MAX_BODY_BYTES plus one byte at most and hands it all over in one Take,
        // so the limit is checked within a single call.
        const std::string body(HttpReplyReader::MAX_BODY_BYTES + extra, 'b');
        const bool goesOn = reader.Take(body.data(), body.size());
        EXPECT_EQ(goesOn, extra == 0) << extra;
        EXPECT_EQ(reader.Result(), extra == 0 ? HTTP_RESULT_BUSY : HTTP_RESULT_HTTP_ERROR) << extra;
    }
}

// A URL without a scheme still parses. A missing port gives 80 and a missing path gives "/". A
// port that is not a number gives 0 while the host and path are kept.
TEST(HTTPTransferTest, UrlsSplitIntoHostPortAndPath) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://example.org/a/b?c", "example.org", 80, "/a/b?c"},
        {"reports.example:8080/up/load", "reports.example", 8080, "/up/load"},
        {"http://example.org", "example.org", 80, "/"},
        {"http://example.org:x/", "example.org", 0, "/"},
    };
    for (const Case& c : cases) {
        HTTPTransfer transfer;
        transfer.ParseUrl(c.url);
        EXPECT_EQ(transfer.mHostName, c.host) << c.url;
        EXPECT_EQ(transfer.mPortNumber, c.port) << c.url;
        EXPECT_EQ(transfer.mRequestPath, c.path) << c.url;
        // Parsing a URL alone moves the transfer from idle to busy, as the id tests below also
        // rely on.
        EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY) << c.url;
    }
    HTTPTransfer transfer;
    transfer.ParseUrl("reports.example:8080/up");
    // A GET is HTTP/1.0 with a User-Agent, the Host without its port, and Connection: close, so
    // the server ends the reply by closing the connection.
    EXPECT_EQ(transfer.GetRequestText(),
              "GET /up HTTP/1.0\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\nHost: reports.example\r\n"
              "Connection: close\r\n\r\n");
    // A POST adds a form Content-Type and a Content-Length counted from the body, 3 for "a=1", and
    // the body follows the blank line directly.
    EXPECT_EQ(transfer.PostRequestText("a=1"),
              "POST /up HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "User-Agent: Mozilla/4.0 (compatible; tarnwick)\r\nHost: reports.example\r\nContent-Length: 3\r\n"
              "Connection: close\r\n\r\na=1");
}

// A full URL replaces the base. A leading slash replaces the base's whole path. Anything else
// replaces the path's last segment, so "x/y" with "z" gives "x/z". A base without a path acts as
// if its path were "/".
TEST(HTTPTransferTest, RelativeUrlsJoinTheirBase) {
    struct Case {
        const char* base;
        const char* relative;
        const char* want;
    } cases[] = {
        {"http://a.org/x/y", "http://b.org/z", "http://b.org/z"},
        {"http://a.org/x/y", "/z", "http://a.org/z"},
        {"http://a.org", "/z", "http://a.org/z"},
        {"http://a.org/x/y", "z", "http://a.org/x/z"},
        {"http://a.org", "z", "http://a.org/z"},
    };
    for (const Case& c : cases) EXPECT_EQ(HTTPTransfer::JoinUrl(c.base, c.relative), c.want) << c.relative;
}

TEST(HTTPTransferTest, TheGlobalTransfersFirstRequestCarriesId3) {
    // The expectations depend on gHttpTransfer never having started a request before, because its
    // id must still be 1.
    testsupport::InAFreshProcess([] {
        EXPECT_EQ(gHttpTransfer.mRequestId, 1);
        EXPECT_EQ(gHttpTransfer.GetResult(), HTTP_RESULT_IDLE);
        // Starting one request takes two ids, so the first request of the global transfer carries
        // 3.
        gHttpTransfer.ParseUrl("http://127.0.0.1:1/");
        EXPECT_EQ(gHttpTransfer.mRequestId, 3);
        gHttpTransfer.Clear();
    });
}

TEST(HTTPTransferTest, EachRequestStartTakesTwoIds) {
    HTTPTransfer transfer;
    const int first = transfer.mRequestId;
    transfer.ParseUrl("http://127.0.0.1/");
    // Each ParseUrl advances the id by 2 and Clear by 1 more, so with a first id of 1 the ids go
    // 1, 3, 4.
    EXPECT_EQ(transfer.mRequestId, first + 2);
    transfer.Clear();
    EXPECT_EQ(transfer.mRequestId, first + 3);
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_IDLE);
}

TEST(HTTPTransferTest, AGetReadsTheBodyFromALocalServer) {
    // The handler ignores the request it was given; the test reads the request afterwards through
    // server.Request.
    LoopbackServer server([](int fd, const std::string&) {
        SendText(fd, "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nanswer");
    });
    HTTPTransfer transfer;
    transfer.StartGet(server.Url("/path?q=1"));
    EXPECT_EQ(WaitResult(transfer), HTTP_RESULT_DONE);
    EXPECT_EQ(transfer.GetBody(), "answer");
    // mAnnouncedLength holds the reply's Content-Length, 6 here, apart from the body that was
    // actually read.
    EXPECT_EQ(transfer.mAnnouncedLength, 6);
    // Request stops the server and joins its thread, so the whole request is read. rfind with
    // position 0 tests only that the request starts with the line.
    EXPECT_EQ(server.Request().rfind("GET /path?q=1 HTTP/1.0\r\n", 0), 0u) << server.Request();
}

// Sends blocks until the client goes away.
void SendForever(int fd, const std::string& block) {
    // The loop ends once send returns 0 or -1, that is when the client has closed or reset the
    // connection. MSG_NOSIGNAL turns the broken pipe into an error return instead of a SIGPIPE
    // that would end the test program.
    while (send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
    }
}

// Each case checks the result. maxBody bounds what GetBody may hold on every path, errors
// included, and wantBody is compared only for results that are done.
TEST(HTTPTransferTest, HostileServersEndWithAResultInBoundedTime) {
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    struct Case {
        const char* what;
        std::function<void(int)> reply;
        int want;
        std::string wantBody;  // checked when the reply has a known end
        size_t maxBody;
    } cases[] = {
        {"truncated", [&](int fd) { SendText(fd, ok + "Content-Length: 10\r\n\r\nabcd"); }, HTTP_RESULT_SOCKET_ERROR,
         "", 4},
        {"5 of 1000 announced bytes", [&](int fd) { SendText(fd, ok + "Content-Length: 1000\r\n\r\nabcde"); },
         HTTP_RESULT_SOCKET_ERROR, "", 5},
        {"closes before any header", [](int) {}, HTTP_RESULT_SOCKET_ERROR, "", 0},
        {"closes inside the status line", [](int fd) { SendText(fd, "HTTP/1.0 20"); }, HTTP_RESULT_SOCKET_ERROR, "", 0},
        {"closes inside the header", [&](int fd) { SendText(fd, ok + "Content-Length: 3\r\n"); },
         HTTP_RESULT_SOCKET_ERROR, "", 0},
        {"truncated inside a chunk",
         [&](int fd) { SendText(fd, ok + "Transfer-Encoding: chunked\r\n\r\n10\r\nabc"); }, HTTP_RESULT_SOCKET_ERROR,
         "", 3},
        {"chunks without the last one",
         [&](int fd) { SendText(fd, ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"); },
         HTTP_RESULT_SOCKET_ERROR, "", 3},
        {"no status line", [](int fd) { SendText(fd, "Content-Length: 3\r\n\r\nabc"); }, HTTP_RESULT_HTTP_ERROR, "", 0},
        {"junk after a chunk",
         [&](int fd) { SendText(fd, ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n"); },
         HTTP_RESULT_HTTP_ERROR, "", 3},
        {"a body read to the close", [&](int fd) { SendText(fd, ok + "\r\nall of it"); }, HTTP_RESULT_DONE,
         "all of it", 9},
        {"slow, a byte at a time",
         [&](int fd) {
             // About 3 ms between bytes gives a slow reply, far below the silence setting, that
             // must still be reassembled correctly.
             for (char c : ok + "Content-Length: 4\r\n\r\nslow") {
                 SendText(fd, std::string(1, c));
                 std::this_thread::sleep_for(std::chrono::milliseconds(3));
             }
         },
         HTTP_RESULT_DONE, "slow", 4},
        {"endless body",
         [&](int fd) {
             SendText(fd, ok + "\r\n");
             // After a header with no length, the server sends 64 KiB blocks until the client
             // closes, so only the body limit can end the transfer.
             SendForever(fd, std::string(65536, 'x'));
         },
         HTTP_RESULT_HTTP_ERROR, "", HttpReplyReader::MAX_BODY_BYTES},
        {"oversized announced length",
         [&](int fd) {
             // The announced length alone does not fail the transfer here. The body that keeps
             // coming is capped at MAX_BODY_BYTES, and the transfer ends with the HTTP error.
             SendText(fd, ok + "Content-Length: 2000000000\r\n\r\n");
             SendForever(fd, std::string(65536, 'x'));
         },
         HTTP_RESULT_HTTP_ERROR, "", HttpReplyReader::MAX_BODY_BYTES},
        {"endless chunks",
         [&](int fd) {
             SendText(fd, ok + "Transfer-Encoding: chunked\r\n\r\n");
             // Each block is one well-formed chunk of 0x8000 bytes, so only the body limit, not a
             // chunk error, can end the reply.
             SendForever(fd, "8000\r\n" + std::string(0x8000, 'c') + "\r\n");
         },
         HTTP_RESULT_HTTP_ERROR, "", HttpReplyReader::MAX_BODY_BYTES},
        {"endless header line", [](int fd) { SendForever(fd, std::string(65536, 'h')); }, HTTP_RESULT_HTTP_ERROR, "", 0},
        {"endless header of short lines",
         [&](int fd) {
             SendText(fd, ok);
             // Short header lines never bring the blank line, so the header grows until the limit
             // on the whole header ends it.
             SendForever(fd, "X-Filler: 1\r\n");
         },
         HTTP_RESULT_HTTP_ERROR, "", 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own server and transfer. c is captured by reference and stays alive
        // past the server's destructor, which joins the handler thread.
        LoopbackServer server([&c](int fd, const std::string&) { c.reply(fd); });
        HTTPTransfer transfer;
        transfer.StartGet(server.Url());
        // Twenty seconds leaves room for the endless cases, which must each end on a limit well
        // within that time.
        EXPECT_EQ(WaitResult(transfer, 20000), c.want) << c.what;
        const std::string body = transfer.GetBody();
        EXPECT_LE(body.size(), c.maxBody) << c.what;
        if (c.want == HTTP_RESULT_DONE) {
            EXPECT_EQ(body, c.wantBody) << c.what;
        }
    }
}

// A server that trickles bytes for ever never ends the reply: the owner's Cancel does,
// within one socket wait, and nothing the server sent is kept beyond the body limit.
TEST(HTTPTransferTest, CancelEndsATransferThatNeverEnds) {
    LoopbackServer server([](int fd, const std::string&) {
        // After the header, the server sends one byte about every 5 ms until the client closes, so
        // neither a limit nor the connection's end comes within the test's time.
        SendText(fd, "HTTP/1.0 200 OK\r\n\r\n");
        while (send(fd, "t", 1, MSG_NOSIGNAL) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    HTTPTransfer transfer;
    transfer.StartGet(server.Url());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // After 150 ms bytes have arrived but no limit is near, so the transfer must still be busy.
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY);
    // While busy, GetBody shows nothing, although bytes of the body have already arrived.
    EXPECT_EQ(transfer.GetBody(), "");
    transfer.Cancel();
    transfer.WaitFinished();
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_ABORTED);
    // After WaitFinished the worker has ended, so Cancel did not leave a thread behind.
    EXPECT_FALSE(transfer.mWorkerRunning);
}

TEST(HTTPTransferTest, CancelEndsASilentTransferAsAborted) {
    LoopbackServer server([](int fd, const std::string&) {
        SendText(fd, "HTTP/1.0 200 OK\r\n");
        // The server goes quiet for 600 ms, and the Cancel at 100 ms falls inside that silence, so
        // the result must be aborted, not a socket error.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    });
    HTTPTransfer transfer;
    transfer.StartGet(server.Url());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY);
    transfer.Cancel();
    transfer.WaitFinished();
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_ABORTED);
}

// A server that takes the connection and then says nothing ends the transfer with a
// socket error once the silence lasts the object's setting (30 s unless changed).
TEST(HTTPTransferTest, ASilentServerEndsTheTransferAfterTheSetting) {
    EXPECT_EQ(HTTPTransfer().mSilenceTimeoutMs, 30000);
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    for (const std::string& said : {std::string(), ok, ok + "Content-Length: 9\r\n\r\nabc"}) {
        // release is declared before the server, so it outlives the server's destructor, which
        // joins the handler thread that polls it.
        std::atomic<bool> release{false};
        LoopbackServer server([&](int fd, const std::string&) {
            SendText(fd, said);
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        HTTPTransfer transfer;
        // The silence setting is lowered to 300 ms so the three cases cover nothing said, a status
        // line only, and 3 of 9 announced body bytes.
        transfer.mSilenceTimeoutMs = 300;
        transfer.StartGet(server.Url());
        // The wait of up to 60 s is far above the 300 ms setting, so reaching the socket error
        // proves the silence setting ended the transfer rather than WaitResult's cancel, which
        // would give aborted.
        EXPECT_EQ(WaitResult(transfer, 60000), HTTP_RESULT_SOCKET_ERROR) << said.size() << " bytes said";
        EXPECT_FALSE(transfer.mWorkerRunning);
        // This is set only after the checks, so the server keeps the connection open for the whole
        // silence; then the handler returns and the server's destructor at the end of the
        // iteration can join.
        release = true;
    }
}

// A server that is never silent for long, sending a byte now and then, ends the transfer
// with a socket error once the whole transfer has taken the object's setting (3 minutes
// unless changed); so does one whose chunk size cannot be a size, with the HTTP error.
TEST(HTTPTransferTest, ATricklingServerEndsTheTransferAtTheTotalDeadline) {
    // A byte every 20 ms never lets the silence setting run out, so in the first two cases only
    // the total deadline of 400 ms set below ends the transfer.
    EXPECT_EQ(HTTPTransfer().mTotalTimeoutMs, 180000);
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    struct Case {
        const char* what;
        std::string header;
        int want;
    } cases[] = {
        {"a body to the close", ok + "\r\n", HTTP_RESULT_SOCKET_ERROR},
        {"chunks", ok + "Transfer-Encoding: chunked\r\n\r\n7FFFFFFF\r\n", HTTP_RESULT_SOCKET_ERROR},
        {"a chunk size of 32 bits set", ok + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n", HTTP_RESULT_HTTP_ERROR},
        {"a negative chunk size", ok + "Transfer-Encoding: chunked\r\n\r\n-5\r\n", HTTP_RESULT_HTTP_ERROR},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&c](int fd, const std::string&) {
            SendText(fd, c.header);
            while (send(fd, "t", 1, MSG_NOSIGNAL) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        HTTPTransfer transfer;
        transfer.mTotalTimeoutMs = 400;
        transfer.StartGet(server.Url());
        EXPECT_EQ(WaitResult(transfer, 20000), c.want) << c.what;
        EXPECT_FALSE(transfer.mWorkerRunning) << c.what;
    }
}

TEST(HTTPTransferTest, FailuresToReachAServerHaveTheirCodes) {
    // A port that was just free and has no listener.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Binding port 0 lets the system pick a free loopback port, and getsockname reads which one.
    // After close no one listens there, so a connect to it is expected to be refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);

    struct Case {
        std::string url;
        int want;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", HTTP_RESULT_CONNECT_FAILED},
        {"http://no-such-host.invalid/", HTTP_RESULT_RESOLVE_FAILED},
        {"http://127.0.0.1/a b", HTTP_RESULT_SEND_FAILED},
        {"http://127.0.0.1/a\r\nX-Injected: 1", HTTP_RESULT_SEND_FAILED},
    };
    for (const Case& c : cases) {
        HTTPTransfer transfer;
        transfer.StartGet(c.url);
        EXPECT_EQ(WaitResult(transfer, 20000), c.want) << c.url;
    }
}

TEST(HTTPTransferTest, ResultsAreRecordedOncePerChangeAndReplayedWithoutANetwork) {
    std::string recordedBody;
    int recordedId = 0;
    DemoTest::DemoApp recorder;
    {
        LoopbackServer server([](int fd, const std::string&) {
            // The 200 ms pause keeps the transfer busy across both GetResult calls below, so the
            // recording shows whether repeated reads of the same result add a command.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SendText(fd, "HTTP/1.0 200 OK\r\n\r\nreplayed body");
        });
        recorder.mRecordingDemo = true;
        HTTPTransfer transfer;
        transfer.StartGet(server.Url());
        // Two reads of the same busy result are recorded as one command, since only a change adds
        // one.
        EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY);
        EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY);
        EXPECT_EQ(WaitResult(transfer), HTTP_RESULT_DONE);
        recordedBody = transfer.GetBody();
        // The id is kept so that the replay below can be given the id the recorded transfer had.
        recordedId = transfer.mRequestId;
        recorder.mRecordingDemo = false;
    }
    EXPECT_EQ(recordedBody, "replayed body");
    // Two commands: busy with no body, then done with the body.
    EXPECT_EQ(recorder.mDemoBuffer.BitLength(), 2 * (10 + 32 + 8 + 16) + 8 * 13);

    DemoTest::DemoApp player;
    player.mPlayingDemo = true;
    // The player reads the recorder's buffer from its start, so it sees exactly the two commands
    // written above.
    player.mDemoBuffer = recorder.mDemoBuffer;
    player.mDemoBuffer.RewindRead();
    HTTPTransfer transfer;
    // Nothing at this URL is contacted for the result; the result and body must come from the
    // buffer being replayed.
    transfer.StartGet("http://127.0.0.1:1/");
    // A replayed process numbers its transfers as the recorded one did; here the ids of
    // this test program's earlier transfers are passed over.
    transfer.mRequestId = recordedId;
    transfer.WaitFinished();
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_DONE);
    EXPECT_EQ(transfer.GetBody(), "replayed body");
    EXPECT_FALSE(transfer.mPending);
    // AtEnd shows that the replay used both recorded commands and left no bits unread.
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    player.mPlayingDemo = false;
}

}  // namespace
