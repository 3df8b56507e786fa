// StringLessNoCase.cpp - the byte-wise case-folding comparison.
#include "framework/core/StringLessNoCase.h"

namespace Orvo {

namespace {

int FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Below, at or above zero as a is ordered before, with or after b.
int CompareNoCase(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    size_t common = lengthA < lengthB ? lengthA : lengthB;
    for (size_t i = 0; i < common; ++i) {
        int difference = FoldCase(static_cast<unsigned char>(a[i])) - FoldCase(static_cast<unsigned char>(b[i]));
        if (difference != 0) return difference;
    }
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

// Texts end at their first zero byte, as the runtime's comparison sees them.
size_t TextLength(const std::string& text) {
    size_t zero = text.find('\0');
    return zero == std::string::npos ? text.size() : zero;
}

}  // namespace

bool StringLessNoCase::operator()(const std::string& a, const std::string& b) const {
    return CompareNoCase(a.data(), TextLength(a), b.data(), TextLength(b)) < 0;
}

bool StringLessNoCase::operator()(const char* a, const char* b) const {
    std::string_view viewA = a ? a : "";
    std::string_view viewB = b ? b : "";
    return CompareNoCase(viewA.data(), viewA.size(), viewB.data(), viewB.size()) < 0;
}

}  // namespace Orvo
