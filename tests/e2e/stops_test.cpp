// Every way of stopping the program, at every kind of place the drill can
// be waiting or working: closing the window, Alt+F4, Ctrl+Pause (Break) and
// Ctrl+Scroll Lock each end the process with status 0 within half a second
// of being sent. An open error-report box is left to the main loop's unit
// tests, since the drill cannot be led into one by keys.

#include "program_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>

using namespace std::chrono_literals;

namespace {

enum class Stage {
    title,
    name_entry,
    five_second_pause,
    drawing,
    answer_entry,
    statistics,
    exit_question,
    final_wait,
};

enum class Stop { close_window, alt_f4, ctrl_pause, ctrl_scroll_lock };

// The least number of readings the count screen offers.
constexpr int fewest_readings = 10;

bool same_pixels(const RgbImage& a, const RgbImage& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

class StoppingTheProgram : public ProgramWindowTest, public ::testing::WithParamInterface<std::tuple<Stage, Stop>> {
protected:
    void SetUp() override { start_program(); }

    std::optional<RgbImage> capture() { return capture_window(server.display(), window); }

    // Waits until the picture has stood still for `quiet`.
    [[nodiscard]] bool settle(std::chrono::milliseconds quiet = 300ms, std::chrono::milliseconds limit = 20s)
    {
        std::optional<RgbImage> last = capture();
        auto still_since = std::chrono::steady_clock::now();
        return wait_until(
            [&] {
                std::optional<RgbImage> now = capture();
                if (!now || !last || !same_pixels(*now, *last)) {
                    last = std::move(now);
                    still_since = std::chrono::steady_clock::now();
                    return false;
                }
                return std::chrono::steady_clock::now() - still_since >= quiet;
            },
            limit);
    }

    // Presses a key and waits until the picture changes for it.
    [[nodiscard]] ::testing::AssertionResult press_and_see_change(const std::string& key)
    {
        const std::optional<RgbImage> before = capture();
        if (!before) {
            return ::testing::AssertionFailure() << "no capture before " << key;
        }
        if (!press_keys(server.display(), window, { key })) {
            return ::testing::AssertionFailure() << "cannot press " << key;
        }
        if (!wait_until(
                [&] {
                    const std::optional<RgbImage> now = capture();
                    return now && !same_pixels(*now, *before);
                },
                scaled(10s))) {
            return ::testing::AssertionFailure() << "nothing changed after " << key;
        }
        return ::testing::AssertionSuccess();
    }

    // The same, and then waits until the drill has finished drawing.
    [[nodiscard]] ::testing::AssertionResult press_and_settle(const std::string& key)
    {
        ::testing::AssertionResult changed = press_and_see_change(key);
        if (!changed) {
            return changed;
        }
        if (!settle()) {
            return ::testing::AssertionFailure() << "the picture never stood still after " << key;
        }
        return ::testing::AssertionSuccess();
    }

    // Confirms the count and waits in the five-second pause after the closed
    // caliper, making sure the pause has not run out by then.
    void reach_first_pause()
    {
        reach_count_screen();
        const auto confirmed = std::chrono::steady_clock::now();
        ASSERT_TRUE(press_and_settle("s"));
        ASSERT_LT(std::chrono::steady_clock::now() - confirmed, 4500ms) << "the pause may be over already";
    }

    // From the pause after the closed caliper to the answer field of the
    // same reading with one digit typed.
    void reach_answer_entry()
    {
        ASSERT_TRUE(press_and_settle("space"));
        ASSERT_TRUE(press_and_settle("space"));
        ASSERT_TRUE(press_and_settle("1"));
    }

    // From the pause after the closed caliper, a whole reading answered
    // (wrongly, most likely) and its verdict dismissed.
    void answer_reading()
    {
        reach_answer_entry();
        for (const char* key : { "Return", "s", "space" }) {
            ASSERT_TRUE(press_and_settle(key)) << key;
        }
    }

    void reach(Stage stage)
    {
        switch (stage) {
        case Stage::title:
            reach_title();
            break;
        case Stage::name_entry:
            reach_title();
            ASSERT_TRUE(press_and_see_change("space"));
            ASSERT_TRUE(press_and_settle("m"));
            ASSERT_TRUE(press_and_settle("a"));
            break;
        case Stage::five_second_pause:
            reach_first_pause();
            break;
        case Stage::drawing:
            reach_count_screen();
            // Stopped the moment the count screen gives way to the caliper.
            ASSERT_TRUE(press_and_see_change("s"));
            break;
        case Stage::answer_entry:
            reach_first_pause();
            reach_answer_entry();
            break;
        case Stage::statistics:
            reach_first_pause();
            for (int reading = 1; reading <= fewest_readings; ++reading) {
                SCOPED_TRACE("reading " + std::to_string(reading));
                answer_reading();
                if (HasFatalFailure()) {
                    return;
                }
            }
            ASSERT_TRUE(wait_until([&] { return window_has_text(server.display(), window, "STAMPARE I RISULTATI?"); },
                std::chrono::seconds(10)));
            break;
        case Stage::exit_question:
            ask_exit_question_at_title();
            break;
        case Stage::final_wait:
            ask_exit_question_at_title();
            ASSERT_TRUE(press_keys(server.display(), window, { "s" }));
            ASSERT_TRUE(window_shows(server.display(), window, "e2e_press_any_key"));
            break;
        }
    }

    [[nodiscard]] bool send(Stop stop)
    {
        switch (stop) {
        case Stop::close_window:
            return request_window_close(server.display(), window);
        case Stop::alt_f4:
            return press_keys(server.display(), window, { "alt+F4" });
        case Stop::ctrl_pause:
            return press_keys(server.display(), window, { "ctrl+Pause" });
        case Stop::ctrl_scroll_lock:
            return press_keys(server.display(), window, { "ctrl+Scroll_Lock" });
        }
        return false;
    }
};

TEST_P(StoppingTheProgram, EndsWithStatusZeroWithinHalfASecond)
{
    const auto [stage, stop] = GetParam();
    reach(stage);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(program->running()) << "the program ended before the stop";

    // Timed from the moment the stop has been delivered: xdotool's own start
    // (a new process, slow on a loaded machine) is not the program's doing.
    ASSERT_TRUE(send(stop));
    const auto sent = std::chrono::steady_clock::now();
    const std::optional<int> status = program->wait_for_exit(scaled(5s));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    ASSERT_TRUE(status) << "the process did not end within 5 s (or died of a signal)";
    std::cout << "stop to exit: " << took.count() << " ms\n";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(took.count(), scaled(500ms).count());
}

std::string stage_name(Stage stage)
{
    switch (stage) {
    case Stage::title:
        return "AtTheTitle";
    case Stage::name_entry:
        return "InTheNameField";
    case Stage::five_second_pause:
        return "InTheFiveSecondPause";
    case Stage::drawing:
        return "WhileDrawing";
    case Stage::answer_entry:
        return "InTheAnswerField";
    case Stage::statistics:
        return "AtTheStatistics";
    case Stage::exit_question:
        return "AtTheExitQuestion";
    case Stage::final_wait:
        return "AtPressAnyKey";
    }
    return "Unknown";
}

std::string stop_name(Stop stop)
{
    switch (stop) {
    case Stop::close_window:
        return "ClosingTheWindow";
    case Stop::alt_f4:
        return "AltF4";
    case Stop::ctrl_pause:
        return "CtrlPause";
    case Stop::ctrl_scroll_lock:
        return "CtrlScrollLock";
    }
    return "Unknown";
}

const auto every_stage = ::testing::Values(Stage::title, Stage::name_entry, Stage::five_second_pause, Stage::drawing,
    Stage::answer_entry, Stage::statistics, Stage::exit_question, Stage::final_wait);

std::string case_name(const ::testing::TestParamInfo<std::tuple<Stage, Stop>>& info)
{
    return stop_name(std::get<1>(info.param)) + stage_name(std::get<0>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryStageAndStop, StoppingTheProgram,
    ::testing::Combine(
        every_stage, ::testing::Values(Stop::close_window, Stop::alt_f4, Stop::ctrl_pause, Stop::ctrl_scroll_lock)),
    case_name);

} // namespace
