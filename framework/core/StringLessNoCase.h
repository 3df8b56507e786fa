// StringLessNoCase.h - case-insensitive ordering of narrow strings for sorted containers.
#pragma once

#include <string>
#include <string_view>

namespace Orvo {

// Bytes are compared in turn as unsigned values with only A-Z folded to a-z, so '_'
// sorts before every letter; names differing only in case are equivalent.
struct StringLessNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
    bool operator()(const char* a, const char* b) const;
};

}  // namespace Orvo
