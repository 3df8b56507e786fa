// Common.cpp - text helpers: formatting, conversions, case, parsing and encodings.
#include "framework/core/Common.h"

#include <cctype>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// Formatting starts in a small local buffer and doubles a heap buffer from there.
constexpr int FORMAT_LOCAL_SIZE = 160;
// Trace: the sizes run 320, 640, … 655360 and then 1310720, so 1310720 characters plus terminator
// is the largest buffer tried.
constexpr int FORMAT_LAST_DOUBLING = 999999;  // no doubling beyond the size after this one

// The highest code point that fits in one byte.
constexpr wchar_t LATIN1_LAST = 0xFF;

// A value that names itself would expand forever; these bound the work.
constexpr int MAX_PERCENT_EXPANSIONS = 1024;
// Expansion stops once the text has grown this many characters (1048576) past the input length.
constexpr size_t MAX_PERCENT_GROWTH = size_t(1) << 20;

// Overloads, so the templates pick the narrow or wide formatter from the character type.
int FormatInto(char* buffer, size_t size, const char* format, va_list args) {
    return vsnprintf(buffer, size, format, args);
}
int FormatInto(wchar_t* buffer, size_t size, const wchar_t* format, va_list args) {
    return vswprintf(buffer, size, format, args);
}

// Formats with the given arguments into a buffer of size + 1 characters. The result is
// the output length when it fitted, -1 when it did not. Every attempt works on its own
// copy of the argument list, so the caller's list can be walked again.
template <typename Char>
int FormatAttempt(Char* buffer, int size, const Char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = FormatInto(buffer, size_t(size) + 1, format, copy);
    va_end(copy);
    // When output is cut short, vsnprintf returns the length it needed and vswprintf returns a
    // negative value. Both fall outside 0..size and map to -1.
    return (length >= 0 && length <= size) ? length : -1;
}

template <typename Char>
std::basic_string<Char> FormatGeneric(const Char* format, va_list args) {
    // One extra character holds the terminator the formatter always writes.
    Char local[FORMAT_LOCAL_SIZE + 1];
    int length = FormatAttempt(local, FORMAT_LOCAL_SIZE, format, args);
    if (length >= 0) return std::basic_string<Char>(local, size_t(length));

    std::vector<Char> heap;
    int size = FORMAT_LOCAL_SIZE;
    while (size <= FORMAT_LAST_DOUBLING) {
        size *= 2;
        // Each try starts from a zeroed buffer that is twice the last size.
        heap.assign(size_t(size) + 1, Char(0));
        length = FormatAttempt(heap.data(), size, format, args);
        if (length >= 0) return std::basic_string<Char>(heap.data(), size_t(length));
    }
    // Longer than the largest buffer: keep what fitted.
    heap[size_t(size)] = Char(0);
    return std::basic_string<Char>(heap.data());
}

template <typename Char, typename Convert>
std::basic_string<Char> AppendConverted(const std::basic_string<Char>& text, Convert convert) {
    std::basic_string<Char> result;
    result.reserve(text.size());
    // Same result as ConvertInPlace; this one builds a new string, while that one rewrites its own
    // copy.
    for (Char c : text) result += convert(c);
    return result;
}

template <typename Char, typename Convert>
std::basic_string<Char> ConvertInPlace(std::basic_string<Char> text, Convert convert) {
    for (Char& c : text) c = convert(c);
    return text;
}

// The cast to unsigned char is needed because a negative char passed to toupper or tolower is
// undefined behaviour.
char UpperChar(char c) { return char(toupper(static_cast<unsigned char>(c))); }
char LowerChar(char c) { return char(tolower(static_cast<unsigned char>(c))); }
wchar_t UpperWide(wchar_t c) { return wchar_t(towupper(wint_t(c))); }
wchar_t LowerWide(wchar_t c) { return wchar_t(towlower(wint_t(c))); }
bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }
bool IsSpace(wchar_t c) { return iswspace(wint_t(c)) != 0; }

template <typename Char>
std::basic_string<Char> TrimGeneric(const std::basic_string<Char>& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    // A text of only whitespace trims to an empty string.
    return text.substr(begin, end - begin);
}

template <typename Char>
int HexDigitValue(Char c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'A' && c <= 'F') return int(c - 'A') + 10;
    if (c >= 'a' && c <= 'f') return int(c - 'a') + 10;
    // -1 marks a non-digit, which makes ParseIntGeneric fail.
    return -1;
}

// Decimal with an optional leading '-', or hexadecimal after an 'x' that stands second
// in the text behind a value of 0 ("0x1F"). Arithmetic wraps in 32 bits.
template <typename Char>
bool ParseIntGeneric(const std::basic_string<Char>& text, int* out) {
    *out = 0;
    // An empty text fails; out was already set to 0.
    if (text.empty()) return false;
    size_t pos = 0;
    bool negative = text[0] == '-';
    if (negative) ++pos;
    uint32_t value = 0;
    uint32_t base = 10;
    for (; pos < text.size(); ++pos) {
        Char c = text[pos];
        // "0x1F": the '0' leaves value 0, the 'x' at position 1 switches to base 16, and "1F"
        // gives 31. An 'x' anywhere else is not a digit.
        if ((c == 'x' || c == 'X') && pos == 1 && value == 0 && base == 10) {
            base = 16;
            continue;
        }
        int digit = base == 16 ? HexDigitValue(c) : ((c >= '0' && c <= '9') ? int(c - '0') : -1);
        // Any stray character fails the whole parse and leaves out at 0, since out is set only at
        // the end.
        if (digit < 0) return false;
        value = value * base + uint32_t(digit);
    }
    // Negation wraps in unsigned arithmetic: "-12" becomes 0u - 12, which reads back as -12.
    if (negative) value = 0u - value;
    *out = int(value);
    return true;
}

template <typename Char>
bool ParseDoubleGeneric(const std::basic_string<Char>& text, double* out) {
    *out = 0;
    if (text.empty()) return false;
    size_t pos = 0;
    bool negative = text[0] == '-';
    if (negative) ++pos;
    double value = 0;
    // Integer part up to the first point. There is no exponent form, and either part may be empty:
    // "5." and ".5" both parse.
    for (; pos < text.size() && text[pos] != '.'; ++pos) {
        Char c = text[pos];
        if (c < '0' || c > '9') return false;
        value = value * 10 + double(c - '0');
    }
    // Only one point is skipped; a second point in the fraction fails the parse.
    if (pos < text.size()) ++pos;  // the point
    double factor = 0.1;
    for (; pos < text.size(); ++pos) {
        Char c = text[pos];
        if (c < '0' || c > '9') return false;
        // Digit weights fall by ten each step: "12.5" gives 12 + 5 × 0.1.
        value += double(c - '0') * factor;
        factor /= 10;
    }
    *out = negative ? -value : value;
    return true;
}

template <typename Char>
bool NameIs(const std::basic_string<Char>& name, const char* want) {
    size_t i = 0;
    for (; want[i] != 0; ++i) {
        // An exact, case-sensitive match, with each narrow character widened before comparing.
        if (i >= name.size() || name[i] != Char(want[i])) return false;
    }
    return i == name.size();
}

// The character an entity name stands for; '&' when the name is unknown.
template <typename Char>
Char EntityCharacter(const std::basic_string<Char>& name) {
    struct Entity { const char* name; char value; };
    static constexpr Entity ENTITIES[] = {
        {"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"quot", '"'},
        {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'},
    };
    for (const Entity& entity : ENTITIES) {
        if (NameIs(name, entity.name)) return Char(entity.value);
    }
    return Char('&');
}

template <typename Char>
std::basic_string<Char> XmlDecodeGeneric(const std::basic_string<Char>& text) {
    using String = std::basic_string<Char>;
    String result;
    result.reserve(text.size());
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] != '&') {
            result += text[pos];
            continue;
        }
        // An '&' with no later ';' is copied as it stands.
        size_t end = text.find(Char(';'), pos + 1);
        if (end == String::npos) {
            result += text[pos];
            continue;
        }
        // The whole "&name;" is replaced by one character. An unknown name collapses to '&' and
        // its text is dropped: "&foo;x" becomes "&x".
        result += EntityCharacter(text.substr(pos + 1, end - pos - 1));
        pos = end;
    }
    return result;
}

template <typename Char>
void AppendAscii(std::basic_string<Char>& out, const char* text) {
    for (; *text != 0; ++text) out += Char(*text);
}

template <typename Char>
std::basic_string<Char> XmlEncodeGeneric(const std::basic_string<Char>& text) {
    std::basic_string<Char> result;
    result.reserve(text.size());
    // previous starts at 0, so a leading space stays literal. Each later space in a run becomes
    // "&nbsp;": "a  b" gives "a &nbsp;b".
    Char previous = 0;
    for (Char c : text) {
        switch (c) {
            case ' ':
                if (previous == ' ') AppendAscii(result, "&nbsp;");
                else result += c;
                break;
            // "&cr;" and "&nbsp;" decode back to '\n' and ' ', so XmlDecodeGeneric undoes this
            // encoding.
            case '\n': AppendAscii(result, "&cr;"); break;
            case '"': AppendAscii(result, "&quot;"); break;
            case '&': AppendAscii(result, "&amp;"); break;
            case '\'': AppendAscii(result, "&apos;"); break;
            case '<': AppendAscii(result, "&lt;"); break;
            case '>': AppendAscii(result, "&gt;"); break;
            default: result += c; break;
        }
        previous = c;
    }
    return result;
}

// Same unsigned cast as UpperChar, so bytes above 0x7F compare without undefined behaviour.
int LowerAt(const char* text, int index) { return tolower(static_cast<unsigned char>(text[index])); }

}  // namespace

// --- Formatting

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

// Any length that fits one of the buffers is returned whole, as described at FormatGeneric.
std::string FormatStringV(const char* format, va_list args) { return FormatGeneric(format, args); }

std::wstring FormatWString(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring result = FormatWStringV(format, args);
    va_end(args);
    return result;
}

std::wstring FormatWStringV(const wchar_t* format, va_list args) { return FormatGeneric(format, args); }

std::string FormatWithThousands(int value) {
    if (value == 0) return "0";
    // A count below zero keeps its sign in front of the grouped digits.
    int64_t rest = value < 0 ? -int64_t(value) : int64_t(value);
    std::string reversed;
    int position = 0;
    while (rest > 0) {
        // A comma goes in before every fourth, seventh… digit counted from the right. For 1234567
        // the reversed text "765,432,1" flips to "1,234,567".
        if (position > 0 && position % 3 == 0) reversed += ',';
        reversed += char('0' + rest % 10);
        rest /= 10;
        ++position;
    }
    if (value < 0) reversed += '-';
    return std::string(reversed.rbegin(), reversed.rend());
}

// --- Conversions

std::wstring NarrowToWide(const std::string& text) {
    std::wstring result;
    result.reserve(text.size());
    // Each byte becomes the code point of the same value (Latin-1); multibyte sequences are not
    // decoded.
    for (char c : text) result += wchar_t(static_cast<unsigned char>(c));
    return result;
}

std::string WideToNarrow(const std::wstring& text) {
    // Latin-1 on purpose: the runtime's own converter depends on the locale and, in the
    // default one, refuses every character from 0x80 up.
    size_t aRequiredLength = text.size();
    for (wchar_t c : text) {
        // A single character outside 0..0xFF fails the whole conversion; the assertion reports it
        // and an empty string is returned.
        if (c < 0 || c > LATIN1_LAST) aRequiredLength = size_t(-1);
    }
    if (aRequiredLength == size_t(-1)) {
        ORVO_ASSERT_FAIL("aRequiredLength != (size_t)-1");
        return std::string();
    }
    std::string result;
    result.reserve(aRequiredLength);
    for (wchar_t c : text) result += char(static_cast<unsigned char>(c));
    return result;
}

// The app-string form is plain narrow text here, so these two return their input unchanged.
std::string ToAppString(const std::string& text) { return text; }
std::string FromAppString(const std::string& text) { return text; }
std::string WideToAppString(const std::wstring& text) { return WideToNarrow(text); }
std::wstring AppStringToWide(const std::string& text) { return NarrowToWide(text); }

// --- Case and trimming

std::string MakeUpper(const std::string& text) { return AppendConverted(text, UpperChar); }
// MakeLower and ToLowerCase give the same text, as do their upper-case and wide counterparts; they
// differ only in how the result is built.
std::string MakeLower(const std::string& text) { return AppendConverted(text, LowerChar); }
std::string ToUpperCase(const std::string& text) { return ConvertInPlace(text, UpperChar); }
std::string ToLowerCase(const std::string& text) { return ConvertInPlace(text, LowerChar); }
std::wstring MakeUpperW(const std::wstring& text) { return AppendConverted(text, UpperWide); }
std::wstring MakeLowerW(const std::wstring& text) { return AppendConverted(text, LowerWide); }
std::wstring ToUpperCaseW(const std::wstring& text) { return ConvertInPlace(text, UpperWide); }
std::wstring ToLowerCaseW(const std::wstring& text) { return ConvertInPlace(text, LowerWide); }
std::string TrimWhitespace(const std::string& text) { return TrimGeneric(text); }
std::wstring TrimWhitespaceW(const std::wstring& text) { return TrimGeneric(text); }

// --- Parsing

bool ParseInt(const std::string& text, int* out) { return ParseIntGeneric(text, out); }
bool ParseIntW(const std::wstring& text, int* out) { return ParseIntGeneric(text, out); }
bool ParseDouble(const std::string& text, double* out) { return ParseDoubleGeneric(text, out); }
bool ParseDoubleW(const std::wstring& text, double* out) { return ParseDoubleGeneric(text, out); }

// --- Encodings and search

std::string EncodeUrl(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\t': case '\n': case '\r': case '%': case '&': case '+': case '?': {
                unsigned char byte = static_cast<unsigned char>(c);
                result += '%';
                result += HEX[byte >> 4];
                result += HEX[byte & 0x0F];
                break;
            }
            case ' ': result += '+'; break;
            default: result += c; break;
        }
    }
    return result;
}

std::string ExpandPercentVariables(const std::string& text,
                                   const std::map<std::string, std::string>& variables) {
    std::string result = text;
    const size_t maxLength = text.size() + MAX_PERCENT_GROWTH;
    for (int expansions = 0; expansions < MAX_PERCENT_EXPANSIONS; ++expansions) {
        // The search starts from the front each time, so '%' pairs inside a substituted value are
        // expanded in turn. Example: with HOME = "/u", "%HOME%/x" gives "/u/x".
        size_t open = result.find('%');
        if (open == std::string::npos) break;
        size_t close = result.find('%', open + 1);
        if (close == std::string::npos) break;
        auto found = variables.find(result.substr(open + 1, close - open - 1));
        // An unknown name is removed together with its percent signs. "%%" looks up the empty
        // name.
        const std::string value = found != variables.end() ? found->second : std::string();
        result.replace(open, close - open + 1, value);
        // The growth limit ends a value that keeps reproducing its own name; the expansion count
        // caps the number of rounds.
        if (result.size() > maxLength) break;
    }
    return result;
}

std::string XmlDecodeString(const std::string& text) { return XmlDecodeGeneric(text); }
std::wstring XmlDecodeWString(const std::wstring& text) { return XmlDecodeGeneric(text); }
std::string XmlEncodeString(const std::string& text) { return XmlEncodeGeneric(text); }
std::wstring XmlEncodeWString(const std::wstring& text) { return XmlEncodeGeneric(text); }

// Tries every start position in turn. An empty pattern matches at 0 unless the text is empty,
// which always gives -1.
int IndexOfNoCase(const char* text, const char* pattern) {
    for (int start = 0; text[start] != 0; ++start) {
        int matched = 0;
        while (pattern[matched] != 0 && text[start + matched] != 0 &&
               LowerAt(text, start + matched) == LowerAt(pattern, matched)) {
            ++matched;
        }
        // A match only when the whole pattern was consumed; a pattern that runs past the end of
        // the text fails at that start.
        if (pattern[matched] == 0) return start;
    }
    return -1;
}

// Compares at most n characters. A prefix ending before n matches, and n of 0 or less matches
// anything.
bool StartsWithNoCase(const char* text, const char* prefix, int n) {
    for (int i = 0; i < n; ++i) {
        if (prefix[i] == 0) return true;
        if (text[i] == 0) return false;
        if (LowerAt(text, i) != LowerAt(prefix, i)) return false;
    }
    return true;
}

}  // namespace Orvo
