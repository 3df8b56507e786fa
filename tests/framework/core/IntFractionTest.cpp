// IntFractionTest.cpp - reduction, comparison and scaling of IntFraction.
#include <gtest/gtest.h>

#include <climits>

#include "framework/core/IntFraction.h"

using Orvo::IntFraction;

TEST(IntFractionTest, ReducesBySignAndDivisor) {
    struct Case {
        int num, den, wantNum, wantDen;
    } cases[] = {
        {640, 480, 4, 3},        // common divisor
        {0, 5, 0, 1},            // zero numerator
        {5, 0, 1, 0},            // zero denominator: the divisor is the numerator
        {0, 0, 0, 0},            // nothing to reduce, and no division by zero
        {-4, 2, -2, 1},          // the sign stays on the numerator
        {4, -2, -2, 1},          // ... or moves there, as the division leaves it
        {-6, -4, 3, 2},          // both negative
        {7, 7, 1, 1},
        {INT_MIN, -1, INT_MIN, 1},  // the quotient wraps instead of overflowing
    };
    for (const auto& c : cases) {
        IntFraction f(c.num, c.den);
        EXPECT_EQ(f.mNumerator, c.wantNum) << c.num << "/" << c.den;
        EXPECT_EQ(f.mDenominator, c.wantDen) << c.num << "/" << c.den;
    }
    IntFraction byDefault;
    EXPECT_EQ(byDefault.mNumerator, 1);
    EXPECT_EQ(byDefault.mDenominator, 1);
}

TEST(IntFractionTest, ComparesAndScalesInWholeNumbers) {
    struct Case {
        IntFraction a, b;
        bool less;
    } comparisons[] = {
        {{4, 3}, {16, 9}, true},   // 4 x 9 / 3 = 12 < 16
        {{16, 9}, {4, 3}, false},  // 16 x 3 / 9 = 5 is not below 4, 16 is not below 12
        {{4, 3}, {4, 3}, false},
        {{5, 4}, {4, 3}, true},
        {{1, 0}, {4, 3}, true},    // zero denominators compare without dividing (quotient 0)
        {{0, 0}, {0, 0}, false},
    };
    for (const auto& c : comparisons) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.mNumerator << "/" << c.a.mDenominator << " < " << c.b.mNumerator << "/"
                                     << c.b.mDenominator;
    }
    struct Scale {
        int value;
        IntFraction fraction;
        int want;
    } scales[] = {
        {640, {3, 4}, 480},
        {7, {1, 2}, 3},      // truncates
        {-7, {1, 2}, -3},    // toward zero
        {1000, {5, 0}, 0},   // a zero denominator gives 0
        {100000, {30000, 1}, static_cast<int>(static_cast<int32_t>(3000000000LL))},  // product in 64 bits
    };
    for (const auto& s : scales) EXPECT_EQ(s.value * s.fraction, s.want) << s.value;
}
