// The ordered line waits the window tests read their programs' reports with: a wait
// never takes a line an earlier wait passed, even when a newer one has not come yet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/support/OutputLines.h"

namespace {

using testsupport::OutputLines;

class OutputLinesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(mFds), 0); }
    void TearDown() override {
        close(mFds[0]);
        if (mFds[1] >= 0) close(mFds[1]);
    }

    void Write(const std::string& text) {
        ASSERT_EQ(write(mFds[1], text.data(), text.size()), ssize_t(text.size()));
    }

    void CloseWriter() {
        close(mFds[1]);
        mFds[1] = -1;
    }

    int mFds[2] = {-1, -1};
};

// A program that reports a place twice: the second wait must not take the first report
// while the second has not arrived.
TEST_F(OutputLinesTest, AWaitTakesOnlyLinesAfterTheLastOneMatched) {
    OutputLines output(mFds[0]);
    std::string line;
    Write("dialog 200 120\nno 404 230\n");
    ASSERT_TRUE(output.WaitFor("dialog", &line));
    EXPECT_EQ(line, "dialog 200 120");
    ASSERT_TRUE(output.WaitFor("no", &line));
    EXPECT_EQ(line, "no 404 230");

    Write("dialog 300 180\n");
    ASSERT_TRUE(output.WaitFor("dialog 300 180", &line));
    EXPECT_FALSE(output.WaitFor("no", &line, 100));

    Write("no 504 290\n");
    ASSERT_TRUE(output.WaitFor("no", &line));
    EXPECT_EQ(line, "no 504 290");
    EXPECT_EQ(output.Text(), "dialog 200 120\nno 404 230\ndialog 300 180\nno 504 290\n");
}

// Lines before a match are passed over for good; a wait that fails passes over nothing.
TEST_F(OutputLinesTest, OnlyAMatchPassesOverLines) {
    OutputLines output(mFds[0]);
    std::string line;
    Write("list 0\nentered abc\nbutton 1\nclosed\n");
    ASSERT_TRUE(output.WaitFor("button", &line));
    EXPECT_EQ(line, "button 1");
    EXPECT_FALSE(output.WaitFor("entered", &line, 100));
    EXPECT_FALSE(output.WaitFor("list", &line, 100));
    ASSERT_TRUE(output.WaitFor("closed", &line));
    EXPECT_EQ(line, "closed");
}

// A click retried after a wait ran out still finds the report of the first click.
TEST_F(OutputLinesTest, AReportAfterAFailedWaitIsFoundByTheNext) {
    OutputLines output(mFds[0]);
    std::string line;
    Write("scroll 4\n");
    EXPECT_FALSE(output.WaitFor("button 1", &line, 100));
    Write("button 1\n");
    ASSERT_TRUE(output.WaitFor("button 1", &line));
    EXPECT_EQ(line, "button 1");
}

// Words match whole: "button 1" is not the start of "button 1000".
TEST_F(OutputLinesTest, WordsMatchWholeWordsAtTheLineStart) {
    struct Case {
        const char* words;
        const char* line;
        bool matches;
    };
    const Case cases[] = {
        {"button 1", "button 1", true},        {"button 1", "button 1000", false},
        {"button", "button 3100", true},       {"list 0", "list 05", false},
        {"no", "no 504 290 172 24", true},     {"no", "none", false},
        {"no", " no 1", false},                {"dialog 300 180", "dialog 300 180 400 158", true},
        {"closed", "closed", true},            {"closed", "close", false},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string text = std::string(c.line) + "\n";
        ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
        OutputLines output(fds[0]);
        std::string line;
        EXPECT_EQ(output.WaitFor(c.words, &line, 50), c.matches) << c.words << " / " << c.line;
        if (c.matches) {
            EXPECT_EQ(line, c.line);
        }
        close(fds[0]);
        close(fds[1]);
    }
}

// A line counts only once its newline is there.
TEST_F(OutputLinesTest, APartLineWaitsForItsEnd) {
    OutputLines output(mFds[0]);
    std::string line;
    Write("no 50");
    EXPECT_FALSE(output.WaitFor("no", &line, 100));
    Write("4 290\n");
    ASSERT_TRUE(output.WaitFor("no", &line));
    EXPECT_EQ(line, "no 504 290");
}

TEST_F(OutputLinesTest, TheEndOfTheOutputEndsTheWait) {
    OutputLines output(mFds[0]);
    Write("ready 10 20\nlast words");
    CloseWriter();
    EXPECT_TRUE(output.WaitFor("ready"));
    EXPECT_FALSE(output.WaitFor("last"));
    EXPECT_FALSE(output.WaitFor("ready"));
    EXPECT_EQ(output.Text(), "ready 10 20\nlast words");
}

}  // namespace
