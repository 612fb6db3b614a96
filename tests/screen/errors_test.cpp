/*
 * Checks the two ways raise_error can go. Ordinary numbers are stored as the runtime's pending
 * error, where the first one holds until it is cleared, and no box appears. Critical numbers show
 * one box at once and end the process, which the test platform reports by throwing ProcessEnded.
 */
#include "test_platform.h"

#include <gtest/gtest.h>

namespace {

class RaiseError : public ::testing::Test {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};

TEST_F(RaiseError, NonPositiveNumbersBecomeIllegalFunctionCall)
{
    for (const ErrorCode number : {0, -7}) {
        // Cleared for each number, since an error still pending from the last pass would keep its
        // place.
        runtime->errors.pending_error = 0;
        runtime->events.pending_event = 0;
        raise_error(*runtime, number);
        EXPECT_EQ(runtime->errors.pending_error, 5) << "raised " << number;
        EXPECT_EQ(runtime->events.pending_event, 1);
    }
}

TEST_F(RaiseError, FirstErrorOfAStepWins)
{
    raise_error(*runtime, 9);
    raise_error(*runtime, 5);
    EXPECT_EQ(runtime->errors.pending_error, 9);
    EXPECT_TRUE(platform.message_boxes.shown().empty());
}

TEST_F(RaiseError, CriticalErrorsShowTheirBoxAndEndWithStatusZero)
{
    struct Case {
        ErrorCode number;
        const char* text;
        const char* caption;
    };
    // The captions of the last two carry the number less 500: 502 gives #2 and 518 gives #18. 257
    // gives #1, while 11 and 256 have no number.
    const Case cases[] = {
        {11, "Division by zero", "Critical Error"},
        {256, "Out of stack space", "Critical Error"},
        {257, "Out of memory", "Critical Error #1"},
        {502, "Out of memory", "Critical Error #2"},
        {518, "Out of memory", "Critical Error #18"},
    };
    for (const Case& c : cases) {
        // A new platform for each case keeps its list of boxes to the one this error shows.
        TestPlatform fresh;
        auto isolated = make_test_runtime(fresh);
        isolated->errors.pending_error = 9; // a pending error does not hold a critical one back
        try {
            raise_error(*isolated, c.number);
            ADD_FAILURE() << c.number << " did not end the process";
        } catch (const ProcessEnded& ended) {
            EXPECT_EQ(ended.status, 0);
        }
        const auto boxes = fresh.message_boxes.shown();
        // Stops the test when there is no box, because the lines below index the first one.
        ASSERT_EQ(boxes.size(), 1U) << c.number;
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].buttons, MessageBoxButtons::ok);
        EXPECT_EQ(boxes[0].modality, MessageBoxModality::system_modal);
    }
}

TEST_F(RaiseError, NumbersBesideTheCriticalRangesArePending)
{
    // 501 and 519 lie one step outside 502 and 518, and 258 one step after 257, so a limit off by
    // one would show a box and throw.
    for (const ErrorCode number : {501, 519, 258, 300}) {
        runtime->errors.pending_error = 0;
        raise_error(*runtime, number);
        EXPECT_EQ(runtime->errors.pending_error, number);
    }
    EXPECT_TRUE(platform.message_boxes.shown().empty());
}

} // namespace
