// MemoryImageSlowStretch.cpp - the filtered (area-weighted) stretch of MemoryImage: one
// horizontal pass over the source rows into an integer buffer, one vertical pass over
// that buffer, then a blend of the sums into the destination.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"
#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// Each buffer cell holds four sums: blue, green, red, alpha.
constexpr size_t kChannels = 4;
// Scratch kept by each thread between calls, so repeated stretches do not allocate;
// buffers beyond this many words are given back after the call.
constexpr size_t kKeptScratchWords = size_t(4) << 20;

struct Scratch {
    std::vector<uint32_t> horz;
    std::vector<uint32_t> vert;
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

void Zeroed(std::vector<uint32_t>& buffer, size_t words) {
    buffer.assign(words, 0);
}

void GiveBackLarge(std::vector<uint32_t>& buffer) {
    if (buffer.capacity() > kKeptScratchWords) std::vector<uint32_t>().swap(buffer);
}

// A grid of cells, each four sums, with bounds-checked writes: a write position outside
// the grid is reported with the given text and dropped, in every build.
class CellGrid {
public:
    CellGrid(std::vector<uint32_t>& words, int64_t cols, int64_t rows) : mWords(words), mCols(cols), mRows(rows) {}

    uint32_t* Cell(int64_t row, int64_t col, const char* assertText) {
        if (row < 0 || row >= mRows || col < 0 || col >= mCols) {
            ORVO_ASSERT_FAIL(assertText);
            return nullptr;
        }
        return mWords.data() + size_t(row * mCols + col) * kChannels;
    }
    const uint32_t* Row(int64_t row) const { return mWords.data() + size_t(row * mCols) * kChannels; }
    int64_t Cols() const { return mCols; }

private:
    std::vector<uint32_t>& mWords;
    int64_t mCols;
    int64_t mRows;
};

inline void AddPixel(uint32_t* cell, uint32_t p, uint32_t weight) {
    cell[0] += (p & 0xFF) * weight;
    cell[1] += ((p >> 8) & 0xFF) * weight;
    cell[2] += ((p >> 16) & 0xFF) * weight;
    cell[3] += (p >> 24) * weight;
}

inline void AddCells(uint32_t* to, const uint32_t* from, int64_t cells, uint32_t weight) {
    for (int64_t k = 0; k < cells * int64_t(kChannels); ++k) to[k] += from[k] * weight;
}

// Clamps a weight computed from a fraction into [0, full]: rounding at the source's
// edges must never give a weight above the full one (the sums would carry into the next
// channel) nor a negative one.
inline uint32_t ClampWeight(double weight, int full) {
    if (!(weight > 0)) return 0;
    return uint32_t(std::min(int(weight), full));
}

struct Span2D {
    int X0, Y0, SW, SH;  // source pixels read: columns X0..X0+SW-1, rows Y0..Y0+SH-1
    int DW, DH;          // destination size
};

// The bytes of scratch a stretch needs: the horizontal pass's cells for every source row
// and the vertical pass's for every destination row, with their margins.
uint64_t ScratchBytes(const Span2D& s) {
    const uint64_t cols = uint64_t(s.DW) + 4;
    return cols * (uint64_t(s.SH) + uint64_t(s.DH) + 4) * kChannels * sizeof(uint32_t);
}

template <class Source>
void ShrinkHorizontal(const Source& src, const DoubleRect& srcOut, const Span2D& s, CellGrid& horz) {
    const double scale = s.DW / srcOut.mWidth;
    for (int i = 0; i < s.SW; ++i) {
        const double left = i * scale + (s.X0 - srcOut.mX) * scale + 1.0;
        const double right = left + scale;
        const int64_t l = int64_t(left);
        const int64_t r = int64_t(right);
        const uint32_t wl = l == r ? ClampWeight(257.0 * scale, 257) : ClampWeight((r - left) * 257.0, 257);
        const uint32_t wr = l == r ? 0 : ClampWeight((right - r) * 257.0, 257);
        for (int row = 0; row < s.SH; ++row) {
            const uint32_t p = src.At(int64_t(s.Y0 + row) * src.stride + s.X0 + i);
            if (uint32_t* cell = horz.Cell(row, l, "d <= aNewHorzPixelsEnd")) AddPixel(cell, p, wl);
            if (wr == 0) continue;
            if (uint32_t* cell = horz.Cell(row, r, "d <= aNewHorzPixelsEnd")) AddPixel(cell, p, wr);
        }
    }
}

template <class Source>
void EnlargeHorizontal(const Source& src, const DoubleRect& srcOut, const Span2D& s, CellGrid& horz) {
    // A source narrower than one pixel would give a negative step; positions then stay put.
    const double step = std::max(0.0, s.DW == 1 ? srcOut.mWidth / s.DW : (srcOut.mWidth - 1.0) / (s.DW - 1));
    const int lastColumn = s.X0 + s.SW - 1;
    for (int c = 1; c <= s.DW; ++c) {
        const double pos = (c - 1) * step + srcOut.mX;
        const int x = std::clamp(int(pos), s.X0, lastColumn);
        const uint32_t w = ClampWeight((1.0 - (pos - x)) * 257.0, 257);
        const int next = std::min(x + 1, lastColumn);
        for (int row = 0; row < s.SH; ++row) {
            uint32_t* cell = horz.Cell(row, c, "d <= aNewHorzPixelsEnd");
            if (cell == nullptr) continue;
            const int64_t rowStart = int64_t(s.Y0 + row) * src.stride;
            AddPixel(cell, src.At(rowStart + x), w);
            if (w != 257) AddPixel(cell, src.At(rowStart + next), 257 - w);
        }
    }
}

void ShrinkVertical(const DoubleRect& srcOut, const Span2D& s, const CellGrid& horz, CellGrid& vert) {
    const double scaleY = s.DH / srcOut.mHeight;
    const int64_t cells = horz.Cols();
    for (int r = 0; r < s.SH; ++r) {
        const double top = r * scaleY + (s.Y0 - srcOut.mY) * scaleY + 1.0;
        const double bottom = top + scaleY;
        const int64_t t = int64_t(std::floor(top));
        const int64_t b = int64_t(std::floor(bottom));
        if (t == b) {
            if (uint32_t* d = vert.Cell(t, 0, "d <= aNewPixelsEnd")) {
                AddCells(d, horz.Row(r), cells, ClampWeight(256.0 * scaleY, 256));
            }
            continue;
        }
        if (uint32_t* d1 = vert.Cell(t, 0, "d1 <= aNewPixelsEnd")) {
            AddCells(d1, horz.Row(r), cells, ClampWeight((b - top) * 256.0, 256));
        }
        if (uint32_t* d2 = vert.Cell(b, 0, "d2 <= aNewPixelsEnd")) {
            AddCells(d2, horz.Row(r), cells, ClampWeight((bottom - b) * 256.0, 256));
        }
    }
}

void EnlargeVertical(const DoubleRect& srcOut, const Span2D& s, const CellGrid& horz, CellGrid& vert) {
    const double stepY = std::max(0.0, s.DH == 1 ? srcOut.mHeight / s.DH : (srcOut.mHeight - 1.0) / (s.DH - 1));
    const double start = srcOut.mY - s.Y0;
    const int64_t cells = std::min<int64_t>(s.DW + 2, horz.Cols() - 1);
    for (int c = 1; c <= s.DH; ++c) {
        const double pos = (c - 1) * stepY + start;
        const int y = std::clamp(int(pos), 0, s.SH - 1);
        const uint32_t w = ClampWeight((1.0 - (pos - y)) * 256.0, 256);
        const int next = y == s.SH - 1 ? y : y + 1;
        uint32_t* d = vert.Cell(c, 1, "d <= aNewPixelsEnd");
        if (d == nullptr) continue;
        const uint32_t* upper = horz.Row(y) + kChannels;
        const uint32_t* lower = horz.Row(next) + kChannels;
        for (int64_t k = 0; k < cells * int64_t(kChannels); ++k) d[k] = upper[k] * w + lower[k] * (256 - w);
    }
}

// Straight (not premultiplied) colour sums: transparent neighbours darken edges by
// their colour.
void WriteSums(uint32_t* destBits, int destWidth, const Rect& dest, const CellGrid& vert, const uint32_t* destEnd) {
    for (int j = 0; j < dest.mHeight; ++j) {
        const uint32_t* cell = vert.Row(j + 1) + kChannels;
        uint32_t* d = destBits + int64_t(dest.mY + j) * destWidth + dest.mX;
        for (int i = 0; i < dest.mWidth; ++i, ++d, cell += kChannels) {
            const uint32_t B = cell[0] >> 16, G = cell[1] >> 16, R = cell[2] >> 16, A = cell[3] >> 16;
            if (A == 0) continue;
            if (d >= destEnd) {
                ORVO_ASSERT_FAIL("aDestPixels < aDestEnd");
                return;
            }
            const uint32_t da = *d >> 24;
            const uint32_t na = ((255 - da) * A) / 255 + da;
            const uint32_t m = 256 - A;
            const uint32_t r = ((((*d & 0xFF0000) * m) >> 8) & 0xFF0000) + (((R * A) >> 8) << 16);
            const uint32_t g = ((((*d & 0xFF00) * m) >> 8) & 0xFF00) + (((G * A) >> 8) << 8);
            const uint32_t b = ((((*d & 0xFF) * m) >> 8) & 0xFF) + ((B * A) >> 8);
            *d = (na << 24) | r | g | b;
        }
    }
}

template <class Source>
void Stretch(const Source& src, const DoubleRect& srcOut, const Span2D& s, uint32_t* destBits, int destWidth,
             const Rect& dest, const uint32_t* destEnd) {
    Scratch& scratch = ThreadScratch();
    const int64_t cols = int64_t(s.DW) + 4;
    Zeroed(scratch.horz, size_t(cols * s.SH) * kChannels);
    Zeroed(scratch.vert, size_t(cols * (int64_t(s.DH) + 4)) * kChannels);
    CellGrid horz(scratch.horz, cols, s.SH);
    CellGrid vert(scratch.vert, cols, int64_t(s.DH) + 4);
    if (s.DW > srcOut.mWidth) {
        EnlargeHorizontal(src, srcOut, s, horz);
    } else {
        ShrinkHorizontal(src, srcOut, s, horz);
    }
    if (s.DH > srcOut.mHeight) {
        EnlargeVertical(srcOut, s, horz, vert);
    } else {
        ShrinkVertical(srcOut, s, horz, vert);
    }
    WriteSums(destBits, destWidth, dest, vert, destEnd);
    GiveBackLarge(scratch.horz);
    GiveBackLarge(scratch.vert);
}

}  // namespace

// The tint and the draw mode play no part: a tinted slow stretch draws untinted and an
// additive one draws like a normal one.
void MemoryImage::SlowStretchBlit(Image* source, const Rect& destRect, const DoubleRect& srcRect, const Color&,
                                  int) {
    source->mDrawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr) return;
    // The destination rectangle must lie inside this image; anything else is refused.
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0 || destRect.Intersection(Rect(0, 0, mWidth, mHeight)) != destRect) {
        return;
    }
    if (!(srcRect.mWidth > 0 && srcRect.mHeight > 0) || !std::isfinite(srcRect.mX) || !std::isfinite(srcRect.mY)) {
        return;
    }
    // Sources are bounded by their image, so positions far outside it are refused before
    // they are turned into pixel indices.
    constexpr double kFarOutside = -double(1 << 30);
    if (srcRect.mX >= src->mWidth || srcRect.mY >= src->mHeight || srcRect.mX + srcRect.mWidth <= 0 ||
        srcRect.mY + srcRect.mHeight <= 0 || srcRect.mX < kFarOutside || srcRect.mY < kFarOutside) {
        return;
    }
    Span2D s{};
    s.X0 = int(std::floor(srcRect.mX));
    s.Y0 = int(std::floor(srcRect.mY));
    // A hair of rounding past a whole pixel must not pull in the column or row beyond
    // the source rectangle.
    constexpr double kRoundingSlack = 1e-7;
    const double spanW = std::ceil(srcRect.mX - s.X0 + srcRect.mWidth - kRoundingSlack);
    const double spanH = std::ceil(srcRect.mY - s.Y0 + srcRect.mHeight - kRoundingSlack);
    s.X0 = std::max(s.X0, 0);
    s.Y0 = std::max(s.Y0, 0);
    s.SW = int(std::min<double>(spanW, src->mWidth - s.X0));
    s.SH = int(std::min<double>(spanH, src->mHeight - s.Y0));
    if (s.SW < 1 || s.SH < 1) return;
    s.DW = destRect.mWidth;
    s.DH = destRect.mHeight;
    // Scratch is bounded like an image: a stretch that would need more draws nothing.
    if (ScratchBytes(s) > MAX_IMAGE_BYTES) return;

    uint32_t* destBits = GetBits();
    if (destBits == nullptr) return;
    const uint32_t* destEnd = destBits + int64_t(mWidth) * mHeight;
    if (src->mBits == nullptr && src->mPaletteColors != nullptr) {
        Stretch(PaletteSource{src->mPaletteIndices, src->mPaletteColors, src->mWidth}, srcRect, s, destBits, mWidth,
                destRect, destEnd);
    } else {
        const uint32_t* bits = src->GetBits();
        if (bits == nullptr) return;
        Stretch(BitsSource{bits, src->mWidth}, srcRect, s, destBits, mWidth, destRect, destEnd);
    }
    BitsChanged();
}

}  // namespace Orvo
