/*
 * Checks that AffineTransform applies each new step after the earlier ones. Also checks that
 * LazyTransform, which keeps translation, scale and mirror parts as separate fields while it can,
 * yields the same matrix as an AffineTransform built from the same steps. A table of step
 * sequences also fixes which sequences leave the lazy form and set mComplex, and a last test reads
 * the recorded parts directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "framework/graphics/AffineTransform.h"
#include "framework/graphics/LazyTransform.h"

using namespace Orvo;

namespace {

// Walks nine floats from m00 onward, relying on OrvoMatrix3 storing them contiguously; the 1e-4
// tolerance absorbs rounding differences between the lazy and the direct product.
void ExpectMatrixNear(const OrvoMatrix3& a, const OrvoMatrix3& b, const char* what) {
    const float* pa = &a.m00;
    const float* pb = &b.m00;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(pa[i], pb[i], 1e-4f) << what << " element " << i;
}

}  // namespace

// The origin is first moved to (10, 0), then the 90-degree turn carries it to (0, -10) under this
// rotation's sign.
TEST(AffineTransformTest, TranslationTurnsWithLaterRotation) {
    AffineTransform t;
    t.Translate(10, 0);
    t.RotateDegrees(90);
    const Vector2 p = t * Vector2(0, 0);
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);

    // (1, 1) is scaled to (2, 3), then the later translation adds (1, 1) for (3, 4); the
    // homogeneous z stays 1.
    AffineTransform s;
    s.Scale(2, 3);
    s.Translate(1, 1);
    const Vector3 q = s * Vector3(1, 1, 1);
    EXPECT_FLOAT_EQ(q.x, 3);
    EXPECT_FLOAT_EQ(q.y, 4);
    EXPECT_FLOAT_EQ(q.z, 1);
}

// Each sequence is applied to a LazyTransform and to a plain AffineTransform: whether or
// not it stays lazy, the matrices agree.
TEST(LazyTransformTest, MatrixEqualsAffineProductOfTheSameSteps) {
    using Step = std::function<void(LazyTransform&, AffineTransform&)>;
    auto translate = [](float x, float y) -> Step {
        return [=](LazyTransform& l, AffineTransform& a) { l.Translate(x, y); a.Translate(x, y); };
    };
    auto rotate = [](float r) -> Step {
        return [=](LazyTransform& l, AffineTransform& a) { l.RotateRadians(r); a.RotateRadians(r); };
    };
    auto scale = [](float x, float y) -> Step {
        return [=](LazyTransform& l, AffineTransform& a) { l.Scale(x, y); a.Scale(x, y); };
    };
    // complex tells whether the sequence left the lazy form: a mirror then a y stretch stays lazy
    // but a mirror then an x stretch does not, and scale then translate stays lazy while translate
    // then scale does not.
    struct Case { const char* name; std::vector<Step> steps; bool complex; } cases[] = {
        {"empty", {}, false},
        {"mirror", {scale(-1, 1)}, false},
        {"double mirror", {scale(-1, 1), scale(-1, 1)}, true},
        {"mirror then stretch", {scale(-1, 1), scale(2, 1)}, true},
        {"stretch then mirror to -1", {scale(2, 1), scale(-0.5f, 1)}, false},
        {"mirror then stretch y", {scale(-1, 1), scale(1, 2)}, false},
        {"translate then scale", {translate(5, 5), scale(2, 2)}, true},
        {"scale then translate", {scale(2, 2), translate(5, 5)}, false},
        {"translate rotate translate", {translate(3, 4), rotate(0.5f), translate(-1, 2)}, false},
        {"rotate after scale", {scale(2, 2), rotate(0.3f)}, true},
        {"scale after rotate", {rotate(0.3f), scale(2, 2)}, true},
        {"rotate after second translation", {rotate(0.3f), translate(7, 1), rotate(0.4f)}, true},
        {"scale after second translation", {scale(2, 3), translate(7, 1), scale(2, 2)}, true},
        {"two rotations", {translate(1, 1), rotate(0.2f), rotate(0.3f)}, false},
        {"negative y scale", {scale(1, -1)}, true},
    };
    for (Case& c : cases) {
        LazyTransform lazy;
        AffineTransform affine;
        for (Step& step : c.steps) step(lazy, affine);
        // Whatever form each case ends in, GetMatrix must equal the affine product.
        ExpectMatrixNear(lazy.GetMatrix(), affine, c.name);
        EXPECT_EQ(lazy.mComplex, c.complex) << c.name;
    }
}

// The translation given after the scale is held in mTransX2, leaving mTransX1 at 0.
TEST(LazyTransformTest, RecordsPartsWhileLazy) {
    LazyTransform lazy;
    lazy.Scale(2, 2);
    lazy.Translate(5, 5);
    EXPECT_FLOAT_EQ(lazy.mTransX2, 5);
    EXPECT_FLOAT_EQ(lazy.mTransX1, 0);
    EXPECT_TRUE(lazy.mHaveScale);
    // Reset clears every part, so the next mirror is stored as a plain mSX of -1.
    lazy.Reset();
    lazy.Scale(-1, 1);
    EXPECT_FLOAT_EQ(lazy.mSX, -1);
}
