// AffineTransform.cpp - the translate, rotate and scale steps.
#include "framework/graphics/AffineTransform.h"

#include <cmath>

namespace Orvo {

void AffineTransform::Translate(float tx, float ty) {
    AffineTransform step;
    step.m02 = tx;
    step.m12 = ty;
    static_cast<OrvoMatrix3&>(*this) = step * *this;
}

void AffineTransform::RotateRadians(float angle) {
    AffineTransform step;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // At angle pi/2, c is 0 and s is 1, so the column (1, 0) goes to (0, -1), upward on the y-down
    // screen.
    step.m00 = c;
    step.m01 = s;
    step.m10 = -s;
    step.m11 = c;
    static_cast<OrvoMatrix3&>(*this) = step * *this;
}

// Degrees to radians: 90 gives pi/2.
void AffineTransform::RotateDegrees(float degrees) { RotateRadians(degrees * ORVO_PI / 180); }

void AffineTransform::Scale(float sx, float sy) {
    AffineTransform step;
    step.m00 = sx;
    step.m11 = sy;
    static_cast<OrvoMatrix3&>(*this) = step * *this;
}

}  // namespace Orvo
