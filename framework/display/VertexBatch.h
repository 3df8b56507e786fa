// VertexBatch.h - a growable run of screen vertices that keeps up to 100 of them inside
// itself, so the polygons Direct3D drawing clips and sends need no allocation.
#pragma once

#include "platform/Direct3D.h"

namespace Orvo {

class VertexBatch {
public:
    static constexpr int INLINE_CAPACITY = 100;

    VertexBatch();
    VertexBatch(const VertexBatch& other);
    ~VertexBatch();
    VertexBatch& operator=(const VertexBatch& other);

    void Add(const win32::D3DTLVERTEX& vertex);
    // Grows the storage to hold n vertices; it never shrinks.
    void Reserve(int n);
    win32::D3DTLVERTEX* operator[](int i) const { return mData + i; }
    int Size() const { return mCount; }
    void Clear() { mCount = 0; }

    win32::D3DTLVERTEX mVertices[INLINE_CAPACITY];
    win32::D3DTLVERTEX* mData;
    int mCount;
    int mCapacity;
};

}  // namespace Orvo
