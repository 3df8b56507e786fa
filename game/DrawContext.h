// DrawContext.h - what a scene node needs to draw one frame: the camera, the drawing
// context and the size of the view.
#pragma once

namespace Orvo {
class Graphics;
}

namespace Quillmoor {

struct DrawContext {
    int mCameraX = 0;                     // left edge of the view in map pixels
    int mCameraY = 0;                     // top edge of the view in map pixels
    Orvo::Graphics* mGraphics = nullptr;  // not owned
    int mViewWidth = 0;
    int mViewHeight = 0;
};

}  // namespace Quillmoor
