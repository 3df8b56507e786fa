// The filtered stretch, which plans its weights once and sums one destination row at a
// time, against the two-pass form of its formula (a horizontal pass over every source
// row into a grid of sums, a vertical pass into a second grid, then the blend): random
// sources (32-bit and palettized), destinations translucent and opaque, fractional
// source rectangles, scales up and down on each axis and an image stretched onto itself
// give the same pixels bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"

namespace {

using namespace Orvo;

// The two-pass stretch as the formula reads, on a grid of (width + 4) cells of four sums.
class ReferenceStretch {
public:
    // The source is held by reference and must outlive Draw; the on-itself rounds pass a copy so
    // reads see the pixels from before the draw.
    ReferenceStretch(const std::vector<uint32_t>& source, int srcWidth, int srcHeight)
        : mSource(source), mSrcWidth(srcWidth), mSrcHeight(srcHeight) {}

    void Draw(std::vector<uint32_t>& dest, int destWidth, int destHeight, const Rect& destRect,
              const DoubleRect& srcRect) {
        // Nothing is drawn when the destination rectangle is empty or not wholly inside the
        // destination, or when the source rectangle lies entirely outside the source.
        if (destRect.mWidth <= 0 || destRect.mHeight <= 0 ||
            destRect.Intersection(Rect(0, 0, destWidth, destHeight)) != destRect) {
            return;
        }
        if (srcRect.mX >= mSrcWidth || srcRect.mY >= mSrcHeight || srcRect.mX + srcRect.mWidth <= 0 ||
            srcRect.mY + srcRect.mHeight <= 0) {
            return;
        }
        // Worked numbers: mX = 2.5 and width 3 give X0 = 2 and spanW = ceil(0.5 + 3 - 1e-7) = 4,
        // columns 2 to 5; the 1e-7 keeps an exact end such as 2.0 + 3 from pulling in a sixth
        // column.
        X0 = int(std::floor(srcRect.mX));
        Y0 = int(std::floor(srcRect.mY));
        const double spanW = std::ceil(srcRect.mX - X0 + srcRect.mWidth - 1e-7);
        const double spanH = std::ceil(srcRect.mY - Y0 + srcRect.mHeight - 1e-7);
        // The span is measured from the unclamped start and only then cut to the source, so SW and
        // SH never reach past the image.
        X0 = std::max(X0, 0);
        Y0 = std::max(Y0, 0);
        SW = int(std::min<double>(spanW, mSrcWidth - X0));
        SH = int(std::min<double>(spanH, mSrcHeight - Y0));
        if (SW < 1 || SH < 1) return;
        DW = destRect.mWidth;
        DH = destRect.mHeight;
        // Four spare columns let weights spill into column 0 and columns DW + 1 and DW + 2; Cell
        // returns null past the grid and Add drops those weights.
        mCols = DW + 4;
        mHorz.assign(size_t(mCols) * size_t(SH) * 4, 0);
        mVert.assign(size_t(mCols) * size_t(DH + 4) * 4, 0);
        // The path is chosen by comparing the destination size with the fractional source size,
        // not the whole-pixel span; equal sizes take the shrink path.
        if (DW > srcRect.mWidth) {
            EnlargeHorizontal(srcRect);
        } else {
            ShrinkHorizontal(srcRect);
        }
        if (DH > srcRect.mHeight) {
            EnlargeVertical(srcRect);
        } else {
            ShrinkVertical(srcRect);
        }
        Write(dest, destWidth, destRect);
    }

private:
    // Weight truncates, caps the value at full, and treats zero or negative weights as 0.
    static uint32_t Weight(double weight, int full) { return weight > 0 ? uint32_t(std::min(int(weight), full)) : 0; }

    // Cell returns null for any row or column outside the grid rather than touching memory.
    uint32_t* Cell(std::vector<uint32_t>& grid, int64_t rows, int64_t row, int64_t col) {
        if (row < 0 || row >= rows || col < 0 || col >= mCols) return nullptr;
        return grid.data() + size_t(row * mCols + col) * 4;
    }
    // Pixel takes a row relative to Y0 but an absolute column.
    uint32_t Pixel(int row, int col) const { return mSource[size_t(Y0 + row) * size_t(mSrcWidth) + size_t(col)]; }
    static void Add(uint32_t* cell, uint32_t p, uint32_t w) {
        if (cell == nullptr) return;
        // Each cell holds four sums in byte order from low to high, which is blue, green, red,
        // alpha for an ARGB pixel.
        for (int c = 0; c < 4; ++c) cell[c] += ((p >> (8 * c)) & 0xFF) * w;
    }

    // Each source column covers the destination interval from left to left + scale, shifted by 1
    // for the margin, and its weight out of 257 is split between the cells it straddles. Worked
    // numbers: with scale 0.5 and X0 equal to mX, column 3 gives left 2.5 and right 3.0, so wl is
    // 128 into cell 2 and wr is 0.
    void ShrinkHorizontal(const DoubleRect& src) {
        const double scale = DW / src.mWidth;
        for (int i = 0; i < SW; ++i) {
            const double left = i * scale + (X0 - src.mX) * scale + 1.0;
            const double right = left + scale;
            const int64_t l = int64_t(left), r = int64_t(right);
            const uint32_t wl = l == r ? Weight(257.0 * scale, 257) : Weight((r - left) * 257.0, 257);
            const uint32_t wr = l == r ? 0 : Weight((right - r) * 257.0, 257);
            for (int row = 0; row < SH; ++row) {
                Add(Cell(mHorz, SH, row, l), Pixel(row, X0 + i), wl);
                if (wr != 0) Add(Cell(mHorz, SH, row, r), Pixel(row, X0 + i), wr);
            }
        }
    }
    // Destination columns 1 to DW sample positions stepped so the first lands on mX and, for DW
    // above 1, the last on mX + width - 1; each mixes pixel x and the next with weights summing to
    // 257, and the last column is its own neighbour.
    void EnlargeHorizontal(const DoubleRect& src) {
        // Worked numbers: width 3 and DW 5 give step 0.5, so column 2 samples mX + 0.5 with w =
        // 128 and 129 to the next pixel; the max keeps the step non-negative when the width is
        // below 1.
        const double step = std::max(0.0, DW == 1 ? src.mWidth / DW : (src.mWidth - 1.0) / (DW - 1));
        const int lastColumn = X0 + SW - 1;
        for (int c = 1; c <= DW; ++c) {
            const double pos = (c - 1) * step + src.mX;
            const int x = std::clamp(int(pos), X0, lastColumn);
            const uint32_t w = Weight((1.0 - (pos - x)) * 257.0, 257);
            const int next = std::min(x + 1, lastColumn);
            for (int row = 0; row < SH; ++row) {
                Add(Cell(mHorz, SH, row, c), Pixel(row, x), w);
                if (w != 257) Add(Cell(mHorz, SH, row, c), Pixel(row, next), 257 - w);
            }
        }
    }
    // AddRow adds a whole horizontal row times w into one vertical row and drops rows outside the
    // grid.
    void AddRow(int64_t vertRow, int horzRow, uint32_t w) {
        uint32_t* to = Cell(mVert, DH + 4, vertRow, 0);
        if (to == nullptr) return;
        const uint32_t* from = mHorz.data() + size_t(horzRow) * size_t(mCols) * 4;
        for (size_t k = 0; k < size_t(mCols) * 4; ++k) to[k] += from[k] * w;
    }
    // The vertical shrink mirrors the horizontal one, but its weights are out of 256 and it floors
    // the interval ends.
    void ShrinkVertical(const DoubleRect& src) {
        const double scaleY = DH / src.mHeight;
        for (int r = 0; r < SH; ++r) {
            const double top = r * scaleY + (Y0 - src.mY) * scaleY + 1.0;
            const double bottom = top + scaleY;
            const int64_t t = int64_t(std::floor(top)), b = int64_t(std::floor(bottom));
            if (t == b) {
                AddRow(t, r, Weight(256.0 * scaleY, 256));
                continue;
            }
            AddRow(t, r, Weight((b - top) * 256.0, 256));
            AddRow(b, r, Weight((bottom - b) * 256.0, 256));
        }
    }
    // Unlike the shrink, this path assigns rather than adds, filling cells 1 to DW + 2 of row c
    // from two span rows clamped to 0 to SH - 1.
    void EnlargeVertical(const DoubleRect& src) {
        const double stepY = std::max(0.0, DH == 1 ? src.mHeight / DH : (src.mHeight - 1.0) / (DH - 1));
        const double start = src.mY - Y0;
        for (int c = 1; c <= DH; ++c) {
            const double pos = (c - 1) * stepY + start;
            const int y = std::clamp(int(pos), 0, SH - 1);
            const uint32_t w = Weight((1.0 - (pos - y)) * 256.0, 256);
            const int next = y == SH - 1 ? y : y + 1;
            uint32_t* d = Cell(mVert, DH + 4, c, 1);
            const uint32_t* upper = mHorz.data() + (size_t(y) * size_t(mCols) + 1) * 4;
            const uint32_t* lower = mHorz.data() + (size_t(next) * size_t(mCols) + 1) * 4;
            for (size_t k = 0; k < size_t(DW + 2) * 4; ++k) d[k] = upper[k] * w + lower[k] * (256 - w);
        }
    }
    // Sums carry at most 257 * 256 = 65792 times a channel, so shifting by 16 brings them back to
    // a byte: 255 at full weight gives 16776960 >> 16 = 255.
    void Write(std::vector<uint32_t>& dest, int destWidth, const Rect& destRect) {
        for (int j = 0; j < DH; ++j) {
            const uint32_t* cell = mVert.data() + (size_t(j + 1) * size_t(mCols) + 1) * 4;
            for (int i = 0; i < DW; ++i, cell += 4) {
                uint32_t& d = dest[size_t(destRect.mY + j) * size_t(destWidth) + size_t(destRect.mX + i)];
                const uint32_t B = cell[0] >> 16, G = cell[1] >> 16, R = cell[2] >> 16, A = cell[3] >> 16;
                // A zero alpha leaves the destination pixel exactly as it was.
                if (A == 0) continue;
                const uint32_t da = d >> 24;
                // New alpha is da + (255 - da) * A / 255, so an opaque destination stays at 255
                // and A = 255 over a clear one gives 255.
                const uint32_t na = ((255 - da) * A) / 255 + da;
                const uint32_t m = 256 - A;
                const uint32_t r = ((((d & 0xFF0000) * m) >> 8) & 0xFF0000) + (((R * A) >> 8) << 16);
                const uint32_t g = ((((d & 0xFF00) * m) >> 8) & 0xFF00) + (((G * A) >> 8) << 8);
                const uint32_t b = ((((d & 0xFF) * m) >> 8) & 0xFF) + ((B * A) >> 8);
                d = (na << 24) | r | g | b;
            }
        }
    }

    // X0, Y0, SW, SH, DW, DH and both grids are rebuilt on each Draw call.
    const std::vector<uint32_t>& mSource;
    int mSrcWidth, mSrcHeight;
    int X0 = 0, Y0 = 0, SW = 0, SH = 0, DW = 0, DH = 0;
    int64_t mCols = 0;
    std::vector<uint32_t> mHorz, mVert;
};

// Pixels opaque, transparent and in between; a palette image gets few colours.
std::vector<uint32_t> RandomPixels(std::mt19937& random, size_t count, bool opaque, int colours) {
    std::vector<uint32_t> palette(static_cast<size_t>(colours));
    for (uint32_t& p : palette) {
        const int roll = opaque ? 0 : int(random() % 10);
        const uint32_t alpha = roll < 5 ? 255u : (roll < 7 ? 0u : random() % 256);
        p = alpha << 24 | (random() & 0xFFFFFF);
    }
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) p = palette[random() % palette.size()];
    return pixels;
}

TEST(MemoryImageSlowStretchDifferentialTest, MatchesTheTwoPassFormula) {
    constexpr int WIDTH = 48, HEIGHT = 36;
    std::mt19937 random(2828);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto fraction = [&] { return double(random() % 1000) / 1000.0; };
    for (int round = 0; round < 500; ++round) {
        // Every fifth round stretches the destination onto itself, every fourth source is
        // palettized, every third destination is opaque.
        const bool onItself = round % 5 == 4;
        const bool palettized = !onItself && round % 4 == 1;
        const int srcWidth = onItself ? WIDTH : between(1, 40), srcHeight = onItself ? HEIGHT : between(1, 40);
        const std::vector<uint32_t> source =
            RandomPixels(random, size_t(srcWidth) * srcHeight, false, palettized ? 200 : 4096);
        std::vector<uint32_t> dest = RandomPixels(random, size_t(WIDTH) * HEIGHT, round % 3 == 0, 4096);
        // Odd rounds start on whole pixels, while even rounds add a fraction in thousandths.
        const double sx = between(0, srcWidth - 1) + (round % 2 == 0 ? fraction() : 0.0);
        const double sy = between(0, srcHeight - 1) + (round % 2 == 0 ? fraction() : 0.0);
        // Each size is between 10% and 100% of what remains of the source past the start, and
        // never below 0.1.
        const DoubleRect srcRect(sx, sy, std::max(0.1, (srcWidth - sx) * (0.1 + 0.9 * fraction())),
                                 std::max(0.1, (srcHeight - sy) * (0.1 + 0.9 * fraction())));
        const int dw = between(1, WIDTH), dh = between(1, HEIGHT);
        const Rect destRect(between(0, WIDTH - dw), between(0, HEIGHT - dh), dw, dh);

        std::vector<uint32_t> want = dest;
        // The reference reads from this copy while writing into want, matching a stretch whose
        // source and destination are the same image.
        const std::vector<uint32_t> before = dest;
        ReferenceStretch(onItself ? before : source, srcWidth, srcHeight).Draw(want, WIDTH, HEIGHT, destRect, srcRect);

        MemoryImage src;
        src.SetBits(source.data(), srcWidth, srcHeight, true);
        if (palettized) {
            ASSERT_TRUE(src.Palettize());
        }
        MemoryImage image;
        image.SetBits(dest.data(), WIDTH, HEIGHT, false);
        // In on-itself rounds the image is both source and destination.
        image.SlowStretchBlit(onItself ? &image : &src, destRect, srcRect, Color::White, DRAW_MODE_NORMAL);
        const uint32_t* got = image.GetBits();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "round " << round << " pixel " << i % WIDTH << "," << i / WIDTH;
        }
    }
}

}  // namespace
