// AffineTransform.h - builds an OrvoMatrix3 from translate, rotate and scale steps.
#pragma once

#include "framework/graphics/OrvoMatrix3.h"

namespace Orvo {

// Each step multiplies from the left, so it acts on a point after the steps before it.
class AffineTransform : public OrvoMatrix3 {
public:
    AffineTransform() { SetIdentity(); }
    // The identity only when asked; otherwise the elements stay unset for a caller that
    // fills them all.
    explicit AffineTransform(bool setIdentity) {
        if (setIdentity) SetIdentity();
    }

    void Translate(float tx, float ty);
    // On the y-down screen a positive angle turns counter-clockwise.
    void RotateRadians(float angle);
    void RotateDegrees(float degrees);
    void Scale(float sx, float sy);
};

// pi as the transforms take it.
constexpr float ORVO_PI = 3.1415927f;

}  // namespace Orvo
