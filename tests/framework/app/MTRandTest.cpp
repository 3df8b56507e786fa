// MTRandTest.cpp - the generator's reference outputs, its saved state, the checked draws
// and the allow/forbid counter.
#include "framework/app/MTRand.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/DebugCapture.h"
#include "tests/support/FreshProcess.h"

using Orvo::MTRand;

namespace {

// Undoes the output tempering, so a test can place a chosen output in the state.
uint32_t Untemper(uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xEFC60000;
    uint32_t x = y;
    for (int i = 0; i < 5; ++i) x = y ^ ((x << 7) & 0x9D2C5680);
    y = x;
    for (int i = 0; i < 3; ++i) x = y ^ (x >> 11);
    return x;
}

}  // namespace

// The standard library's mt19937 is the independent reference: same algorithm and seeding,
// our outputs are its outputs masked to 31 bits.
TEST(MTRandTest, MatchesTheReferenceTwisterMaskedTo31Bits) {
    struct Case {
        uint32_t seed, referenceSeed;
        uint32_t first[3];
    } cases[] = {
        {4357, 4357, {2146374468, 699692587, 1213834231}},
        {0, 4357, {2146374468, 699692587, 1213834231}},  // 0 is taken as 4357
        {5489, 5489, {3499211612u & 0x7FFFFFFF, 581869302, 3890346734u & 0x7FFFFFFF}},
        {1, 1, {}},
        {0xFFFFFFFF, 0xFFFFFFFF, {}},
    };
    for (const Case& c : cases) {
        MTRand generator(c.seed);
        std::mt19937 reference(c.referenceSeed);
        for (int i = 0; i < 2000; ++i) {
            uint32_t value = generator.GenerateUnchecked();
            ASSERT_EQ(value, reference() & 0x7FFFFFFF) << "seed " << c.seed << " draw " << i;
            if (i < 3 && c.first[0] != 0) {
                EXPECT_EQ(value, c.first[i]) << "seed " << c.seed << " draw " << i;
            }
        }
    }
    MTRand byDefault;
    MTRand reseeded(77);
    reseeded.Reseed(0);
    EXPECT_EQ(byDefault.GenerateUnchecked(), 2146374468u);
    EXPECT_EQ(reseeded.GenerateUnchecked(), 2146374468u);
}

TEST(MTRandTest, SavedStateRestoresTheSequence) {
    MTRand original(12345);
    for (int i = 0; i < 5; ++i) original.GenerateUnchecked();
    std::string state = original.SaveState();
    ASSERT_EQ(state.size(), 2496u);

    // Restoring keeps the index, so the copy continues exactly where the original is.
    MTRand restored(1);
    for (int i = 0; i < 5; ++i) restored.GenerateUnchecked();
    restored.RestoreState(state);
    // Built from a state, a generator starts by regenerating the block.
    MTRand rebuilt(state);
    for (int i = 0; i < 619; ++i) EXPECT_EQ(restored.GenerateUnchecked(), original.GenerateUnchecked());
    uint32_t afterBlock = original.GenerateUnchecked();
    EXPECT_EQ(rebuilt.GenerateUnchecked(), afterBlock);
    EXPECT_EQ(rebuilt.mIndex, 1);

    // The words are stored little-endian.
    MTRand seeded(0x01020304);
    std::string words = seeded.SaveState();
    EXPECT_EQ(words.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
}

TEST(MTRandTest, StateOfTheWrongLengthReseeds) {
    for (size_t length : {size_t{0}, size_t{2495}, size_t{2497}}) {
        MTRand generator(99);
        generator.GenerateUnchecked();
        generator.RestoreState(std::string(length, 'x'));
        EXPECT_EQ(generator.GenerateUnchecked(), 2146374468u) << length;
        MTRand built(std::string(length, 'x'));
        EXPECT_EQ(built.GenerateUnchecked(), 2146374468u) << length;
    }
}

TEST(MTRandTest, BelowAndFloatForms) {
    MTRand generator(5489);
    EXPECT_EQ(generator.GenerateBelowUnchecked(1000), 1351727964u % 1000);
    EXPECT_EQ(generator.GenerateBelowUnchecked(0), 0u);  // an empty range draws 0, no division
    EXPECT_FLOAT_EQ(generator.GenerateFloatUnchecked(2.0f),
                    static_cast<float>((3890346734u & 0x7FFFFFFF) / 2147483647.0 * 2.0));

    for (auto [output, want] : {std::pair{0xFFFFFFFFu, 1.0f}, {0x7FFFFFFFu, 1.0f}, {0u, 0.0f}}) {
        generator.mState[0] = Untemper(output);
        generator.mIndex = 0;
        EXPECT_EQ(generator.GenerateFloatUnchecked(1.0f), want) << output;
    }
}

TEST(MTRandTest, TheGlobalGeneratorStartsWithTheDefaultSeed) {
    // Other tests draw from the global generator, so its first draw is read in a process
    // of its own.
    testsupport::InAFreshProcess([] { EXPECT_EQ(Orvo::gRandomGenerator.GenerateUnchecked(), 2146374468u); });
}

TEST(MTRandTest, ForbiddenDrawsAreReportedAndStillDrawn) {
    DebugCapture capture;
    ASSERT_EQ(Orvo::gRandAllowed, 0) << "an earlier test left random numbers forbidden";
    Orvo::SeedRandom(5489);
    EXPECT_EQ(Orvo::RandomInt(), 1351727964u);
    EXPECT_TRUE(capture.Assertions().empty());

    Orvo::AllowRandomNumbers(false);
    Orvo::AllowRandomNumbers(false);
    Orvo::AllowRandomNumbers(true);
    EXPECT_EQ(Orvo::gRandAllowed, 1);  // nesting: one forbid is still in force
    EXPECT_EQ(Orvo::RandomBelow(1000), 581869302 % 1000);
    Orvo::RandomFloat(1.0f);
    Orvo::gRandomGenerator.Generate();
    ASSERT_EQ(capture.Assertions().size(), 3u);
    for (const std::string& text : capture.Assertions()) EXPECT_EQ(text, "gRandAllowed==0");

    Orvo::AllowRandomNumbers(true);
    EXPECT_EQ(Orvo::gRandAllowed, 0);
    Orvo::RandomInt();
    EXPECT_EQ(capture.Assertions().size(), 3u);

    // An allow without a forbid is reported and ignored.
    Orvo::AllowRandomNumbers(true);
    EXPECT_EQ(Orvo::gRandAllowed, 0);
    ASSERT_EQ(capture.Assertions().size(), 4u);
    EXPECT_EQ(capture.Assertions().back(), "false");

    // Unchecked draws are never reported.
    Orvo::AllowRandomNumbers(false);
    Orvo::gRandomGenerator.GenerateUnchecked();
    EXPECT_EQ(capture.Assertions().size(), 4u);
    Orvo::AllowRandomNumbers(true);  // later tests draw freely
}

