// HttpReplyReader.h - reads an HTTP reply as its bytes arrive: the status line and the
// headers, then a body announced by length, sent in chunks or ended by the server.
#pragma once

#include <string>

namespace Orvo {

// The results of an HTTP transfer (numbers stored in demos and relied on by callers).
enum HttpResult : int {
    HTTP_RESULT_DONE = 0,
    HTTP_RESULT_IDLE = 1,
    HTTP_RESULT_BUSY = 2,
    HTTP_RESULT_NOT_FOUND = 3,
    HTTP_RESULT_HTTP_ERROR = 4,
    HTTP_RESULT_ABORTED = 5,
    HTTP_RESULT_SOCKET_ERROR = 6,
    HTTP_RESULT_RESOLVE_FAILED = 7,
    HTTP_RESULT_CONNECT_FAILED = 8,
    HTTP_RESULT_SEND_FAILED = 9,
};

class HttpReplyReader {
public:
    // A header line longer than this, a header (all its lines) longer than this, or a
    // body larger than this ends the reply with HTTP_RESULT_HTTP_ERROR: a server cannot
    // make the reader hold unbounded memory, nor keep it reading a header for ever.
    static constexpr size_t MAX_HEADER_LINE = 8192;
    static constexpr size_t MAX_HEADER_BYTES = size_t(64) << 10;
    static constexpr size_t MAX_BODY_BYTES = size_t(16) << 20;

    // Appends received bytes and parses what they complete. False once the reply has
    // ended (a failing status, the whole announced length, the last chunk, a limit).
    bool Take(const char* data, size_t length);

    // The connection has closed. A reply cut short (before its header ended, inside a
    // chunked body, or short of the announced length) fails with HTTP_RESULT_SOCKET_ERROR;
    // a body read to the close ends well.
    void Finish();

    // HTTP_RESULT_BUSY until the status or a limit says otherwise.
    int Result() const { return mResult; }
    const std::string& Body() const { return mBody; }
    int AnnouncedLength() const { return mAnnouncedLength; }

private:
    // One parsing step; false when it could not go on with the bytes there are.
    bool Step();
    bool HeaderStep();
    bool ChunkedStep();
    void TakeHeaderLine(const std::string& line);
    void AppendBody(size_t count);
    bool Fail(int result);

    std::string mReceived;
    size_t mParsed = 0;
    bool mHeaderDone = false;
    bool mStatusSeen = false;
    size_t mHeaderBytes = 0;
    bool mChunked = false;
    int mChunkLeft = 0;
    int mChunkTrailerLeft = 0;  // the CR LF after a chunk, still to check and pass over
    int mLengthLeft = 0;
    int mAnnouncedLength = 0;
    bool mEnded = false;
    int mResult = HTTP_RESULT_BUSY;
    std::string mBody;
};

}  // namespace Orvo
