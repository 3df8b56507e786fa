// VertexBatchTest.cpp - inline storage up to 100 vertices, doubling growth on the heap,
// copies and clearing.
#include <gtest/gtest.h>

#include "framework/display/VertexBatch.h"

namespace {

using Orvo::VertexBatch;
using win32::D3DTLVERTEX;

// Vertex with sx = x and sy = x + 1, and a colour carrying x in its low bits, so position and
// colour can be checked after copying.
D3DTLVERTEX At(float x) { return D3DTLVERTEX{x, x + 1, 0, 1, 0xFF000000u | uint32_t(x), 0, 0, 0}; }

// The first 100 vertices fit the inline array mVertices. The 101st moves storage to the heap at
// double capacity, 200, keeping every earlier vertex.
TEST(VertexBatchTest, StaysInlineUpTo100ThenDoublesOnTheHeap) {
    VertexBatch batch;
    for (int i = 0; i < 100; ++i) batch.Add(At(float(i)));
    EXPECT_EQ(batch.mData, batch.mVertices);
    EXPECT_EQ(batch.mCapacity, 100);
    batch.Add(At(100));
    EXPECT_NE(batch.mData, batch.mVertices);
    EXPECT_EQ(batch.mCapacity, 200);
    ASSERT_EQ(batch.Size(), 101);
    for (int i = 0; i < 101; ++i) EXPECT_EQ(batch[i]->sx, float(i)) << i;
    // Clear empties the batch but keeps the heap block and its capacity.
    batch.Clear();
    EXPECT_EQ(batch.Size(), 0);
    EXPECT_EQ(batch.mCapacity, 200);
    EXPECT_NE(batch.mData, batch.mVertices);
}

TEST(VertexBatchTest, CopiesTakeExactlyTheOthersCount) {
    struct Case {
        int count, wantCapacity;
        bool inlineStorage;
    } cases[] = {{0, 100, true}, {3, 100, true}, {100, 100, true}, {150, 150, false}};
    for (const Case& c : cases) {
        VertexBatch source;
        for (int i = 0; i < c.count; ++i) source.Add(At(float(i)));
        VertexBatch copy(source);
        EXPECT_EQ(copy.Size(), c.count);
        EXPECT_EQ(copy.mCapacity, c.wantCapacity) << c.count;
        EXPECT_EQ(copy.mData == copy.mVertices, c.inlineStorage) << c.count;
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(copy[i]->sy, float(i + 1));
        VertexBatch assigned;
        assigned.Add(At(99));
        // Assignment replaces the one vertex already present rather than appending to it.
        assigned = source;
        EXPECT_EQ(assigned.Size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(assigned[c.count - 1]->color, source[c.count - 1]->color);
        }
    }
}

TEST(VertexBatchTest, ReserveNeverShrinksNorReturnsInline) {
    VertexBatch batch;
    // A request below the inline capacity leaves capacity at 100.
    batch.Reserve(50);
    EXPECT_EQ(batch.mCapacity, 100);
    batch.Add(At(7));
    // Growing to 300 keeps the vertex already stored, and the later request for 120 does not
    // shrink the capacity.
    batch.Reserve(300);
    EXPECT_EQ(batch.mCapacity, 300);
    EXPECT_EQ(batch[0]->sx, 7.0f);
    batch.Reserve(120);
    EXPECT_EQ(batch.mCapacity, 300);
}

}  // namespace
