// The built program in a real window on a private X server: start-up, the
// screens reached by typed keys, the exit question, Alt+Enter and Pause (the
// scenarios the Windows program plays too, program_scenarios.h), and closing
// the window. The reference pictures are the headless drill's own screens
// (HeadlessScreens below makes and checks them), so a window that shows
// anything but the drill's page pixel for pixel fails.

#include "drill_harness.h"
#include "program_host.h"
#include "program_scenarios.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr KeyCode f1_key = 0x3B00;
constexpr KeyCode enter_key = 13;

// The same screens as the window tests reach, made by the drill on its own.
TEST(HeadlessScreens, MatchTheReferencesTheWindowIsComparedWith)
{
    DrillHarness drill;
    drill.start();
    drill.finish_animation();
    EXPECT_TRUE(matches_golden("e2e_animation_end", drill.snapshot()));
    drill.press(' ');
    ASSERT_TRUE(drill.settle());
    EXPECT_TRUE(matches_golden("e2e_title", drill.snapshot()));
    drill.press(f1_key);
    ASSERT_TRUE(drill.settle());
    EXPECT_TRUE(matches_golden("e2e_exit_question", drill.snapshot()));
    drill.press('n');
    ASSERT_TRUE(drill.settle());
    drill.press(' ');
    ASSERT_TRUE(drill.settle());
    EXPECT_TRUE(matches_golden("e2e_name", drill.snapshot()));
    drill.type("mario");
    drill.press(enter_key);
    ASSERT_TRUE(drill.settle());
    EXPECT_TRUE(matches_golden("e2e_name_confirm", drill.snapshot()));
    drill.press('s');
    ASSERT_TRUE(drill.settle());
    EXPECT_TRUE(matches_golden("e2e_count", drill.snapshot()));
    drill.press('+');
    ASSERT_TRUE(drill.settle());
    EXPECT_TRUE(matches_golden("e2e_count_20", drill.snapshot()));
}

TEST(HeadlessScreens, TheEndMessageSitsOnTheExitQuestion)
{
    DrillHarness drill;
    drill.start();
    drill.finish_animation();
    drill.press(' ');
    ASSERT_TRUE(drill.settle());
    drill.press(f1_key);
    ASSERT_TRUE(drill.settle());
    drill.press('s');
    // The final wait sleeps instead of resting, so settling cannot tell; its
    // message is written at once, well within this time.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(matches_golden("e2e_press_any_key", drill.snapshot()));
}

INSTANTIATE_TEST_SUITE_P(Linux, ProgramScenarios, ::testing::Values(on_linux));
INSTANTIATE_TEST_SUITE_P(Linux, PausingTheProgram, ::testing::Values(PauseCase { on_linux, "Pause", "Pause" }),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

class ProgramWindow : public ProgramWindowTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_program()); }

    // Asks the window to close and returns how long the process took to end
    // from the moment the request went out; nothing when it did not end.
    std::optional<std::chrono::milliseconds> close_and_time_exit(int& status)
    {
        const auto sent = std::chrono::steady_clock::now();
        if (!request_window_close(server.display(), window)) {
            return std::nullopt;
        }
        const std::optional<int> ended = program->wait_for_exit(scaled(5s));
        if (!ended) {
            return std::nullopt;
        }
        status = *ended;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    }
};

TEST_F(ProgramWindow, NoToTheExitQuestionGoesOnWhereTheDrillWas)
{
    ASSERT_NO_FATAL_FAILURE(ask_exit_question_at_title());
    press({ "n" });
    // The title still waits for its key, under the question's picture.
    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_name"));
    EXPECT_TRUE(program->running());
}

TEST_F(ProgramWindow, CtrlPauseEndsTheProgram)
{
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    press({ "ctrl+Pause" });
    EXPECT_EQ(program->wait_for_exit(scaled(5s)), std::optional<int>(0));
}

enum class CloseMoment { title, count_key_wait, reading };

class ClosingTheWindow : public ProgramWindow, public ::testing::WithParamInterface<CloseMoment> { };

TEST_P(ClosingTheWindow, EndsTheProcessWithStatusZeroWithinHalfASecond)
{
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    switch (GetParam()) {
    case CloseMoment::title:
        press({ "space" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_title"));
        break;
    case CloseMoment::count_key_wait:
        reach_count_screen();
        break;
    case CloseMoment::reading:
        reach_count_screen();
        press({ "s" });
        // The first picture of the reading: the count screen is gone.
        ASSERT_TRUE(wait_until([&] {
            const auto captured = capture_window(server.display(), window);
            return captured && !equals_reference(*captured, "e2e_count");
        }));
        std::this_thread::sleep_for(300ms);
        break;
    }
    int status = -1;
    const auto took = close_and_time_exit(status);
    ASSERT_TRUE(took) << "the process did not end";
    std::cout << "close to exit: " << took->count() << " ms\n";
    EXPECT_EQ(status, 0);
    EXPECT_LT(took->count(), scaled(500ms).count());
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingTheWindow,
    ::testing::Values(CloseMoment::title, CloseMoment::count_key_wait, CloseMoment::reading),
    [](const ::testing::TestParamInfo<CloseMoment>& info) {
        switch (info.param) {
        case CloseMoment::title:
            return "AtTheTitle";
        case CloseMoment::count_key_wait:
            return "InsideAKeyWait";
        default:
            return "DuringAReading";
        }
    });

} // namespace
