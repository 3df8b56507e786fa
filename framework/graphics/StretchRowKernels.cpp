// StretchRowKernels.cpp - the scalar stretch rows, the reference of the vector sets, and
// the choice of the set this processor runs.
#include "framework/graphics/StretchRowKernels.h"

namespace Orvo {

namespace {

void Accumulate16(uint16_t* sums, const uint32_t* first, uint32_t firstWeight, const uint32_t* second,
                  uint32_t secondWeight, int width, bool fresh) {
    AccumulatePixels16(sums, first, firstWeight, second, secondWeight, 0, width, fresh);
}

void FilteredRow16(uint32_t* d, const uint16_t* partial, const FilterColumns& columns, int width) {
    FilteredPixels16(d, partial, columns, 0, width);
}

constexpr StretchRowKernels SCALAR_ROWS{"scalar", NearestOverPixels, Accumulate16, FilteredRow16};

const StretchRowKernels& ChooseStretchRows() {
    if (const StretchRowKernels* avx2 = Avx2StretchRows()) return *avx2;
    if (const StretchRowKernels* sse2 = Sse2StretchRows()) return *sse2;
    return SCALAR_ROWS;
}

}  // namespace

const StretchRowKernels& ScalarStretchRows() { return SCALAR_ROWS; }

const StretchRowKernels& ActiveStretchRows() {
    static const StretchRowKernels& chosen = ChooseStretchRows();
    return chosen;
}

}  // namespace Orvo
