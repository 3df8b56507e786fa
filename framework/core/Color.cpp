// Color.cpp - packed-colour construction, channel indexing and the shared constants.
#include "framework/core/Color.h"

namespace Orvo {

const Color Color::White(255, 255, 255, 255);
const Color Color::Black(0, 0, 0, 255);

namespace {
// Where an out-of-range index of a mutable colour lands; writing there changes no colour.
int gSpareChannel = 0;
}  // namespace

Color::Color(int packed)
    : mRed((packed >> 16) & 0xFF), mGreen((packed >> 8) & 0xFF), mBlue(packed & 0xFF), mAlpha((packed >> 24) & 0xFF) {
    if (mAlpha == 0) mAlpha = 255;
}

Color::Color(int packed, int alpha)
    : mRed((packed >> 16) & 0xFF), mGreen((packed >> 8) & 0xFF), mBlue(packed & 0xFF), mAlpha(alpha) {}

int& Color::operator[](int index) {
    switch (index) {
        case 0: return mRed;
        case 1: return mGreen;
        case 2: return mBlue;
        case 3: return mAlpha;
        default: return gSpareChannel;
    }
}

int Color::operator[](int index) const {
    switch (index) {
        case 0: return mRed;
        case 1: return mGreen;
        case 2: return mBlue;
        case 3: return mAlpha;
        default: return 0;
    }
}

}  // namespace Orvo
