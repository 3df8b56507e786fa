// IntFraction.cpp - reduction by Euclid's loop and the two whole-number operators.
// A zero denominator never divides: the quotient is taken as 0.
#include "framework/core/IntFraction.h"

#include <cstdint>

namespace Orvo {

namespace {

// Works in 64 bits so that INT_MIN / -1 and large products stay defined; the result is
// cut back to 32 bits.
int DivideOrZero(int64_t dividend, int64_t divisor) {
    if (divisor == 0) return 0;
    return static_cast<int>(static_cast<int32_t>(dividend / divisor));
}

}  // namespace

IntFraction::IntFraction(int num, int den) { Set(num, den); }

void IntFraction::Set(int num, int den) {
    int64_t divisor = num;
    int64_t rest = den;
    while (rest != 0) {
        int64_t remainder = divisor % rest;
        divisor = rest;
        rest = remainder;
    }
    if (divisor == 0) {  // 0/0 has nothing to reduce
        mNumerator = num;
        mDenominator = den;
        return;
    }
    mNumerator = DivideOrZero(num, divisor);
    mDenominator = DivideOrZero(den, divisor);
}

bool IntFraction::operator<(const IntFraction& other) const {
    int scaled = DivideOrZero(static_cast<int64_t>(mNumerator) * other.mDenominator, mDenominator);
    if (scaled < other.mNumerator) return true;
    int otherScaled = DivideOrZero(static_cast<int64_t>(other.mNumerator) * mDenominator, other.mDenominator);
    return mNumerator < otherScaled;
}

int operator*(int value, const IntFraction& fraction) {
    return DivideOrZero(static_cast<int64_t>(value) * fraction.mNumerator, fraction.mDenominator);
}

}  // namespace Orvo
