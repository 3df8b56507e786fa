// MemoryImagePalette.cpp - the exact palette of an image with at most 256 colours.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/graphics/MemoryImage.h"

namespace Orvo {

namespace {

// A small direct-mapped cache in front of the sorted search: most pixels repeat one of a
// few recent colours. Slots hold the palette index + 1; 0 marks an empty slot.
class ColourCache {
public:
    static constexpr int BITS = 10;

    uint16_t* Slot(uint32_t colour, uint32_t*& key) {
        const uint32_t slot = (colour * 0x9E3779B1u) >> (32 - BITS);
        key = &mKeys[slot];
        return &mIndexPlusOne[slot];
    }

private:
    uint32_t mKeys[1 << BITS] = {};
    uint16_t mIndexPlusOne[1 << BITS] = {};
};

}  // namespace

bool BuildExactPalette(const uint32_t* pixels, int width, int height, uint8_t* indices, uint32_t* colors) {
    if (width <= 0 || height <= 0) return true;
    const size_t count = size_t(width) * size_t(height);
    // The colours found so far, ascending, and the palette index of each.
    uint32_t sorted[256];
    uint8_t sortedIndex[256];
    ColourCache cache;
    int found = 1;
    colors[0] = pixels[0];
    indices[0] = 0;
    sorted[0] = pixels[0];
    sortedIndex[0] = 0;
    for (size_t i = 1; i < count; ++i) {
        const uint32_t color = pixels[i];
        uint32_t* key;
        uint16_t* cached = cache.Slot(color, key);
        if (*cached != 0 && *key == color) {
            indices[i] = uint8_t(*cached - 1);
            continue;
        }
        const uint32_t* at = std::lower_bound(sorted, sorted + found, color);
        const int pos = int(at - sorted);
        uint8_t index;
        if (pos < found && *at == color) {
            index = sortedIndex[pos];
        } else {
            if (found == 256) return false;
            std::memmove(sorted + pos + 1, sorted + pos, size_t(found - pos) * sizeof(uint32_t));
            std::memmove(sortedIndex + pos + 1, sortedIndex + pos, size_t(found - pos));
            sorted[pos] = color;
            sortedIndex[pos] = uint8_t(found);
            colors[found] = color;
            index = uint8_t(found);
            ++found;
        }
        *key = color;
        *cached = uint16_t(index + 1);
        indices[i] = index;
    }
    // The unused entries repeat colour 0, so a scan of all 256 finds only real colours.
    std::fill(colors + found, colors + 256, colors[0]);
    return true;
}

}  // namespace Orvo
