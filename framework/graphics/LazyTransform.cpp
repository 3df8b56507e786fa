// LazyTransform.cpp - recording steps while they fit the simple form, matrix otherwise.
#include "framework/graphics/LazyTransform.h"

namespace Orvo {

void LazyTransform::Reset() {
    mNeedsRebuild = true;
    mComplex = false;
    mHaveRot = false;
    mHaveScale = false;
    mTransX1 = mTransY1 = 0;
    mTransX2 = mTransY2 = 0;
    mSX = mSY = 1;
    mRot = 0;
}

void LazyTransform::Translate(float tx, float ty) {
    if (mComplex) {
        mMatrix.Translate(tx, ty);
        return;
    }
    mNeedsRebuild = true;
    if (mHaveRot || mHaveScale) {
        mTransX2 += tx;
        mTransY2 += ty;
    } else {
        mTransX1 += tx;
        mTransY1 += ty;
    }
}

void LazyTransform::RotateRadians(float angle) {
    // A rotation after the second translation would be applied before it in the simple
    // form, so it needs the matrix as well.
    const bool secondTranslation = mTransX2 != 0 || mTransY2 != 0;
    if (!mComplex && !mHaveScale && !secondTranslation) {
        mNeedsRebuild = true;
        mHaveRot = true;
        mRot += angle;
        return;
    }
    SwitchToMatrix();
    mMatrix.RotateRadians(angle);
}

void LazyTransform::RotateDegrees(float degrees) { RotateRadians(degrees * ORVO_PI / 180); }

void LazyTransform::Scale(float sx, float sy) {
    const bool secondTranslation = mTransX2 != 0 || mTransY2 != 0;
    // The simple form knows one negative scale only: a mirror that leaves x at exactly
    // -1. Growing a recorded mirror (-1 then 2) would leave -2, which the drawing context
    // would take for an unmirrored stretch, so that needs the matrix too.
    const float newSX = sx * mSX;
    const bool mirrorOrPositive = (sx >= 0 || newSX == -1) && (newSX >= 0 || newSX == -1);
    if (!mComplex && !mHaveRot && !secondTranslation && mTransX1 == 0 && mTransY1 == 0 && sy >= 0 &&
        mirrorOrPositive) {
        mNeedsRebuild = true;
        mHaveScale = true;
        mSX *= sx;
        mSY *= sy;
        return;
    }
    SwitchToMatrix();
    mMatrix.Scale(sx, sy);
}

void LazyTransform::SwitchToMatrix() {
    if (mComplex) return;
    mComplex = true;
    RebuildMatrix();
}

void LazyTransform::RebuildMatrix() {
    if (!mNeedsRebuild) return;
    mNeedsRebuild = false;
    mMatrix.SetIdentity();
    mMatrix.m02 = mTransX1;
    mMatrix.m12 = mTransY1;
    mMatrix.m22 = 1;
    if (mHaveScale) {
        mMatrix.m00 = mSX;
        mMatrix.m11 = mSY;
    } else if (mHaveRot) {
        mMatrix.RotateRadians(mRot);
    }
    if (mTransX2 != 0 || mTransY2 != 0) mMatrix.Translate(mTransX2, mTransY2);
}

const AffineTransform& LazyTransform::GetMatrix() {
    RebuildMatrix();
    return mMatrix;
}

}  // namespace Orvo
