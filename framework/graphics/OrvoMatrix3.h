// OrvoMatrix3.h - the 3 x 3 float matrix of the framework's 2D transforms.
#pragma once

#include "framework/graphics/Vector.h"

namespace Orvo {

// Row-major: m02 and m12 hold the translation of a point taken as a column vector.
class OrvoMatrix3 {
public:
    float m00, m01, m02;
    float m10, m11, m12;
    float m20, m21, m22;

    // Leaves the elements unset, as the transforms that fill them all at once expect.
    OrvoMatrix3() {}

    void SetZero();
    void SetIdentity();

    OrvoMatrix3 operator*(const OrvoMatrix3& b) const;
    Vector2 operator*(const Vector2& p) const {
        return Vector2(m00 * p.x + m01 * p.y + m02, m10 * p.x + m11 * p.y + m12);
    }
    Vector3 operator*(const Vector3& p) const {
        return Vector3(m00 * p.x + m01 * p.y + m02 * p.z, m10 * p.x + m11 * p.y + m12 * p.z,
                       m20 * p.x + m21 * p.y + m22 * p.z);
    }
    OrvoMatrix3& operator*=(const OrvoMatrix3& b) {
        *this = *this * b;
        return *this;
    }
};

}  // namespace Orvo
