// VertexBatch.cpp - storage of a vertex batch: inline first, doubled on the heap after.
#include "framework/display/VertexBatch.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace Orvo {

using namespace win32;

VertexBatch::VertexBatch() : mVertices{}, mData(mVertices), mCount(0), mCapacity(INLINE_CAPACITY) {}

VertexBatch::VertexBatch(const VertexBatch& other) : VertexBatch() { *this = other; }

VertexBatch::~VertexBatch() {
    if (mData != mVertices) delete[] mData;
}

VertexBatch& VertexBatch::operator=(const VertexBatch& other) {
    if (this == &other) return *this;
    Reserve(other.mCount);
    std::copy(other.mData, other.mData + other.mCount, mData);
    mCount = other.mCount;
    return *this;
}

void VertexBatch::Add(const D3DTLVERTEX& vertex) {
    if (mCount == mCapacity) Reserve(2 * mCapacity);
    mData[mCount++] = vertex;
}

void VertexBatch::Reserve(int n) {
    if (mCapacity >= n) return;
    // A block whose byte count does not fit in 32 bits fails as the allocator's own
    // out-of-memory, never as a wrapped small size.
    if (uint64_t(n) * sizeof(D3DTLVERTEX) > UINT32_MAX) throw std::bad_alloc();
    D3DTLVERTEX* block = new D3DTLVERTEX[size_t(n)];
    std::copy(mData, mData + mCount, block);
    if (mData != mVertices) delete[] mData;
    mData = block;
    mCapacity = n;
}

}  // namespace Orvo
