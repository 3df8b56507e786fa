// MTRand.cpp - Mersenne twister (MT19937) with its standard seeding, output masked to
// 31 bits, and the checked draws that honour gRandAllowed.
#include "framework/app/MTRand.h"

#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// Each new state word mixes in the word SHIFT_SIZE places after it, counted round the 624-word
// state; Regenerate splits its loop where that index wraps.
constexpr int SHIFT_SIZE = 397;
constexpr uint32_t MATRIX_A = 0x9908B0DF;
constexpr uint32_t UPPER_MASK = 0x80000000;
constexpr uint32_t LOWER_MASK = 0x7FFFFFFF;
// Indexed by the low bit of the combined word, so MATRIX_A is xored in for an odd value and
// nothing for an even one, without a branch.
constexpr uint32_t MAG01[2] = {0, MATRIX_A};

// MT19937's recurrence: the top bit of one word joined to the low 31 bits of the next, shifted
// right by one, then xored with the word SHIFT_SIZE ahead and with MAG01 of the dropped bit.
uint32_t Twist(uint32_t current, uint32_t next, uint32_t far) {
    uint32_t y = (current & UPPER_MASK) | (next & LOWER_MASK);
    return far ^ (y >> 1) ^ MAG01[y & 1];
}

}  // namespace

int gRandAllowed = 0;
// gRandomGenerator is built with the framework's other globals, in their order (Globals.cpp).

MTRand::MTRand() { Reseed(DEFAULT_SEED); }

MTRand::MTRand(uint32_t seed) { Reseed(seed); }

MTRand::MTRand(const std::string& state) {
    Reseed(DEFAULT_SEED);
    RestoreState(state);
    // RestoreState leaves mIndex alone. Setting it past the last word makes the first draw call
    // Regenerate, so the restored words are twisted before any is tempered, just as after Reseed.
    mIndex = STATE_WORDS + 1;
}

void MTRand::Reseed(uint32_t seed) {
    // A seed of 0 is replaced, so Reseed(0) and Reseed(DEFAULT_SEED) give the same sequence.
    mState[0] = seed == 0 ? DEFAULT_SEED : seed;
    for (int i = 1; i < STATE_WORDS; ++i) {
        uint32_t previous = mState[i - 1];
        mState[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    mIndex = STATE_WORDS;
}

std::string MTRand::SaveState() const {
    // Four bytes per word, lowest first, 2496 bytes in all, whatever the host byte order. mIndex
    // is not part of the string.
    std::string state(STATE_BYTES, '\0');
    for (int i = 0; i < STATE_WORDS; ++i) {
        for (int b = 0; b < 4; ++b) state[i * 4 + b] = static_cast<char>((mState[i] >> (8 * b)) & 0xFF);
    }
    return state;
}

void MTRand::RestoreState(const std::string& state) {
    // A string of any other size reseeds rather than filling part of the state.
    if (state.size() != STATE_BYTES) {
        Reseed(DEFAULT_SEED);
        return;
    }
    for (int i = 0; i < STATE_WORDS; ++i) {
        uint32_t word = 0;
        // The uint8_t cast keeps a byte above 127 from sign-extending over the higher bytes of the
        // word.
        for (int b = 0; b < 4; ++b) word |= static_cast<uint32_t>(static_cast<uint8_t>(state[i * 4 + b])) << (8 * b);
        mState[i] = word;
    }
}

void MTRand::Regenerate() {
    int k = 0;
    // Three loops avoid a modulo. The first 227 words read ahead. The next 396 read the far word
    // from the already twisted start. The last word pairs with mState[0].
    for (; k < STATE_WORDS - SHIFT_SIZE; ++k) mState[k] = Twist(mState[k], mState[k + 1], mState[k + SHIFT_SIZE]);
    for (; k < STATE_WORDS - 1; ++k) {
        mState[k] = Twist(mState[k], mState[k + 1], mState[k + SHIFT_SIZE - STATE_WORDS]);
    }
    mState[STATE_WORDS - 1] = Twist(mState[STATE_WORDS - 1], mState[0], mState[SHIFT_SIZE - 1]);
    mIndex = 0;
}

uint32_t MTRand::GenerateUnchecked() {
    // mIndex is a public field, so a value set out of range from outside also regenerates rather
    // than reading past the state.
    if (mIndex > STATE_WORDS - 1 || mIndex < 0) Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680;
    y ^= (y << 15) & 0xEFC60000;
    y ^= y >> 18;
    // Dropping the top bit gives 0 to 2147483647, which fits an int.
    return y & LOWER_MASK;
}

// Plain modulo: a draw of 2147483647 with range 10 gives 7. A draw is used up even when range is
// 0.
uint32_t MTRand::GenerateBelowUnchecked(uint32_t range) {
    uint32_t value = GenerateUnchecked();
    // An empty range has no number in it; 0 is returned rather than dividing by zero.
    return range == 0 ? 0 : value % range;
}

float MTRand::GenerateFloatUnchecked(float range) {
    // Dividing by the largest draw makes the result run from 0 to range inclusive; a draw of
    // 1073741823 with range 2 gives just under 1.0.
    return static_cast<float>(static_cast<double>(GenerateUnchecked()) / 2147483647.0 * range);
}

uint32_t MTRand::Generate() {
    ORVO_ASSERT(gRandAllowed == 0, "gRandAllowed==0");
    return GenerateUnchecked();
}

uint32_t MTRand::GenerateBelow(uint32_t range) {
    ORVO_ASSERT(gRandAllowed == 0, "gRandAllowed==0");
    return GenerateBelowUnchecked(range);
}

float MTRand::GenerateFloat(float range) {
    ORVO_ASSERT(gRandAllowed == 0, "gRandAllowed==0");
    return GenerateFloatUnchecked(range);
}

// Calls nest: two calls with false and one with true leave draws forbidden. A true with the
// counter at 0 is reported and leaves it at 0, so the counter never goes below 0.
void AllowRandomNumbers(bool allow) {
    if (!allow) {
        ++gRandAllowed;
        return;
    }
    if (gRandAllowed < 1) {
        ORVO_ASSERT_FAIL("false");
        return;
    }
    --gRandAllowed;
}

uint32_t RandomInt() { return gRandomGenerator.Generate(); }

// A negative range becomes a large unsigned one: -1 becomes 4294967295, so the draw comes back
// unchanged.
int RandomBelow(int range) { return static_cast<int>(gRandomGenerator.GenerateBelow(static_cast<uint32_t>(range))); }

float RandomFloat(float range) { return gRandomGenerator.GenerateFloat(range); }

// Goes through Reseed, so SeedRandom(0) also means DEFAULT_SEED.
void SeedRandom(uint32_t seed) { gRandomGenerator.Reseed(seed); }

}  // namespace Orvo
