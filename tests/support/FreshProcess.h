// FreshProcess.h - runs a test body in a newly started copy of the test program, for
// behaviour that happens once per process (a first call, a global's first value).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

// The copy is started afresh ("threadsafe" death tests re-execute the program and run
// only this test), so nothing an earlier test did in this process is seen by the body.
// The body's own failures make the copy exit with 1; they are printed on its output.
template <typename Body>
void InAFreshProcess(Body body) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            const bool failed = ::testing::Test::HasFailure();
            std::fputs(failed ? "body failed" : "body passed", stderr);
            std::exit(failed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "body passed");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace testsupport
