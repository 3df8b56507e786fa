// RandomForbiddenScopeTest.cpp - nesting of RandomForbiddenScope and the draws it forbids.
#include <gtest/gtest.h>

#include "framework/app/MTRand.h"
#include "framework/app/RandomForbiddenScope.h"
#include "tests/support/DebugCapture.h"

TEST(RandomForbiddenScopeTest, NestsAndForbidsDraws) {
    DebugCapture capture;
    // Scopes count up from whatever value is current, so the test compares against it rather than
    // against zero.
    int before = Orvo::gRandAllowed;
    {
        Orvo::RandomForbiddenScope outer;
        {
            Orvo::RandomForbiddenScope inner;
            EXPECT_EQ(Orvo::gRandAllowed, before + 2);
        }
        // Drawing while any scope is open raises the one assertion checked below; opening and
        // closing the scopes raise none.
        Orvo::RandomInt();
        EXPECT_EQ(Orvo::gRandAllowed, before + 1);
    }
    EXPECT_EQ(Orvo::gRandAllowed, before);
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_EQ(capture.Assertions()[0], "gRandAllowed==0");
}
