// IntFraction.h - an integer ratio kept in lowest terms (window and screen aspect ratios).
#pragma once

namespace Orvo {

class IntFraction {
public:
    IntFraction() = default;
    IntFraction(int num, int den);

    // Stores num/den divided by their greatest common divisor, signs as division leaves them.
    void Set(int num, int den);
    // Compares by cross-multiplying in whole numbers, the way the screen-mode choice needs.
    bool operator<(const IntFraction& other) const;

    int mNumerator = 1;
    int mDenominator = 1;
};

// value x num / den, the product first, then a truncating division.
int operator*(int value, const IntFraction& fraction);

}  // namespace Orvo
