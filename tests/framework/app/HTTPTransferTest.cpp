// The HTTP client: the reply reader fed whole and byte by byte, URL splitting and joining,
// request ids, transfers against servers on the loopback interface (good, refused,
// silent, truncated, endless) and the record and replay of results in demos.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/HTTPTransfer.h"
#include "tests/framework/app/DemoTestSupport.h"

namespace {

using namespace Orvo;

// A server on 127.0.0.1 that answers one connection with the handler, on its own thread.
class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int fd, const std::string& request)> handler)
        : mHandler(std::move(handler)) {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t size = sizeof(address);
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
        listen(mListener, 1);
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        shutdown(mListener, SHUT_RDWR);
        close(mListener);
        mThread.join();
    }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    std::string mRequest;

private:
    void Serve() {
        const int fd = accept(mListener, nullptr, nullptr);
        if (fd < 0) return;
        char chunk[4096];
        while (mRequest.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
            if (got <= 0) break;
            mRequest.append(chunk, size_t(got));
        }
        mHandler(fd, mRequest);
        close(fd);
    }

    std::function<void(int, const std::string&)> mHandler;
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
};

void SendText(int fd, const std::string& text) { (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Polls until the result leaves busy, for at most the time.
int WaitResult(HTTPTransfer& transfer, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (transfer.GetResult() == HTTP_RESULT_BUSY && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    transfer.WaitFinished();
    return transfer.GetResult();
}

TEST(HttpReplyReaderTest, RepliesReadTheSameWholeAndByteByByte) {
    const std::string ok = "HTTP/1.0 200 OK\r\n";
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
        {"an endless header line", ok + std::string(HttpReplyReader::MAX_HEADER_LINE + 2, 'h'), HTTP_RESULT_HTTP_ERROR,
         "", true},
        {"a header line at the limit", ok + "X: " + std::string(HttpReplyReader::MAX_HEADER_LINE - 3, 'h') + "\r\n\r\nb",
         HTTP_RESULT_BUSY, "b", false},
    };
    for (const Case& c : cases) {
        HttpReplyReader whole;
        const bool wholeGoesOn = whole.Take(c.reply.data(), c.reply.size());
        EXPECT_EQ(whole.Result(), c.wantResult) << c.what;
        EXPECT_EQ(whole.Body(), c.wantBody) << c.what;
        EXPECT_EQ(!wholeGoesOn, c.wantEnded) << c.what;

        HttpReplyReader bytes;
        bool goesOn = true;
        for (size_t i = 0; i < c.reply.size() && goesOn; ++i) goesOn = bytes.Take(&c.reply[i], 1);
        EXPECT_EQ(bytes.Result(), c.wantResult) << c.what << " byte by byte";
        EXPECT_EQ(bytes.Body(), c.wantBody) << c.what << " byte by byte";
        EXPECT_EQ(!goesOn, c.wantEnded) << c.what << " byte by byte";
    }
}

TEST(HttpReplyReaderTest, BodiesAreCappedOnBothSidesOfTheLimit) {
    const std::string header = "HTTP/1.0 200 OK\r\n\r\n";
    for (size_t extra : {size_t(0), size_t(1)}) {
        HttpReplyReader reader;
        reader.Take(header.data(), header.size());
        const std::string body(HttpReplyReader::MAX_BODY_BYTES + extra, 'b');
        const bool goesOn = reader.Take(body.data(), body.size());
        EXPECT_EQ(goesOn, extra == 0) << extra;
        EXPECT_EQ(reader.Result(), extra == 0 ? HTTP_RESULT_BUSY : HTTP_RESULT_HTTP_ERROR) << extra;
    }
}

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
        EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY) << c.url;
    }
    HTTPTransfer transfer;
    transfer.ParseUrl("reports.example:8080/up");
    EXPECT_EQ(transfer.GetRequestText(),
              "GET /up HTTP/1.0\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\nHost: reports.example\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(transfer.PostRequestText("a=1"),
              "POST /up HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "User-Agent: Mozilla/4.0 (compatible; tarnwick)\r\nHost: reports.example\r\nContent-Length: 3\r\n"
              "Connection: close\r\n\r\na=1");
}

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

TEST(HTTPTransferTest, EachRequestStartTakesTwoIds) {
    HTTPTransfer transfer;
    const int first = transfer.mRequestId;
    transfer.ParseUrl("http://127.0.0.1/");
    EXPECT_EQ(transfer.mRequestId, first + 2);
    transfer.Clear();
    EXPECT_EQ(transfer.mRequestId, first + 3);
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_IDLE);
}

TEST(HTTPTransferTest, AGetReadsTheBodyFromALocalServer) {
    LoopbackServer server([](int fd, const std::string&) {
        SendText(fd, "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nanswer");
    });
    HTTPTransfer transfer;
    transfer.StartGet(server.Url("/path?q=1"));
    EXPECT_EQ(WaitResult(transfer), HTTP_RESULT_DONE);
    EXPECT_EQ(transfer.GetBody(), "answer");
    EXPECT_EQ(transfer.mAnnouncedLength, 6);
    EXPECT_EQ(server.mRequest.rfind("GET /path?q=1 HTTP/1.0\r\n", 0), 0u) << server.mRequest;
}

TEST(HTTPTransferTest, HostileServersEndWithAResultInBoundedTime) {
    struct Case {
        const char* what;
        std::function<void(int)> reply;
        int want;
        size_t maxBody;
    } cases[] = {
        {"truncated", [](int fd) { SendText(fd, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabcd"); }, HTTP_RESULT_DONE, 4},
        {"closes before any header", [](int) {}, HTTP_RESULT_DONE, 0},
        {"endless body",
         [](int fd) {
             SendText(fd, "HTTP/1.0 200 OK\r\n\r\n");
             const std::string block(65536, 'x');
             while (send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
             }
         },
         HTTP_RESULT_HTTP_ERROR, HttpReplyReader::MAX_BODY_BYTES},
        {"endless header",
         [](int fd) {
             const std::string block(65536, 'h');
             while (send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
             }
         },
         HTTP_RESULT_HTTP_ERROR, 0},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&c](int fd, const std::string&) { c.reply(fd); });
        HTTPTransfer transfer;
        transfer.StartGet(server.Url());
        EXPECT_EQ(WaitResult(transfer, 20000), c.want) << c.what;
        EXPECT_LE(transfer.GetBody().size(), c.maxBody) << c.what;
    }
}

TEST(HTTPTransferTest, CancelEndsASilentTransferAsAborted) {
    LoopbackServer server([](int fd, const std::string&) {
        SendText(fd, "HTTP/1.0 200 OK\r\n");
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

TEST(HTTPTransferTest, FailuresToReachAServerHaveTheirCodes) {
    // A port that was just free and has no listener.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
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
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SendText(fd, "HTTP/1.0 200 OK\r\n\r\nreplayed body");
        });
        recorder.mRecordingDemo = true;
        HTTPTransfer transfer;
        transfer.StartGet(server.Url());
        EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY);
        EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_BUSY);
        EXPECT_EQ(WaitResult(transfer), HTTP_RESULT_DONE);
        recordedBody = transfer.GetBody();
        recordedId = transfer.mRequestId;
        recorder.mRecordingDemo = false;
    }
    EXPECT_EQ(recordedBody, "replayed body");
    // Two commands: busy with no body, then done with the body.
    EXPECT_EQ(recorder.mDemoBuffer.BitLength(), 2 * (10 + 32 + 8 + 16) + 8 * 13);

    DemoTest::DemoApp player;
    player.mPlayingDemo = true;
    player.mDemoBuffer = recorder.mDemoBuffer;
    player.mDemoBuffer.RewindRead();
    HTTPTransfer transfer;
    transfer.StartGet("http://127.0.0.1:1/");
    // A replayed process numbers its transfers as the recorded one did; here the ids of
    // this test program's earlier transfers are passed over.
    transfer.mRequestId = recordedId;
    transfer.WaitFinished();
    EXPECT_EQ(transfer.GetResult(), HTTP_RESULT_DONE);
    EXPECT_EQ(transfer.GetBody(), "replayed body");
    EXPECT_FALSE(transfer.mPending);
    EXPECT_TRUE(player.mDemoBuffer.AtEnd());
    player.mPlayingDemo = false;
}

}  // namespace
