// HTTPTransfer.cpp - request texts and URL splitting, the worker that connects, sends and
// reads the reply, and the record and replay of results in demos.
#include "framework/app/HTTPTransfer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/app/CrashHandler.h"
#include "framework/app/DemoCommand.h"
#include "framework/app/OrvoAppBase.h"
#include "platform/Time.h"
#include "platform/Winsock.h"

namespace Orvo {
namespace {

// Request ids start at 1; drawing one is atomic, so two draws never get the same id, and demo
// records are matched to a transfer by this id.
std::atomic<int> gNextHttpRequestId{1};

// The worker waits on the socket in 100 ms slices, so it checks the stop flags and the deadlines
// at least that often.
constexpr int SOCKET_WAIT_MS = 100;
constexpr int RECEIVE_CHUNK = 256;
constexpr int WAIT_STEP_MS = 20;
constexpr char USER_AGENT_LINE[] = "User-Agent: Mozilla/4.0 (compatible; tarnwick)\r\n";
// A demo string holds at most this many bytes (its length is a 16-bit value).
constexpr size_t MAX_RECORDED_BODY = 32767;

// Blanks and control characters would let a URL add lines of its own to the request.
bool IsSafeUrlText(const std::string& text) {
    for (char c : text) {
        const auto byte = uint8_t(c);
        // This rejects space, tab, CR, LF and every other byte up to 0x20, as well as DEL; bytes
        // above 0x7F pass.
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace

HTTPTransfer::HTTPTransfer() : mRequestId(gNextHttpRequestId++) {}

HTTPTransfer::~HTTPTransfer() {
    // Cancel stops the worker's loops, which then clear mWorkerRunning as their last step; only
    // after that is the thread joined and the object freed.
    Cancel();
    while (mWorkerRunning.load()) win32::Sleep(WAIT_STEP_MS);
    JoinWorker();
}

void HTTPTransfer::JoinWorker() {
    if (mWorker.joinable()) mWorker.join();
}

void HTTPTransfer::SetBody(const std::string& body) {
    std::lock_guard<std::mutex> lock(mBodyLock);
    mBody = body;
}

void HTTPTransfer::StartGet(const std::string& url) {
    mBaseUrl.clear();
    mRelativeUrl = url;
    // ParseUrl runs first because it clears the old state and sets the host and path that the
    // request text reads.
    ParseUrl(url);
    mRequestText = GetRequestText();
    StartThread();
}

void HTTPTransfer::StartGet(const std::string& base, const std::string& relative) {
    const std::string url = JoinUrl(base, relative);
    ParseUrl(url);
    mBaseUrl = base;
    mRelativeUrl = relative;
    mRequestText = GetRequestText();
    StartThread();
}

void HTTPTransfer::StartPost(const std::string& url, const std::string& form) {
    mBaseUrl.clear();
    mRelativeUrl = url;
    ParseUrl(url);
    // Content-Length is the form's byte count, and the form follows the blank line as the body.
    mRequestText = PostRequestText(form);
    StartThread();
}

void HTTPTransfer::StartPost(const std::string& base, const std::string& relative, const std::string& form) {
    const std::string url = JoinUrl(base, relative);
    ParseUrl(url);
    mBaseUrl = base;
    mRelativeUrl = relative;
    mRequestText = PostRequestText(form);
    StartThread();
}

void HTTPTransfer::SendPreparedRequest(const std::string& url, const std::string& request) {
    ParseUrl(url);
    mBaseUrl.clear();
    mRelativeUrl.clear();
    // The caller's text is sent unchanged; only the host and port are taken from the url.
    mRequestText = request;
    StartThread();
}

std::string HTTPTransfer::GetRequestText() const {
    // The request uses HTTP/1.0 with Connection: close, so the server closing the connection can
    // mark the end of the reply.
    return "GET " + mRequestPath + " HTTP/1.0\r\n" + USER_AGENT_LINE + "Host: " + mHostName +
           "\r\nConnection: close\r\n\r\n";
}

std::string HTTPTransfer::PostRequestText(const std::string& form) const {
    return "POST " + mRequestPath + " HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           USER_AGENT_LINE + "Host: " + mHostName + "\r\nContent-Length: " + std::to_string(form.size()) +
           "\r\nConnection: close\r\n\r\n" + form;
}

void HTTPTransfer::Cancel() {
    // mAbortRequested makes the finished worker report HTTP_RESULT_ABORTED, and mStopRequested
    // makes its loops exit.
    mAbortRequested = true;
    mStopRequested = true;
}

void HTTPTransfer::Clear() {
    if (mWorkerRunning.load()) {
        Cancel();
        WaitFinished();
    }
    JoinWorker();
    mResultCode = HTTP_RESULT_IDLE;
    mRecordedResult = HTTP_RESULT_IDLE;
    // A fresh id ensures that a recorded or replayed result of the previous request is never taken
    // for the next one.
    mRequestId = gNextHttpRequestId++;
    SetBody("");
    mFullUrl.clear();
    mRequestText.clear();
    mRequestPath.clear();
    mStopRequested = false;
    mAbortRequested = false;
}

void HTTPTransfer::WaitFinished() {
    const OrvoAppBase* app = gAppBase;
    while (mPending.load()) {
        // In live mode, each poll also records any change of the result, and the loop sleeps 20 ms
        // between polls until the worker clears mPending.
        const bool replayed = SyncDemoResult();
        if (app != nullptr && app->mDemoSession.IsReplaying()) {
            // No worker runs in playback: the wait ends with the replayed final result, or
            // when the stream holds no further result for this transfer now.
            const int result = mResultCode.load();
            // A replayed result other than busy or idle is final, which ends the wait.
            if (result != HTTP_RESULT_BUSY && result != HTTP_RESULT_IDLE) mPending = false;
            if (!replayed) return;
            continue;
        }
        win32::Sleep(WAIT_STEP_MS);
    }
}

int HTTPTransfer::GetResult() {
    SyncDemoResult();
    return mResultCode.load();
}

std::string HTTPTransfer::GetBody() {
    // While the request is busy the body is returned empty, without touching the demo stream.
    if (mResultCode.load() == HTTP_RESULT_BUSY) return "";
    SyncDemoResult();
    std::lock_guard<std::mutex> lock(mBodyLock);
    return mBody;
}

std::string HTTPTransfer::JoinUrl(const std::string& base, const std::string& relative) {
    if (relative.compare(0, 7, "http://") == 0) return relative;
    if (!relative.empty() && relative[0] == '/') {
        const size_t slash = base.find('/', 7);
        return slash == std::string::npos ? base + relative : base.substr(0, slash) + relative;
    }
    const size_t last = base.rfind('/');
    if (last == std::string::npos || last < 7) return base + "/" + relative;
    return base.substr(0, last + 1) + relative;
}

void HTTPTransfer::ParseUrl(const std::string& url) {
    Clear();
    mRequestId = gNextHttpRequestId++;
    mFullUrl = url;
    mStopRequested = false;
    mAbortRequested = false;
    mResultCode = HTTP_RESULT_BUSY;
    SetBody("");
    mAnnouncedLength = 0;
    mPortNumber = 80;
    size_t hostStart = 0;
    const size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        mScheme = url.substr(0, slashes > 0 ? slashes - 1 : 0);
        hostStart = slashes + 2;
    }
    const size_t pathStart = url.find('/', hostStart);
    if (pathStart == std::string::npos) {
        mHostName = url.substr(hostStart);
        mRequestPath = "/";
    } else {
        mHostName = url.substr(hostStart, pathStart - hostStart);
        mRequestPath = url.substr(pathStart);
    }
    const size_t colon = mHostName.find(':');
    if (colon != std::string::npos) {
        // In "h:8080" the port is 8080; text after the colon that has no leading digits gives port
        // 0 through atoi.
        mPortNumber = std::atoi(mHostName.c_str() + colon + 1);
        mHostName.resize(colon);
    }
}

void HTTPTransfer::StartThread() {
    // mPending is set before any return, so that WaitFinished and playback see the request as
    // outstanding.
    mPending = true;
    const OrvoAppBase* app = gAppBase;
    // During playback no worker starts, and the result arrives from the demo stream through
    // SyncDemoResult.
    if (app != nullptr && app->mDemoSession.IsReplaying()) return;
    // A URL with blanks or control characters is not sent: they would end the request
    // line early and let the URL write headers of its own.
    if (!IsSafeUrlText(mFullUrl)) {
        mResultCode = HTTP_RESULT_SEND_FAILED;
        mPending = false;
        return;
    }
    // A previous worker that has finished is joined first, because assigning to a joinable
    // std::thread terminates the program.
    JoinWorker();
    mWorkerRunning = true;
    mWorker = std::thread([this] {
        const CrashHandler::ThreadStack crashStack;
        RunTransfer();
    });
}

void HTTPTransfer::SetFailure(int code) {
    // Once the code is no longer busy, RunTransfer's compare-exchange leaves it in place instead
    // of replacing it with done.
    mResultCode = code;
    mStopRequested = true;
}

// Every step of a transfer passes here, so the whole transfer's deadline is kept here too.
bool HTTPTransfer::WaitForSocket(bool read, bool write) {
    // The silence limit restarts at every wait, while mDeadline counts from the start of the
    // transfer.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(mSilenceTimeoutMs);
    while (true) {
        // A stop returns true without setting a failure, so each caller checks the stop flag again
        // itself.
        if (mStopRequested.load()) return true;
        if (std::chrono::steady_clock::now() >= mDeadline) {
            SetFailure(HTTP_RESULT_SOCKET_ERROR);
            return false;
        }
        bool exception = false;
        const int ready = win32::WaitSocket(mSocketHandle, read, write, SOCKET_WAIT_MS, &exception);
        // A return of 0 means the 100 ms slice passed with no readiness.
        if (ready == win32::SOCKET_ERROR || exception || (ready == 0 && std::chrono::steady_clock::now() >= giveUp)) {
            SetFailure(HTTP_RESULT_SOCKET_ERROR);
            return false;
        }
        if (ready > 0) return true;
    }
}

bool HTTPTransfer::ConnectAndSend() {
    uint32_t address = win32::inet_addr(mHostName.c_str());
    // A dotted numeric address is used directly, and only other names go through resolution.
    if (address == win32::INADDR_NONE && !win32::ResolveHostIPv4(mHostName.c_str(), &address)) {
        SetFailure(HTTP_RESULT_RESOLVE_FAILED);
        return false;
    }
    win32::SOCKADDR_IN target{};
    target.sin_family = int16_t(win32::AF_INET);
    target.sin_port = win32::htons(uint16_t(mPortNumber & 0xFFFF));
    target.sin_addr = address;
    if (win32::connect(mSocketHandle, &target, int(sizeof(target))) == win32::SOCKET_ERROR) {
        // A non-blocking connect normally reports WSAEWOULDBLOCK; the socket becoming writable
        // means the connection is complete.
        if (win32::WSAGetLastError() != win32::WSAEWOULDBLOCK || !WaitForSocket(false, true)) {
            SetFailure(HTTP_RESULT_CONNECT_FAILED);
            return false;
        }
    }
    while (!mRequestText.empty() && !mStopRequested.load()) {
        if (!WaitForSocket(false, true)) return false;
        if (mStopRequested.load()) break;
        const int sent = win32::send(mSocketHandle, mRequestText.data(), int(mRequestText.size()), 0);
        if (sent <= 0) {
            SetFailure(HTTP_RESULT_SEND_FAILED);
            return false;
        }
        // Sent bytes are cut from the front, so a partial send is followed by the rest on the next
        // turn.
        mRequestText.erase(0, size_t(sent));
    }
    return true;
}

void HTTPTransfer::ReceiveReply() {
    HttpReplyReader reader;
    char chunk[RECEIVE_CHUNK];
    while (!mStopRequested.load()) {
        if (!WaitForSocket(true, false) || mStopRequested.load()) break;
        const int got = win32::recv(mSocketHandle, chunk, RECEIVE_CHUNK, 0);
        // A would-block error only means no data has arrived yet, so the loop waits again.
        if (got < 0 && win32::WSAGetLastError() == win32::WSAEWOULDBLOCK) continue;
        if (got < 0) {
            SetFailure(HTTP_RESULT_SOCKET_ERROR);
            break;
        }
        if (got == 0) {
            // The server closed: whether that was the reply's end depends on what it said.
            reader.Finish();
            if (reader.Result() != HTTP_RESULT_BUSY) SetFailure(reader.Result());
            break;
        }
        const bool more = reader.Take(chunk, size_t(got));
        mAnnouncedLength = reader.AnnouncedLength();
        // Any final result from the reader, success or failure, goes through SetFailure, which
        // also stops the loop.
        if (reader.Result() != HTTP_RESULT_BUSY) SetFailure(reader.Result());
        // The reader returns false from Take once it needs no more bytes.
        if (!more) break;
    }
    // The owner reads the body only once the result is final, which the worker sets after.
    SetBody(reader.Body());
}

void HTTPTransfer::RunTransfer() {
    mDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mTotalTimeoutMs);
    win32::WSADATA data{};
    win32::WSAStartup(0x0101, &data);
    mSocketHandle = win32::socket(win32::AF_INET, win32::SOCK_STREAM, win32::IPPROTO_TCP);
    if (mSocketHandle == win32::INVALID_SOCKET) {
        // The handle goes back to 0, the field's value for no socket.
        mSocketHandle = 0;
        SetFailure(HTTP_RESULT_SOCKET_ERROR);
    } else {
        unsigned long nonBlocking = 1;
        win32::ioctlsocket(mSocketHandle, win32::FIONBIO, &nonBlocking);
        if (!mStopRequested.load() && ConnectAndSend()) ReceiveReply();
        win32::closesocket(mSocketHandle);
        mSocketHandle = 0;
    }
    win32::WSACleanup();
    // An abort overrides any other result; otherwise busy becomes done only if no failure code was
    // set.
    if (mAbortRequested.load()) {
        mResultCode = HTTP_RESULT_ABORTED;
    } else {
        int busy = HTTP_RESULT_BUSY;
        mResultCode.compare_exchange_strong(busy, HTTP_RESULT_DONE);
    }
    // The owner may free the object once the worker is not running: this is its last touch.
    mPending = false;
    mWorkerRunning = false;
}

bool HTTPTransfer::SyncDemoResult() {
    if (gAppBase == nullptr) return false;
    DemoSession& demo = gAppBase->mDemoSession;
    if (demo.IsReplaying()) {
        // A result of another transfer waits for its own poll.
        if (!demo.ReplayResultFor(DEMO_HTTP_DONE, mRequestId, 8 + 16)) return false;
        Buffer& payload = demo.Payload();
        // The payload is read as a result byte and then the body string, which follows the order
        // in which recording writes them after the id.
        const int result = payload.TakeByte();
        SetBody(payload.TakeString());
        mResultCode = result;
        mRecordedResult = result;
        return true;
    }
    if (!demo.IsRecording()) return false;
    const int result = mResultCode.load();
    // Only a change of the result is recorded, so repeated polls add nothing to the demo.
    if (result == mRecordedResult) return false;
    demo.RecordResult(DEMO_HTTP_DONE);
    Buffer& payload = demo.Payload();
    payload.PutLong(mRequestId);
    payload.PutByte(uint8_t(result));
    std::string body;
    if (result != HTTP_RESULT_BUSY) {
        std::lock_guard<std::mutex> lock(mBodyLock);
        // The body is recorded only once the result is no longer busy, and it is cut to 32767
        // bytes.
        body = mBody.substr(0, MAX_RECORDED_BODY);
    }
    payload.PutString(body);
    mRecordedResult = result;
    // Recording takes nothing from the stream, so it always returns false.
    return false;
}

}  // namespace Orvo
