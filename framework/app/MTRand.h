// MTRand.h - the framework's random-number generator (a Mersenne twister with 31-bit
// output), its global instance and the free helpers that draw from it.
#pragma once

#include <cstdint>
#include <string>

namespace Orvo {

class MTRand {
public:
    static constexpr int STATE_WORDS = 624;
    static constexpr size_t STATE_BYTES = STATE_WORDS * 4;
    static constexpr uint32_t DEFAULT_SEED = 4357;

    MTRand();
    explicit MTRand(uint32_t seed);
    explicit MTRand(const std::string& state);

    void Reseed(uint32_t seed);
    std::string SaveState() const;
    void RestoreState(const std::string& state);

    uint32_t GenerateUnchecked();
    uint32_t GenerateBelowUnchecked(uint32_t range);
    float GenerateFloatUnchecked(float range);

    // As the unchecked forms, but a draw while random numbers are forbidden is reported.
    uint32_t Generate();
    uint32_t GenerateBelow(uint32_t range);
    float GenerateFloat(float range);

    uint32_t mState[STATE_WORDS];
    int mIndex;

private:
    void Regenerate();
};

// Draws are allowed while this counter is 0.
extern int gRandAllowed;
extern MTRand gRandomGenerator;

// false forbids drawing (the counter goes up); true undoes one such call.
void AllowRandomNumbers(bool allow);

uint32_t RandomInt();
int RandomBelow(int range);
float RandomFloat(float range);
void SeedRandom(uint32_t seed);

}  // namespace Orvo
