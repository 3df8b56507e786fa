// MemoryImageSlowStretch.cpp - the filtered (area-weighted) stretch of MemoryImage. Each
// destination pixel is a weighted sum over the source pixels it covers: a weight per
// source column (out of 257) times a weight per source row (out of 256), summed per
// channel in 32-bit words, the top 16 bits of the sums blended into the destination.
//
// The weights are worked out once per call as two plans, one for the columns of each
// destination cell and one for the rows of each destination row. The sums are then taken
// one destination row at a time, rows first (the plan's source rows into one row of
// partial sums) and columns second, so memory is walked row by row and the scratch is
// one row of sums. Integer sums wrap alike in any order, so the result does not depend
// on it. Where the row weights add up to at most 256, as they do short of rounding, the
// partial sums fit 16-bit lanes and the stretch row kernels sum and blend several
// destination pixels at once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/graphics/StretchRowKernels.h"
#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// Each sum holds four channels: blue, green, red, alpha.
constexpr size_t kChannels = 4;
// Scratch kept by each thread between calls, so repeated stretches do not allocate;
// buffers beyond this many words are given back after the call.
constexpr size_t kKeptScratchWords = size_t(1) << 20;

struct Span2D {
    int X0, Y0, SW, SH;  // source pixels read: columns X0..X0+SW-1, rows Y0..Y0+SH-1
    int DW, DH;          // destination size
};

// The stretch's job size, bounded like an image: the rows of sums of a horizontal pass
// over every source row and a vertical one over every destination row, with margins.
uint64_t JobBytes(const Span2D& s) {
    const uint64_t cols = uint64_t(s.DW) + 4;
    return cols * (uint64_t(s.SH) + uint64_t(s.DH) + 4) * kChannels * sizeof(uint32_t);
}

// Clamps a weight computed from a fraction into [0, full]: rounding at the source's
// edges must never give a weight above the full one nor a negative one.
inline uint32_t ClampWeight(double weight, int full) {
    if (!(weight > 0)) return 0;
    return uint32_t(std::min(int(weight), full));
}

// For each destination cell (or row) 0..count-1, the source columns (or rows) it sums
// and their weights, stored one after another.
struct Plan {
    std::vector<uint32_t> start;  // entries of cell k: start[k] .. start[k + 1] - 1
    std::vector<int32_t> index;   // source column or row, counted from X0 or Y0
    std::vector<uint32_t> weight;
    uint32_t largestSum = 0;        // the largest total weight of a cell
    // The same entries in pairs, every cell the same number of them (padded with weight
    // 0 on the span's first pixel), each weight in four 16-bit lanes: the column sums
    // then run without a branch that depends on the cell.
    int pairsPerCell = 0;
    std::vector<int32_t> pairIndex;   // two per pair
    std::vector<uint16_t> pairWeight;  // eight per pair
    bool contiguous = false;           // every pair names two neighbouring columns

    struct Entry {
        int cell;
        int32_t index;
        uint32_t weight;
    };

    // Entries arrive in order of source index; cells are counted out, then filled.
    void Build(int cells, const std::vector<Entry>& entries) {
        start.assign(size_t(cells) + 1, 0);
        for (const Entry& e : entries) ++start[size_t(e.cell) + 1];
        for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        index.resize(entries.size());
        weight.resize(entries.size());
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        std::vector<uint32_t> sums(size_t(cells), 0);
        for (const Entry& e : entries) {
            const uint32_t at = next[size_t(e.cell)]++;
            index[at] = e.index;
            weight[at] = e.weight;
            sums[size_t(e.cell)] += e.weight;
        }
        largestSum = sums.empty() ? 0 : *std::max_element(sums.begin(), sums.end());
    }

    void BuildPairs(int cells) {
        // A column named twice in a cell (the last one, where an enlarged row has no
        // next pixel) is named once with the two weights added: the same sum.
        std::vector<std::pair<int32_t, uint32_t>> merged;
        std::vector<uint32_t> mergedStart(size_t(cells) + 1, 0);
        for (int k = 0; k < cells; ++k) {
            for (uint32_t e = start[size_t(k)]; e < start[size_t(k) + 1]; ++e) {
                if (merged.size() > mergedStart[size_t(k)] && merged.back().first == index[e]) {
                    merged.back().second += weight[e];
                } else {
                    merged.emplace_back(index[e], weight[e]);
                }
            }
            mergedStart[size_t(k) + 1] = uint32_t(merged.size());
        }
        pairsPerCell = 0;
        for (int k = 0; k < cells; ++k) {
            pairsPerCell = std::max(pairsPerCell, int((mergedStart[size_t(k) + 1] - mergedStart[size_t(k)] + 1) / 2));
        }
        const size_t pairs = size_t(cells) * size_t(pairsPerCell);
        pairIndex.assign(pairs * 2, 0);
        pairWeight.assign(pairs * 8, 0);
        for (int k = 0; k < cells; ++k) {
            const size_t first = size_t(k) * size_t(pairsPerCell) * 2;
            for (uint32_t e = mergedStart[size_t(k)]; e < mergedStart[size_t(k) + 1]; ++e) {
                const size_t slot = first + (e - mergedStart[size_t(k)]);
                pairIndex[slot] = merged[e].first;
                std::fill_n(pairWeight.begin() + ptrdiff_t(slot * 4), 4, uint16_t(merged[e].second));
            }
        }
        // The second of a pair without one weighs 0 and names the column after the first
        // (at most the padding column past the span), so that pairs of neighbours load
        // as one.
        contiguous = true;
        for (size_t p = 0; p < pairs; ++p) {
            if (pairWeight[p * 8 + 4] == 0) pairIndex[p * 2 + 1] = pairIndex[p * 2] + 1;
            contiguous = contiguous && pairIndex[p * 2 + 1] == pairIndex[p * 2] + 1;
        }
    }
};

// Adds an entry for sum position `position` of a grid `gridSize` long whose positions
// 1..cells are the destination's; others carry no pixel. A position off the grid is
// reported once and dropped.
struct PlanBuilder {
    PlanBuilder(int cellCount, const char* text) : cells(cellCount), gridSize(int64_t(cellCount) + 4), assertText(text) {}

    int cells;
    int64_t gridSize;
    const char* assertText;
    bool reported = false;
    std::vector<Plan::Entry> entries;

    void Add(int64_t position, int32_t index, uint32_t weight) {
        if (position < 0 || position >= gridSize) {
            if (!reported) ORVO_ASSERT_FAIL(assertText);
            reported = true;
            return;
        }
        if (position < 1 || position > cells || weight == 0) return;
        entries.push_back({int(position - 1), index, weight});
    }
};

void PlanColumns(const DoubleRect& srcOut, const Span2D& s, Plan& plan) {
    PlanBuilder b(s.DW, "d <= aNewHorzPixelsEnd");
    if (s.DW > srcOut.mWidth) {
        // Enlarging: each cell mixes the pixel at its position with the next one.
        // A source narrower than one pixel would give a negative step; positions then stay put.
        const double step =
            std::max(0.0, s.DW == 1 ? srcOut.mWidth / s.DW : (srcOut.mWidth - 1.0) / (s.DW - 1));
        const int lastColumn = s.X0 + s.SW - 1;
        for (int c = 1; c <= s.DW; ++c) {
            const double pos = (c - 1) * step + srcOut.mX;
            const int x = std::clamp(int(pos), s.X0, lastColumn);
            const uint32_t w = ClampWeight((1.0 - (pos - x)) * 257.0, 257);
            const int next = std::min(x + 1, lastColumn);
            b.Add(c, x - s.X0, w);
            b.Add(c, next - s.X0, 257 - w);
        }
    } else {
        // Shrinking: each source column spreads over the one or two cells it overlaps.
        const double scale = s.DW / srcOut.mWidth;
        for (int i = 0; i < s.SW; ++i) {
            const double left = i * scale + (s.X0 - srcOut.mX) * scale + 1.0;
            const double right = left + scale;
            const int64_t l = int64_t(left);
            const int64_t r = int64_t(right);
            const uint32_t wl = l == r ? ClampWeight(257.0 * scale, 257) : ClampWeight((r - left) * 257.0, 257);
            const uint32_t wr = l == r ? 0 : ClampWeight((right - r) * 257.0, 257);
            b.Add(l, i, wl);
            if (wr != 0) b.Add(r, i, wr);
        }
    }
    plan.Build(s.DW, b.entries);
}

void PlanRows(const DoubleRect& srcOut, const Span2D& s, Plan& plan) {
    PlanBuilder b(s.DH, "d <= aNewPixelsEnd");
    if (s.DH > srcOut.mHeight) {
        const double stepY =
            std::max(0.0, s.DH == 1 ? srcOut.mHeight / s.DH : (srcOut.mHeight - 1.0) / (s.DH - 1));
        const double start = srcOut.mY - s.Y0;
        for (int c = 1; c <= s.DH; ++c) {
            const double pos = (c - 1) * stepY + start;
            const int y = std::clamp(int(pos), 0, s.SH - 1);
            const uint32_t w = ClampWeight((1.0 - (pos - y)) * 256.0, 256);
            const int next = y == s.SH - 1 ? y : y + 1;
            b.Add(c, y, w);
            b.Add(c, next, 256 - w);
        }
    } else {
        const double scaleY = s.DH / srcOut.mHeight;
        for (int r = 0; r < s.SH; ++r) {
            const double top = r * scaleY + (s.Y0 - srcOut.mY) * scaleY + 1.0;
            const double bottom = top + scaleY;
            const int64_t t = int64_t(std::floor(top));
            const int64_t bt = int64_t(std::floor(bottom));
            if (t == bt) {
                b.Add(t, r, ClampWeight(256.0 * scaleY, 256));
                continue;
            }
            b.Add(t, r, ClampWeight((bt - top) * 256.0, 256));
            b.Add(bt, r, ClampWeight((bottom - bt) * 256.0, 256));
        }
    }
    plan.Build(s.DH, b.entries);
}

// ---- rows of source pixels

// 32-bit pixels read in place, `stride` apart, from the span's first pixel.
struct BitsRows {
    const uint32_t* first;
    int64_t stride;
    const uint32_t* Row(int r) { return first + r * stride; }
};

// Palette indices looked up into rows of pixels, two buffers in turn: the two rows last
// asked for stay valid.
struct PaletteRows {
    const uint8_t* first;
    const uint32_t* colors;
    int64_t stride;
    int width;
    std::vector<uint32_t>& buffer;  // two rows
    bool second = false;
    const uint32_t* Row(int r) {
        const uint8_t* indices = first + r * stride;
        uint32_t* out = buffer.data() + (second ? width : 0);
        second = !second;
        for (int i = 0; i < width; ++i) out[i] = colors[indices[i]];
        return out;
    }
};

// ---- the sums

// sums[i] (+)= weight x row[i] per channel, over `width` pixels.
void AccumulateRow(uint32_t* sums, const uint32_t* row, uint32_t weight, int width, bool first) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(int16_t(weight));
    for (; i + 4 <= width; i += 4) {
        // A channel times a weight of at most 256 fits 16 bits.
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), w);
        const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), w);
        const __m128i parts[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                  _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        __m128i* out = reinterpret_cast<__m128i*>(sums + size_t(i) * kChannels);
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(out + k, first ? parts[k] : _mm_add_epi32(_mm_loadu_si128(out + k), parts[k]));
        }
    }
#endif
    for (; i < width; ++i) {
        const uint32_t p = row[i];
        uint32_t* cell = sums + size_t(i) * kChannels;
        const uint32_t add[4] = {(p & 0xFF) * weight, ((p >> 8) & 0xFF) * weight, ((p >> 16) & 0xFF) * weight,
                                 (p >> 24) * weight};
        for (size_t k = 0; k < kChannels; ++k) cell[k] = first ? add[k] : cell[k] + add[k];
    }
}

// The sums of one destination row: each cell its plan's columns' partial sums times
// their weights, wrapping in 32 bits.
void SumColumns(uint32_t* out, const uint32_t* partial, const Plan& columns, int cells) {
    for (int k = 0; k < cells; ++k) {
        const uint32_t begin = columns.start[size_t(k)], end = columns.start[size_t(k) + 1];
#if defined(__SSE2__)
        __m128i acc = _mm_setzero_si128();
        for (uint32_t e = begin; e < end; ++e) {
            const __m128i u =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(partial + size_t(columns.index[e]) * kChannels));
            const __m128i w = _mm_set1_epi16(int16_t(columns.weight[e]));
            // 32 x 16-bit products from 16-bit halves: the low half's high part carries
            // into the high half, whose own high part falls off the word.
            const __m128i product = _mm_add_epi16(_mm_mullo_epi16(u, w), _mm_slli_epi32(_mm_mulhi_epu16(u, w), 16));
            acc = _mm_add_epi32(acc, product);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(k) * kChannels), acc);
#else
        uint32_t acc[kChannels] = {0, 0, 0, 0};
        for (uint32_t e = begin; e < end; ++e) {
            const uint32_t* u = partial + size_t(columns.index[e]) * kChannels;
            for (size_t c = 0; c < kChannels; ++c) acc[c] += u[c] * columns.weight[e];
        }
        std::memcpy(out + size_t(k) * kChannels, acc, sizeof(acc));
#endif
    }
}

// ---- writing the sums

// The 32-bit sums of a row whose weights passed 256 (rounding alone does that) go pixel
// by pixel.
void WriteRow(uint32_t* d, const uint32_t* cells, int width) {
    for (int i = 0; i < width; ++i) d[i] = BlendSumPixel(d[i], cells + size_t(i) * kChannels);
}

// ---- the stretch

struct Scratch {
    Plan columns, rows;
    std::vector<uint32_t> partial;  // one row of sums over the source span
    std::vector<uint16_t> partial16;
    std::vector<uint32_t> sums;     // one row of sums over the destination
    std::vector<uint32_t> pixels;   // a palette row, or the span of a source drawn onto itself
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

void GiveBackLarge(std::vector<uint32_t>& buffer) {
    if (buffer.capacity() > kKeptScratchWords) std::vector<uint32_t>().swap(buffer);
}

template <class Rows>
void StretchRows(Rows& source, const Span2D& s, Scratch& scratch, uint32_t* destBits, int destWidth, const Rect& dest) {
    // Row weights add up to 256 when enlarging and to no more when shrinking, short of
    // rounding; were they ever to pass it, the partial sums are kept in 32 bits.
    const bool narrow = scratch.rows.largestSum <= 256;
    const StretchRowKernels& kernels = ActiveStretchRows();
    // Partial sums of at most 255 x 256 times column weights adding up to at most 257
    // stay below 2^24.
    const FilterColumns filterColumns{scratch.columns.pairIndex.data(), scratch.columns.pairWeight.data(),
                                      scratch.columns.pairsPerCell, scratch.columns.contiguous,
                                      scratch.columns.largestSum <= 257};
    for (int j = 0; j < s.DH; ++j) {
        const uint32_t begin = scratch.rows.start[size_t(j)], end = scratch.rows.start[size_t(j) + 1];
        if (begin == end) continue;  // no source row reaches it: its sums are 0
        const Plan& rows = scratch.rows;
        for (uint32_t e = begin; e < end; ++e) {
            if (!narrow) {
                AccumulateRow(scratch.partial.data(), source.Row(rows.index[e]), rows.weight[e], s.SW, e == begin);
                continue;
            }
            const uint32_t* first = source.Row(rows.index[e]);
            const bool pair = e + 1 < end;
            const uint32_t* second = pair ? source.Row(rows.index[e + 1]) : nullptr;
            kernels.accumulate16(scratch.partial16.data(), first, rows.weight[e], second,
                                 pair ? rows.weight[e + 1] : 0, s.SW, e == begin);
            if (pair) ++e;
        }
        uint32_t* d = destBits + int64_t(dest.mY + j) * destWidth + dest.mX;
        if (!narrow) {
            SumColumns(scratch.sums.data(), scratch.partial.data(), scratch.columns, s.DW);
            WriteRow(d, scratch.sums.data(), s.DW);
            continue;
        }
        kernels.filteredRow16(d, scratch.partial16.data(), filterColumns, s.DW);
    }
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
    // Jobs are bounded like an image: a stretch that passes the bound draws nothing.
    if (JobBytes(s) > MAX_IMAGE_BYTES) return;

    uint32_t* destBits = GetBits();
    if (destBits == nullptr) return;
    const bool palette = src->mBits == nullptr && src->mPaletteColors != nullptr;
    const uint32_t* bits = palette ? nullptr : src->GetBits();
    if (!palette && bits == nullptr) return;

    Scratch& scratch = ThreadScratch();
    PlanColumns(srcRect, s, scratch.columns);
    scratch.columns.BuildPairs(s.DW);
    PlanRows(srcRect, s, scratch.rows);
    if (scratch.rows.largestSum <= 256) {
        // One padding column past the span: pairs with one column name it with weight 0.
        scratch.partial16.resize(size_t(s.SW + 1) * kChannels);
    } else {
        scratch.partial.resize(size_t(s.SW) * kChannels);
    }
    scratch.sums.resize(size_t(s.DW) * kChannels);
    if (palette) {
        scratch.pixels.resize(size_t(s.SW) * 2);
        PaletteRows rows{src->mPaletteIndices + int64_t(s.Y0) * src->mWidth + s.X0, src->mPaletteColors, src->mWidth,
                         s.SW, scratch.pixels};
        StretchRows(rows, s, scratch, destBits, mWidth, destRect);
    } else if (bits == destBits) {
        // Drawn onto itself, every source pixel is read before any is written: the span
        // is copied first.
        scratch.pixels.resize(size_t(s.SW) * size_t(s.SH));
        for (int r = 0; r < s.SH; ++r) {
            std::memcpy(scratch.pixels.data() + size_t(r) * size_t(s.SW), bits + int64_t(s.Y0 + r) * mWidth + s.X0,
                        size_t(s.SW) * sizeof(uint32_t));
        }
        BitsRows rows{scratch.pixels.data(), s.SW};
        StretchRows(rows, s, scratch, destBits, mWidth, destRect);
    } else {
        BitsRows rows{bits + int64_t(s.Y0) * src->mWidth + s.X0, src->mWidth};
        StretchRows(rows, s, scratch, destBits, mWidth, destRect);
    }
    GiveBackLarge(scratch.partial);
    if (scratch.partial16.capacity() > kKeptScratchWords * 2) std::vector<uint16_t>().swap(scratch.partial16);
    GiveBackLarge(scratch.sums);
    GiveBackLarge(scratch.pixels);
    BitsChanged();
}

}  // namespace Orvo
