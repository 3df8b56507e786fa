// TargetPainter.h - paints the marker drawn on the clicked tile: a red and white
// bullseye on a clear background, one tile in size.
#pragma once

#include "tools/mediagen/PixelCanvas.h"

namespace MediaGen {

class TargetPainter {
public:
    PixelCanvas Paint() const;
};

}  // namespace MediaGen
