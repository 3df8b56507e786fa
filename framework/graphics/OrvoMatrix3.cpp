// OrvoMatrix3.cpp - matrix set-up and product.
#include "framework/graphics/OrvoMatrix3.h"

namespace Orvo {

// Clears all nine elements; the default constructor leaves them unset, so each matrix is filled
// before use.
void OrvoMatrix3::SetZero() {
    m00 = m01 = m02 = 0;
    m10 = m11 = m12 = 0;
    m20 = m21 = m22 = 0;
}

// Zeroing first sets the six off-diagonal elements, then 1 goes on the diagonal.
void OrvoMatrix3::SetIdentity() {
    SetZero();
    m00 = m11 = m22 = 1;
}

// Element (i, j) is row i of this matrix dotted with column j of b, so the product applied to a
// column-vector point applies b first, then this matrix; operator*= keeps that order.
OrvoMatrix3 OrvoMatrix3::operator*(const OrvoMatrix3& b) const {
    OrvoMatrix3 r;
    r.m00 = m00 * b.m00 + m01 * b.m10 + m02 * b.m20;
    r.m01 = m00 * b.m01 + m01 * b.m11 + m02 * b.m21;
    r.m02 = m00 * b.m02 + m01 * b.m12 + m02 * b.m22;
    r.m10 = m10 * b.m00 + m11 * b.m10 + m12 * b.m20;
    r.m11 = m10 * b.m01 + m11 * b.m11 + m12 * b.m21;
    r.m12 = m10 * b.m02 + m11 * b.m12 + m12 * b.m22;
    r.m20 = m20 * b.m00 + m21 * b.m10 + m22 * b.m20;
    r.m21 = m20 * b.m01 + m21 * b.m11 + m22 * b.m21;
    r.m22 = m20 * b.m02 + m21 * b.m12 + m22 * b.m22;
    return r;
}

}  // namespace Orvo
