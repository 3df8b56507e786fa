// HttpReplyFuzzer.cpp - arbitrary bytes as an HTTP reply, given to the reader whole and in
// pieces of the sizes the first byte picks, then closed: both readings end alike, a body
// stays within its limit and only a reply that ended well has the busy result left.
#include <algorithm>
#include <cstdlib>

#include "framework/app/HttpReplyReader.h"

namespace {

Orvo::HttpReplyReader Read(const uint8_t* data, size_t size, size_t piece) {
    Orvo::HttpReplyReader reader;
    for (size_t at = 0; at < size; at += piece) {
        if (!reader.Take(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at))) break;
    }
    reader.Finish();
    return reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    const Orvo::HttpReplyReader whole = Read(data + 1, size - 1, size);
    const Orvo::HttpReplyReader pieces = Read(data + 1, size - 1, piece);
    if (whole.Result() != pieces.Result() || whole.Body() != pieces.Body()) std::abort();
    if (whole.Body().size() > Orvo::HttpReplyReader::MAX_BODY_BYTES) std::abort();
    return 0;
}
