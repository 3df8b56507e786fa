// GraphicsText.cpp - text through the drawing context: plain strings, strings with
// caret colour codes, and word-wrapped text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

namespace Orvo {

namespace {

// A colour code: a caret and seven more characters.
constexpr int kCodeLength = 8;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

int HexByte(const std::string& text, size_t at) { return HexDigit(text[at]) * 16 + HexDigit(text[at + 1]); }

}  // namespace

void Graphics::DrawString(const std::string& text, int x, int y) {
    if (mFont == nullptr) return;
    mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

int Graphics::GetStringWidth(const std::string& text) {
    return mFont != nullptr ? mFont->StringWidth(text) : 0;
}

// The colour a code starting at `at` (the caret) asks for: "oldclr" gives the caller's
// old colour, any other word starting with o gives black, else six hex digits give red,
// green and blue. All but the old colour keep the current alpha.
Color Graphics::CodedColor(const std::string& text, size_t at, int oldColor) const {
    if (text.compare(at + 1, 6, "oldclr") == 0) return Color(oldColor);
    if (text[at + 1] == 'o') return Color(0, 0, 0, mColor.mAlpha);
    return Color(HexByte(text, at + 1), HexByte(text, at + 3), HexByte(text, at + 5), mColor.mAlpha);
}

int Graphics::DrawCodedString(const std::string& text, int x, int y, int oldColor) {
    return DrawCodedString(text, x, y, -1, JUSTIFY_LEFT, true, 0, -1, oldColor);
}

int Graphics::DrawCodedString(const std::string& text, int x, int y, int width, int justification, bool draw,
                              int offset, int length, int oldColor) {
    if (oldColor == -1) oldColor = int(mColor.ToARGB());
    if (draw && (justification == JUSTIFY_CENTER || justification == JUSTIFY_RIGHT)) {
        const int measured = WalkCodedString(text, x, y, false, false, offset, length, oldColor);
        x += justification == JUSTIFY_CENTER ? (width - measured) / 2 : width - measured;
    }
    return WalkCodedString(text, x, y, draw, draw, offset, length, oldColor);
}

// Walks text[offset, offset + length): pieces between colour codes are drawn (when
// `draw`) and measured; codes set the colour (when `applyColors`) and take no width.
// Two carets make one literal caret; a caret with fewer than seven characters after it
// ends the walk.
int Graphics::WalkCodedString(const std::string& text, int x, int y, bool draw, bool applyColors, int offset,
                              int length, int oldColor) {
    const size_t size = text.size();
    const size_t start = offset < 0 ? 0 : std::min(size_t(offset), size);
    const size_t end = (length < 0 || size_t(length) > size - start) ? size : start + size_t(length);
    std::string piece;
    int widthSoFar = 0;
    auto pieceWidth = [&] { return mFont != nullptr ? mFont->StringWidth(piece) : 0; };
    for (size_t i = start; i < end; ++i) {
        const char c = text[i];
        if (c != '^' || !mColorCodesEnabled) {
            piece += c;
            continue;
        }
        if (i + 1 < end && text[i + 1] == '^') {
            piece += '^';
            ++i;
            continue;
        }
        if (end - i - 1 < size_t(kCodeLength - 1)) break;
        if (draw && !piece.empty()) DrawString(piece, x + widthSoFar, y);
        if (applyColors) SetColor(CodedColor(text, i, oldColor));
        widthSoFar += pieceWidth();
        piece.clear();
        i += kCodeLength - 1;
    }
    if (draw && !piece.empty()) DrawString(piece, x + widthSoFar, y);
    return widthSoFar + pieceWidth();
}

// Writes text[start, start + count) as one line, cut so that it ends at maxChars;
// -1 when the limit leaves nothing of a non-empty line. Lines outside the clip are only
// measured, but their colour codes still act, so colours carry on into later lines.
int Graphics::DrawWrappedTextLine(const WrapJob& job, int x, int y, size_t start, size_t count) {
    if (start + count > job.maxChars) {
        if (start >= job.maxChars) return -1;
        count = job.maxChars - start;
    }
    const int baseline = int(float(y) + mTransY);
    const bool visible = mClipRect.mWidth > 0 && mClipRect.mHeight > 0 && baseline >= mClipRect.mY && baseline < mClipRect.mY + mClipRect.mHeight + job.lineSpacing;
    if (!visible) {
        return WalkCodedString(*job.text, x, y, false, true, int(start), int(count), job.oldColor);
    }
    return DrawCodedString(*job.text, x, y, job.rect.mWidth, job.justification, true, int(start), int(count),
                           job.oldColor);
}

// Word wrapping. Lines break at the last blank before the line grows wider than the
// rectangle, at a newline, or inside a word that alone is too wide (at least one
// character per line). Choices where callers leave room: at every kind of break the
// written width counts for the widest line and for *lastWidth (the width of the text of
// the last line written, without its indent), and a line cut to nothing by maxChars
// ends the walk.
int Graphics::DrawWrappedText(const Rect& rect, const std::string& text, int lineSpacing, int justification,
                              int* maxWidth, int maxChars, int* lastWidth) {
    if (mFont == nullptr) {
        if (maxWidth != nullptr) *maxWidth = 0;
        return 0;
    }
    const Color savedColor = mColor;
    WrapJob job;
    job.text = &text;
    job.rect = rect;
    job.justification = justification;
    job.oldColor = int(savedColor.ToARGB());
    if (savedColor.mAlpha == 255) job.oldColor &= 0x00FFFFFF;  // can never read as -1
    job.maxChars = maxChars < 0 ? text.size() : size_t(maxChars);
    job.lineSpacing = lineSpacing == -1 ? mFont->GetLineSpacing() : lineSpacing;

    int baselineOffset = mFont->GetAscent() - mFont->GetAscentPadding();
    int indent = lastWidth != nullptr ? *lastWidth : 0;
    // Wide enough for a wrap width of INT_MAX plus the newline's forced overflow.
    int64_t measured = indent;
    int widest = 0;
    size_t lineStart = 0;
    size_t breakAt = std::string::npos;
    bool breakIsNewline = false;
    char prev = 0;
    bool stopped = false;

    auto writeLine = [&](size_t count) {
        const int written = DrawWrappedTextLine(job, rect.mX + indent, rect.mY + baselineOffset, lineStart, count);
        if (written < 0) return false;
        widest = std::max(widest, written);
        if (lastWidth != nullptr) *lastWidth = written;
        return true;
    };
    auto nextLine = [&](size_t start) {
        lineStart = start;
        indent = 0;
        measured = 0;
        prev = 0;
        breakAt = std::string::npos;
        baselineOffset += job.lineSpacing;
    };

    size_t i = 0;
    while (i < text.size() && !stopped) {
        const char c = text[i];
        size_t step = 1;
        if (mColorCodesEnabled && c == '^') {
            if (i + 1 < text.size() && text[i + 1] == '^') {
                measured += mFont->CharWidthKern('^', prev);
                prev = '^';
                step = 2;
            } else {
                i += kCodeLength;
                continue;
            }
        } else {
            if (c == ' ' || c == '\n') {
                breakAt = i;
                breakIsNewline = c == '\n';
            }
            measured += mFont->CharWidthKern(c, prev);
            if (c == '\n') measured = int64_t(rect.mWidth) + 1;
            prev = c;
        }
        if (measured <= rect.mWidth) {
            i += step;
            continue;
        }
        if (breakAt != std::string::npos) {
            stopped = !writeLine(breakAt - lineStart);
            size_t next = breakAt + 1;
            if (!breakIsNewline) {
                while (next < text.size() && text[next] == ' ') ++next;
            }
            nextLine(next);
        } else {
            const size_t count = i > lineStart ? i - lineStart : 1;
            stopped = !writeLine(count);
            nextLine(lineStart + count);
        }
        i = lineStart;
    }

    if (!stopped && lineStart < text.size()) {
        writeLine(text.size() - lineStart);
        baselineOffset += job.lineSpacing;
    } else if (!stopped && !text.empty() && text.back() == '\n') {
        baselineOffset += job.lineSpacing;
        if (lastWidth != nullptr) *lastWidth = 0;
    }

    SetColor(savedColor);
    if (maxWidth != nullptr) *maxWidth = widest;
    return mFont->GetDescent() + baselineOffset - job.lineSpacing;
}

int Graphics::DrawStringWrapped(const std::string& text, int x, int y, int wrapWidth, int lineSpacing,
                                int justification, int* maxWidth) {
    if (mFont == nullptr) {
        if (maxWidth != nullptr) *maxWidth = 0;
        return 0;
    }
    const Rect rect(x, y - (mFont->GetAscent() - mFont->GetAscentPadding()), wrapWidth, 0);
    return DrawWrappedText(rect, text, lineSpacing, justification, maxWidth, -1, nullptr);
}

int Graphics::GetWrappedTextHeight(int width, const std::string& text, int lineSpacing, int* maxWidth) {
    Graphics measure;
    measure.SetFont(mFont);
    return measure.DrawWrappedText(Rect(0, 0, width, 0), text, lineSpacing, JUSTIFY_LEFT, maxWidth, -1, nullptr);
}

}  // namespace Orvo
