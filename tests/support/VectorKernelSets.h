// VectorKernelSets.h - the vector sets of a row-kernel family that this processor runs.
#pragma once

#include <initializer_list>
#include <vector>

namespace testsupport {

// The sets among `candidates` (SSE2, AVX2, ...) that are present; a set the processor
// lacks comes back null and is left out.
template <typename Kernels>
std::vector<const Kernels*> VectorSets(std::initializer_list<const Kernels*> candidates) {
    std::vector<const Kernels*> sets;
    for (const Kernels* set : candidates) {
        if (set != nullptr) sets.push_back(set);
    }
    return sets;
}

}  // namespace testsupport
