// CaseFold.h - name comparisons without regard to case, as Windows compares file,
// module and registry names. Only ASCII letters fold; other bytes compare as they are.
#pragma once

#include "platform/Backend.h"

#include <algorithm>
#include <string>

namespace win32 {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// A total order: case-insensitive first, then by bytes, so that names differing
// only in case still sort the same way every time.
inline bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char left = LowerAscii(a[i]), right = LowerAscii(b[i]);
        if (left != right) return left < right;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace win32
