// HttpReplyReader.cpp - the reply parser of the HTTP client: header lines by CR LF, then
// the body by Content-Length, by chunks or to the end of the connection.
#include "framework/app/HttpReplyReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/core/Common.h"

namespace Orvo {
namespace {

constexpr char STATUS_PREFIX[] = "HTTP/1.";
constexpr char CHUNKED_HEADER[] = "Transfer-Encoding: chunked";
constexpr char ENCODING_PREFIX[] = "Transfer-Encoding: ";
constexpr char LENGTH_PREFIX[] = "Content-Length: ";
// The status code sits at characters 9 to 11 of "HTTP/1.x NNN".
constexpr size_t STATUS_CODE_AT = 9;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A chunk size line's number: hexadecimal digits (none reads as 0), or '-' and digits for
// a size written negative. False when it is no number. The value is held wide and stops
// growing past 32 bits, so that a size no int can hold is seen as such, not wrapped.
bool ParseChunkSize(const std::string& text, int64_t& size) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t first = negative ? 1 : 0;
    if (negative && text.size() == first) return false;
    constexpr int64_t PAST_32_BITS = int64_t(1) << 32;
    int64_t value = 0;
    for (size_t at = first; at < text.size(); ++at) {
        const int digit = HexDigit(text[at]);
        if (digit < 0) return false;
        value = std::min(value * 16 + digit, PAST_32_BITS);
    }
    size = negative ? -value : value;
    return true;
}

}  // namespace

bool HttpReplyReader::Take(const char* data, size_t length) {
    if (mEnded) return false;
    mReceived.append(data, length);
    while (!mEnded && Step()) {
    }
    // Parsed bytes are dropped so that the buffer holds only what is still to come.
    mReceived.erase(0, mParsed);
    mParsed = 0;
    return !mEnded;
}

void HttpReplyReader::Finish() {
    if (mEnded) return;
    if (!mHeaderDone || mChunked || mLengthLeft > 0) {
        Fail(HTTP_RESULT_SOCKET_ERROR);
        return;
    }
    mEnded = true;
}

bool HttpReplyReader::Fail(int result) {
    mResult = result;
    mEnded = true;
    return false;
}

bool HttpReplyReader::Step() {
    if (!mHeaderDone) return HeaderStep();
    if (mChunked) return ChunkedStep();
    const size_t unparsed = mReceived.size() - mParsed;
    if (unparsed == 0) return false;
    if (mLengthLeft < 1) {
        AppendBody(unparsed);
        return !mEnded;
    }
    const size_t count = std::min(size_t(mLengthLeft), unparsed);
    AppendBody(count);
    mLengthLeft -= int(count);
    if (mLengthLeft == 0) mEnded = true;
    return !mEnded;
}

bool HttpReplyReader::HeaderStep() {
    const size_t lineEnd = mReceived.find("\r\n", mParsed);
    if (lineEnd == std::string::npos) {
        // Room for the line and the CR of its end, which may have come without the LF.
        if (mReceived.size() - mParsed > MAX_HEADER_LINE + 1) return Fail(HTTP_RESULT_HTTP_ERROR);
        return false;
    }
    if (lineEnd - mParsed > MAX_HEADER_LINE) return Fail(HTTP_RESULT_HTTP_ERROR);
    mHeaderBytes += lineEnd + 2 - mParsed;
    if (mHeaderBytes > MAX_HEADER_BYTES) return Fail(HTTP_RESULT_HTTP_ERROR);
    const std::string line = mReceived.substr(mParsed, lineEnd - mParsed);
    mParsed = lineEnd + 2;
    TakeHeaderLine(line);
    return !mEnded;
}

void HttpReplyReader::TakeHeaderLine(const std::string& line) {
    if (StartsWith(line, STATUS_PREFIX)) {
        mStatusSeen = true;
        // A status line too short to hold a code is no success either.
        const std::string code = line.size() >= STATUS_CODE_AT + 3 ? line.substr(STATUS_CODE_AT, 3) : "";
        if (code == "404") {
            Fail(HTTP_RESULT_NOT_FOUND);
        } else if (code != "200") {
            Fail(HTTP_RESULT_HTTP_ERROR);
        }
    } else if (line == CHUNKED_HEADER) {
        mChunked = true;
    } else if (StartsWith(line, ENCODING_PREFIX)) {
        if (line.substr(sizeof(ENCODING_PREFIX) - 1) != "identity") mChunked = true;
    } else if (StartsWith(line, LENGTH_PREFIX)) {
        mLengthLeft = std::atoi(line.c_str() + sizeof(LENGTH_PREFIX) - 1);
        mAnnouncedLength = mLengthLeft;
    } else if (line.empty()) {
        // Without a status line nothing says the request succeeded.
        if (!mStatusSeen) Fail(HTTP_RESULT_HTTP_ERROR);
        mHeaderDone = true;
    }
}

bool HttpReplyReader::ChunkedStep() {
    if (mChunkTrailerLeft > 0) {
        if (mParsed == mReceived.size()) return false;
        // Anything but the CR LF that closes a chunk means the sizes and the data disagree.
        if (mReceived[mParsed] != (mChunkTrailerLeft == 2 ? '\r' : '\n')) return Fail(HTTP_RESULT_HTTP_ERROR);
        ++mParsed;
        --mChunkTrailerLeft;
        return true;
    }
    if (mChunkLeft == 0) {
        const size_t lineEnd = mReceived.find("\r\n", mParsed);
        if (lineEnd == std::string::npos) {
            if (mReceived.size() - mParsed > MAX_HEADER_LINE + 1) return Fail(HTTP_RESULT_HTTP_ERROR);
            return false;
        }
        int64_t size = 0;
        // A size line that is no hexadecimal number, or a size of 0, ends the body.
        if (!ParseChunkSize(TrimWhitespace(mReceived.substr(mParsed, lineEnd - mParsed)), size) || size == 0) {
            mEnded = true;
            return false;
        }
        // A size below 0 or past what an int holds is no chunk: the reply is broken, and
        // what came so far is not the whole body.
        if (size < 0 || size > INT32_MAX) return Fail(HTTP_RESULT_HTTP_ERROR);
        mParsed = lineEnd + 2;
        mChunkLeft = int(size);
    }
    const size_t count = std::min(size_t(mChunkLeft), mReceived.size() - mParsed);
    if (count == 0) return false;
    AppendBody(count);
    mChunkLeft -= int(count);
    if (mChunkLeft == 0) mChunkTrailerLeft = 2;
    return !mEnded;
}

void HttpReplyReader::AppendBody(size_t count) {
    if (mBody.size() + count > MAX_BODY_BYTES) {
        Fail(HTTP_RESULT_HTTP_ERROR);
        return;
    }
    mBody.append(mReceived, mParsed, count);
    mParsed += count;
}

}  // namespace Orvo
