// HTTPTransfer.h - the framework's small HTTP client: one request at a time on a worker
// thread, polled by its owner for a result code and the reply body; its results take
// part in demo recording and playback.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "framework/app/HttpReplyReader.h"

namespace Orvo {

class HTTPTransfer {
public:
    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    void StartGet(const std::string& url);
    void StartGet(const std::string& base, const std::string& relative);
    void StartPost(const std::string& url, const std::string& form);
    void StartPost(const std::string& base, const std::string& relative, const std::string& form);
    // Sends a request text the caller wrote whole.
    void SendPreparedRequest(const std::string& url, const std::string& request);
    void Cancel();
    void Clear();
    void WaitFinished();
    int GetResult();
    std::string GetBody();
    static std::string JoinUrl(const std::string& base, const std::string& relative);

    // Splits the URL into host, port and path and readies the object for a request.
    void ParseUrl(const std::string& url);
    // The request texts of the object's own GET and POST.
    std::string GetRequestText() const;
    std::string PostRequestText(const std::string& form) const;

    int mRequestId = 0;
    uintptr_t mSocketHandle = 0;  // a win32::SOCKET; 0 when none
    std::string mRequestText;
    std::string mBaseUrl;
    std::string mRelativeUrl;
    std::string mFullUrl;
    std::string mScheme;
    std::string mHostName;
    int mPortNumber = 80;
    std::string mRequestPath;
    std::atomic<int> mAnnouncedLength{0};
    std::atomic<bool> mPending{false};
    std::atomic<bool> mWorkerRunning{false};
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mAbortRequested{false};
    std::atomic<int> mResultCode{HTTP_RESULT_IDLE};
    int mRecordedResult = HTTP_RESULT_IDLE;
    // How long the worker waits on a server that neither takes the connection or the
    // request nor sends a byte before it gives up with HTTP_RESULT_SOCKET_ERROR.
    static constexpr int DEFAULT_SILENCE_TIMEOUT_MS = 30000;
    int mSilenceTimeoutMs = DEFAULT_SILENCE_TIMEOUT_MS;
    // The longest a whole transfer may take, from its start: a server that keeps sending
    // a byte now and then, never silent for long, is given up on with
    // HTTP_RESULT_SOCKET_ERROR once this has passed.
    static constexpr int DEFAULT_TOTAL_TIMEOUT_MS = 180000;
    int mTotalTimeoutMs = DEFAULT_TOTAL_TIMEOUT_MS;

private:
    void StartThread();
    void RunTransfer();
    bool ConnectAndSend();
    void ReceiveReply();
    bool WaitForSocket(bool read, bool write);
    void SetFailure(int code);
    // Records a changed result, or takes this transfer's recorded result in playback
    // (true when one was taken).
    bool SyncDemoResult();
    void JoinWorker();
    void SetBody(const std::string& body);

    // When the running transfer is given up on (the worker's own).
    std::chrono::steady_clock::time_point mDeadline;
    // The reply body, written by the worker and handed out once the result is final.
    mutable std::mutex mBodyLock;
    std::string mBody;
    std::thread mWorker;
};

// The process-wide transfer the crash report's upload uses.
extern HTTPTransfer gHttpTransfer;

}  // namespace Orvo
