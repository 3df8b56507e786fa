// MemoryImagePalette.cpp - the exact palette of an image with at most 256 colours.
#include <algorithm>
#include <cstring>

#include "framework/graphics/MemoryImage.h"

namespace Orvo {

bool BuildExactPalette(const uint32_t* pixels, int width, int height, uint8_t* indices, uint32_t* colors) {
    if (width <= 0 || height <= 0) return true;
    const size_t count = size_t(width) * size_t(height);
    // The colours found so far, ascending, and the palette index of each.
    uint32_t sorted[256];
    uint8_t sortedIndex[256];
    int found = 1;
    colors[0] = pixels[0];
    indices[0] = 0;
    sorted[0] = pixels[0];
    sortedIndex[0] = 0;
    uint32_t lastColor = pixels[0];
    uint8_t lastIndex = 0;
    for (size_t i = 1; i < count; ++i) {
        const uint32_t color = pixels[i];
        // Neighbouring pixels mostly repeat a colour: that costs no search.
        if (color == lastColor) {
            indices[i] = lastIndex;
            continue;
        }
        const uint32_t* at = std::lower_bound(sorted, sorted + found, color);
        const int pos = int(at - sorted);
        if (pos < found && *at == color) {
            lastIndex = sortedIndex[pos];
        } else {
            if (found == 256) return false;
            std::memmove(sorted + pos + 1, sorted + pos, size_t(found - pos) * sizeof(uint32_t));
            std::memmove(sortedIndex + pos + 1, sortedIndex + pos, size_t(found - pos));
            sorted[pos] = color;
            sortedIndex[pos] = uint8_t(found);
            colors[found] = color;
            lastIndex = uint8_t(found);
            ++found;
        }
        lastColor = color;
        indices[i] = lastIndex;
    }
    // The unused entries repeat colour 0, so a scan of all 256 finds only real colours.
    std::fill(colors + found, colors + 256, colors[0]);
    return true;
}

}  // namespace Orvo
