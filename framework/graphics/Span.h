// Span.h - one horizontal run of pixels, as polygon filling hands them to an image.
#pragma once

namespace Orvo {

struct Span {
    int y;
    int x;
    int width;
};

}  // namespace Orvo
