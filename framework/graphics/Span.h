// Span.h - one horizontal run of pixels, and the draw modes every image slot takes.
#pragma once

namespace Orvo {

struct Span {
    int y;
    int x;
    int width;
};

enum DrawMode {
    DRAW_MODE_NORMAL = 0,    // the source is alpha-blended over the destination
    DRAW_MODE_ADDITIVE = 1,  // the source colour is added to the destination
};

}  // namespace Orvo
