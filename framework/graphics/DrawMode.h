// DrawMode.h - the draw modes every image slot and the drawing context take.
#pragma once

namespace Orvo {

enum DrawMode {
    DRAW_MODE_NORMAL = 0,    // the source is alpha-blended over the destination
    DRAW_MODE_ADDITIVE = 1,  // the source colour is added to the destination
};

}  // namespace Orvo
