// LazyTransform.h - a transform that keeps translate, one rotation or scale and a second
// translate apart, so that a drawing context can use a plain, mirrored, stretched or
// rotated blit, and builds the full matrix only when the steps no longer fit that form.
#pragma once

#include "framework/graphics/AffineTransform.h"

namespace Orvo {

class LazyTransform {
public:
    AffineTransform mMatrix{false};
    bool mNeedsRebuild;
    bool mComplex;    // matrix mode: every step goes to the matrix
    bool mHaveRot;
    bool mHaveScale;  // at most one of mHaveRot and mHaveScale is set
    float mTransX1, mTransY1;  // applied before the rotation or scale
    float mTransX2, mTransY2;  // applied after it
    float mSX, mSY;
    float mRot;  // radians

    LazyTransform() { Reset(); }

    void Reset();
    void Translate(float tx, float ty);
    void RotateRadians(float angle);
    void RotateDegrees(float degrees);
    void Scale(float sx, float sy);
    void SwitchToMatrix();
    void RebuildMatrix();
    const AffineTransform& GetMatrix();
};

}  // namespace Orvo
