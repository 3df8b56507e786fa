// GraphicsPolygon.cpp - polygon scan conversion sampled at pixel centres, plain and
// anti-aliased. All working data lives in the call, so fills may run on two threads.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "framework/graphics/Graphics.h"

namespace Orvo {

namespace {

struct Edge {
    double x;       // at the current scan line's centre
    double dx;      // x per scan line
    double upperX;  // the upper end, translated
    double upperY;
    int start;      // the vertex the edge starts at; identifies it for removal
};

// A double cut into [low, high] before it becomes an int, so no conversion overflows.
int ClampToInt(double value, int low, int high) {
    if (!(value >= low)) return low;  // also catches NaN
    if (value > high) return high;
    return int(value);
}

// The coverage box of an anti-aliased fill, one byte per pixel.
struct CoverageMap {
    int left, top, right, bottom;
    int width;
    std::vector<uint8_t> bytes;

    void Add(int x, int y, int value) {
        if (x < left || x > right || y < top || y > bottom) return;
        uint8_t& c = bytes[size_t(y - top) * size_t(width) + size_t(x - left)];
        c = uint8_t(std::min(255, c + value));
    }
};

// Coverage of a pixel at the end of a span on a flat edge: how far the edge's y at the
// pixel lies from the scan line's centre.
int FlatEdgeCoverage(const Edge& edge, int x, int y) {
    const double edgeY = x / edge.dx + (edge.upperY - edge.upperX / edge.dx);
    const double value = std::fabs(edgeY - y - 0.5) * 255;
    return value >= 255 ? 255 : int(value);
}

// Coverage of one span. A steep end (at most one pixel across per row) gives its end
// pixel the end coverage, which is 255 for an end moved to the clip border. A flat end
// gives the pixels from the end inward, up to its run across one row and not past the
// span's other end, the coverage of their distance from the edge; at the clip border that
// is the coverage they would have without the clip. The pixels left between are full.
void CoverSpan(CoverageMap& map, const Edge& leftEdge, const Edge& rightEdge, int y, int left, int right,
               int leftCoverage, int rightCoverage) {
    if (left == right) {
        map.Add(left, y, (leftCoverage * rightCoverage) >> 8);
        return;
    }
    const int maxRun = map.right - map.left + 1;
    int innerLeft = left;
    int innerRight = right;
    if (std::fabs(leftEdge.dx) <= 1) {
        map.Add(left, y, leftCoverage);
        innerLeft = left + 1;
    } else {
        const int count = ClampToInt(std::fabs(leftEdge.dx), 0, maxRun);
        for (int i = 0; i < count && innerLeft <= right; ++i, ++innerLeft) {
            map.Add(innerLeft, y, FlatEdgeCoverage(leftEdge, innerLeft, y));
        }
    }
    if (std::fabs(rightEdge.dx) <= 1) {
        map.Add(right, y, rightCoverage);
        innerRight = right - 1;
    } else {
        const int count = ClampToInt(std::fabs(rightEdge.dx), 0, maxRun);
        for (int i = 0; i < count && innerRight >= left; ++i, --innerRight) {
            map.Add(innerRight, y, FlatEdgeCoverage(rightEdge, innerRight, y));
        }
    }
    for (int x = innerLeft; x <= innerRight; ++x) map.Add(x, y, 255);
}

}  // namespace

void Graphics::FillPolygon(const Point* vertices, int count, bool convex) {
    if (convex && mDestImage->FillConvexPolygon(vertices, count, &mClipRect, mColor, mDrawMode, int(mTransX),
                                                int(mTransY), true)) {
        return;
    }
    ScanPolygon(vertices, count, false);
}

void Graphics::FillPolygonAA(const Point* vertices, int count, bool convex) {
    if (convex && mDestImage->FillConvexPolygon(vertices, count, &mClipRect, mColor, mDrawMode, int(mTransX),
                                                int(mTransY), true)) {
        return;
    }
    ScanPolygon(vertices, count, true);
}

void Graphics::ScanPolygon(const Point* v, int count, bool antiAliased) {
    if (count < 1) return;
    const double tx = mTransX, ty = mTransY;
    int left = mClipRect.mX;
    int right = mClipRect.mX + mClipRect.mWidth - 1;
    int top = mClipRect.mY;
    int bottom = mClipRect.mY + mClipRect.mHeight - 1;
    if (right < left || bottom < top) return;

    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return v[a].mY < v[b].mY; });

    CoverageMap map{};
    if (antiAliased) {
        // The box every span can reach: the translated bounds, widened to whole pixels,
        // inside the clip. Spans are kept inside it, so the map covers all they touch.
        double minX = v[0].mX, maxX = v[0].mX;
        for (int i = 1; i < count; ++i) {
            minX = std::min<double>(minX, v[i].mX);
            maxX = std::max<double>(maxX, v[i].mX);
        }
        left = std::max(left, ClampToInt(std::floor(minX + tx), left, right + 1));
        right = std::min(right, ClampToInt(std::ceil(maxX + tx), left - 1, right));
        top = std::max(top, ClampToInt(std::floor(v[order.front()].mY + ty), top, bottom + 1));
        bottom = std::min(bottom, ClampToInt(std::ceil(v[order.back()].mY + ty), top - 1, bottom));
        if (right < left || bottom < top) return;
        map.left = left;
        map.top = top;
        map.right = right;
        map.bottom = bottom;
        map.width = right - left + 1;
        map.bytes.assign(size_t(map.width) * size_t(bottom - top + 1), 0);
    }

    const int firstLine = std::max(top, ClampToInt(std::ceil(v[order.front()].mY - 0.5 + ty), top, bottom + 1));
    const int lastLine = std::min(bottom, ClampToInt(std::floor(v[order.back()].mY - 0.5 + ty), top - 1, bottom));

    std::vector<Edge> active;
    std::vector<Span> spans;
    auto addEdge = [&](int from, int to, int y) {
        const Point& upper = v[from].mY < v[to].mY ? v[from] : v[to];
        const Point& lower = v[from].mY < v[to].mY ? v[to] : v[from];
        const double dx = (double(lower.mX) - upper.mX) / (double(lower.mY) - upper.mY);
        active.push_back(Edge{(y + 0.5 - upper.mY - ty) * dx + upper.mX + tx, dx, upper.mX + tx, upper.mY + ty, from});
    };
    auto removeEdge = [&](int from) {
        auto it = std::find_if(active.begin(), active.end(), [&](const Edge& e) { return e.start == from; });
        if (it != active.end()) active.erase(it);
    };

    size_t next = 0;
    for (int y = firstLine; y <= lastLine; ++y) {
        while (next < order.size() && v[order[next]].mY + ty <= y + 0.5) {
            const int index = order[next];
            const int prev = index > 0 ? index - 1 : count - 1;
            if (v[prev].mY + ty <= y - 0.5) removeEdge(prev);
            else if (v[prev].mY + ty > y + 0.5) addEdge(prev, index, y);
            const int after = index < count - 1 ? index + 1 : 0;
            if (v[after].mY + ty <= y - 0.5) removeEdge(index);
            else if (v[after].mY + ty > y + 0.5) addEdge(index, after, y);
            ++next;
        }
        std::sort(active.begin(), active.end(), [](const Edge& a, const Edge& b) { return a.x < b.x; });
        for (size_t k = 0; k + 1 < active.size(); k += 2) {
            const Edge& a = active[k];
            const Edge& b = active[k + 1];
            const double leftEnd = std::ceil(a.x - 0.5);
            const double rightEnd = std::floor(b.x - 0.5);
            const bool leftClipped = !(leftEnd >= left);
            const bool rightClipped = !(rightEnd <= right);
            const int spanLeft = ClampToInt(leftEnd, left, right + 1);
            const int spanRight = ClampToInt(rightEnd, left - 1, right);
            if (spanRight < spanLeft || int(spans.size()) >= MAX_SPANS) continue;
            spans.push_back(Span{y, spanLeft, spanRight - spanLeft + 1});
            if (antiAliased) {
                const int leftCoverage = leftClipped ? 255 : int(std::fabs(a.x - 0.5 - leftEnd) * 255);
                const int rightCoverage = rightClipped ? 255 : int(std::fabs(b.x - 0.5 - rightEnd) * 255);
                CoverSpan(map, a, b, y, spanLeft, spanRight, leftCoverage, rightCoverage);
            }
        }
        for (Edge& edge : active) edge.x += edge.dx;
    }
    if (spans.empty()) return;
    if (antiAliased) {
        mDestImage->FillSpansCoverage(spans.data(), int(spans.size()), mColor, mDrawMode, map.bytes.data(), map.left,
                                      map.top, map.width, map.bottom - map.top + 1);
    } else {
        mDestImage->FillSpans(spans.data(), int(spans.size()), mColor, mDrawMode);
    }
}

}  // namespace Orvo
