// The built program in a real window on a private X server: start-up, the
// screens reached by typed keys, the exit question, closing the window,
// Alt+Enter and Pause. The reference pictures are the headless drill's own
// screens (HeadlessScreens below makes and checks them), so a window that
// shows anything but the drill's page pixel for pixel fails.

#include "drill_harness.h"
#include "running_program.h"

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

TEST_F(ProgramWindow, StartsAndShowsTheDrillPixelForPixel)
{
    EXPECT_TRUE(window_has_size(server.display(), window, 640, 350, scaled(10s)));
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
}

TEST_F(ProgramWindow, TypedKeysLeadThroughTitleNameAndCount)
{
    reach_count_screen();
    press({ "plus" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_count_20"));
}

TEST_F(ProgramWindow, NoToTheExitQuestionGoesOnWhereTheDrillWas)
{
    ASSERT_NO_FATAL_FAILURE(ask_exit_question_at_title());
    press({ "n" });
    // The title still waits for its key, under the question's picture.
    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_name"));
    EXPECT_TRUE(program->running());
}

TEST_F(ProgramWindow, YesToTheExitQuestionEndsAfterOneMoreKey)
{
    ASSERT_NO_FATAL_FAILURE(ask_exit_question_at_title());
    answer_yes_and_end_with_one_more_key();
}

TEST_F(ProgramWindow, AltEnterCyclesFullScreenAndComesBackAfterFivePresses)
{
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    press({ "space" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_title"));
    RgbImage title;
    ASSERT_TRUE(read_png(std::string(CALIBRO_GOLDEN_DIR) + "/e2e_title.png", title));

    press({ "alt+Return" });
    EXPECT_TRUE(window_has_size(server.display(), window, 1280, 1024, scaled(5s))) << "no full screen (stretched)";
    press({ "alt+Return", "alt+Return" });
    std::optional<RgbImage> captured;
    EXPECT_TRUE(wait_until([&] {
        captured = capture_window(server.display(), window);
        return captured && shows_doubled_between_bars(*captured, title);
    })) << (captured ? shows_doubled_between_bars(*captured, title).message() : "no capture");

    press({ "alt+Return" });
    // The window is already that size: give the key time to act before looking.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(window_has_size(server.display(), window, 1280, 1024, 0ms)) << "left full screen too early";
    press({ "alt+Return" });
    EXPECT_TRUE(window_has_size(server.display(), window, 640, 350, scaled(5s)));
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_title"));
    // The drill saw none of these keys: the title still waits for one.
    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_name"));
}

// Pressed as soon as the window is there, Pause most likely stops the
// opening animation halfway; the picture must stand still either way.
TEST_F(ProgramWindow, PauseFreezesThePictureAndTheNextKeyOnlyResumes)
{
    press({ "Pause" });
    // Time for the listener to see the key and for the step under way to end.
    std::this_thread::sleep_for(200ms);
    const auto paused_at = capture_window(server.display(), window);
    std::this_thread::sleep_for(1500ms);
    const auto later = capture_window(server.display(), window);
    ASSERT_TRUE(paused_at && later);
    if (equals_reference(*paused_at, "e2e_animation_end")) {
        GTEST_SKIP() << "the animation was over before Pause took effect: a still picture proves nothing";
    }
    if (paused_at->pixels != later->pixels) {
        ADD_FAILURE() << "the picture changed while paused; see pause-before.png and pause-after.png";
        (void)write_png(test_output_directory() + "/pause-before.png", *paused_at);
        (void)write_png(test_output_directory() + "/pause-after.png", *later);
    }

    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    // The resuming key was not passed on to the animation's prompt.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_animation_end", 0ms));
    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_title"));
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
