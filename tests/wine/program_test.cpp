// The Windows program under Wine, in a window on a private X server: it must
// show and do what the Linux program does. Its pictures are compared with
// the same reference pictures as the Linux window's, its command-line
// answers with the Linux program's own.

#include "display/command_line.h"
#include "running_program.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One reading of a program whose measures are given: its measure and zero
// error (millimetres; none without --zero-error) and the Linux drill's
// pictures of it, each reached by a key. The closed caliper with a zero
// error is magnified next; the magnified views are each reached by a
// number of presses of → and compared between the reading's header and the
// answer's prompt.
struct FixedReading {
    const char* measure;
    const char* zero_error;
    const char* closed;
    const char* closed_magnified;
    const char* opened;
    std::vector<std::pair<int, const char*>> magnified;
};

struct FixedRound {
    std::vector<std::string> arguments;
    std::vector<FixedReading> readings;
};

class WineProgramWindow : public ProgramWindowTest {
protected:
    explicit WineProgramWindow(ScreenSize screen = {})
        : ProgramWindowTest(screen)
    {
        program_command = { wine_run_script(), windows_program() };
        keys_through_focus = true;
    }

    void SetUp() override { ASSERT_TRUE(windows_build_present()); }

    // Waits until the window's inside has the size and, once it has, the
    // picture stands still.
    std::optional<RgbImage> settled_at_size(ScreenSize size)
    {
        if (!window_has_size(server.display(), window, size.width, size.height, scaled(10s))) {
            return std::nullopt;
        }
        return settled_capture(server.display(), window);
    }

    // The Windows program with its readings at given measures
    // (calibro_fixed_reading), walked by keys as a student walks the drill
    // through each reading's pictures. Each wrong answer leads to the next
    // reading's closed caliper.
    void walk(const FixedRound& round)
    {
        const std::string fixed_reading = windows_build_directory() + "/tests/calibro_fixed_reading.exe";
        ASSERT_EQ(access(fixed_reading.c_str(), R_OK), 0) << fixed_reading << " is missing: run scripts/build-windows";
        program_command = { wine_run_script(), fixed_reading };
        std::string measures;
        std::string zero_errors;
        for (const FixedReading& reading : round.readings) {
            measures += std::string(" ") + reading.measure;
            if (reading.zero_error != nullptr) {
                zero_errors += std::string(" ") + reading.zero_error;
            }
        }
        setenv("CALIBRO_TEST_READINGS", measures.c_str(), 1);
        setenv("CALIBRO_TEST_ZERO_ERRORS", zero_errors.c_str(), 1);
        start_program(round.arguments);
        unsetenv("CALIBRO_TEST_READINGS");
        unsetenv("CALIBRO_TEST_ZERO_ERRORS");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_until(
            [&] { return window_has_text(server.display(), window, "PREMI UN TASTO PER CONTINUARE..."); }, scaled(20s)))
            << "no end of the opening animation";
        press({ "space" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_title"));
        press({ "space" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_name"));
        press({ "m", "a", "r", "i", "o", "Return" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_name_confirm"));
        press({ "s" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_count"));
        press({ "s" });
        for (const FixedReading& reading : round.readings) {
            SCOPED_TRACE(std::string(reading.measure) + " mm");
            ASSERT_TRUE(window_shows(server.display(), window, reading.closed));
            if (reading.closed_magnified != nullptr) {
                press({ "space" });
                EXPECT_TRUE(window_shows(server.display(), window, reading.closed_magnified));
            }
            press({ "space" });
            EXPECT_TRUE(window_shows(server.display(), window, reading.opened));
            press({ "space" });
            for (const auto& [moves, picture] : reading.magnified) {
                press(std::vector<std::string>(static_cast<std::size_t>(moves), "Right"));
                EXPECT_TRUE(window_shows(server.display(), window, picture, 2, 21));
            }
            press({ "1", "Return", "s" });
            ASSERT_TRUE(
                wait_until([&] { return window_has_text(server.display(), window, "RISPOSTA ERRATA"); }, scaled(10s)))
                << rows_as_text(window_rows(server.display(), window));
            press({ "space" });
        }
        program.reset();
    }

    WinePrefix prefix;
};

TEST_F(WineProgramWindow, ShowsTheTitleAsTheLinuxWindowDoes)
{
    ASSERT_NO_FATAL_FAILURE(start_program());
    EXPECT_TRUE(window_has_size(server.display(), window, 640, 350, scaled(10s)));
    ASSERT_NO_FATAL_FAILURE(reach_title());
}

TEST_F(WineProgramWindow, TypedNameAppearsAndTheCountScreenFollows)
{
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(reach_count_screen());
    press({ "plus" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_count_20"));
}

TEST_F(WineProgramWindow, YesToTheExitQuestionEndsWithStatusZeroAfterOneMoreKey)
{
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(ask_exit_question_at_title());
    answer_yes_and_end_with_one_more_key();
}

// Every way to stop the program at the title ends it with status 0: the
// window's close request (what the close box sends), and the stop keys.
TEST_F(WineProgramWindow, StopsEndWithStatusZero)
{
    struct Stop {
        const char* name;
        const char* key; // null: the close request
    };
    const Stop stops[] = {
        { "closing the window", nullptr },
        { "Alt+F4", "alt+F4" },
        { "Ctrl+Pause", "ctrl+Pause" },
        { "Ctrl+Scroll Lock", "ctrl+Scroll_Lock" },
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        ASSERT_NO_FATAL_FAILURE(start_program());
        ASSERT_NO_FATAL_FAILURE(reach_title());
        if (stop.key == nullptr) {
            ASSERT_TRUE(request_window_close(server.display(), window));
        } else {
            press({ stop.key });
        }
        EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
        program.reset();
    }
}

// Pressed while the animation runs, Pause stops it, and so does Ctrl with
// Num Lock (seen through the Num Lock toggle the window follows); the
// picture must stand still, and the next key only resumes.
class WinePausing : public WineProgramWindow, public ::testing::WithParamInterface<const char*> { };

TEST_P(WinePausing, FreezesThePictureAndTheNextKeyOnlyResumes)
{
    ASSERT_NO_FATAL_FAILURE(start_program());
    press({ GetParam() });
    std::this_thread::sleep_for(300ms);
    const auto paused_at = capture_window(server.display(), window);
    std::this_thread::sleep_for(1500ms);
    const auto later = capture_window(server.display(), window);
    ASSERT_TRUE(paused_at && later);
    if (equals_reference(*paused_at, "e2e_animation_end")) {
        GTEST_SKIP() << "the animation was over before Pause took effect: a still picture proves nothing";
    }
    EXPECT_TRUE(paused_at->pixels == later->pixels) << "the picture changed while paused";
    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_animation_end", 0ms)) << "the resuming key went on";
    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_title"));
}

INSTANTIATE_TEST_SUITE_P(Keys, WinePausing, ::testing::Values("Pause", "ctrl+Num_Lock"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        return std::string(info.param) == "Pause" ? "Pause" : "CtrlNumLock";
    });

// Alt+Enter walks the four full-screen positions, each the picture the
// Linux program shows there, and comes back to the window; the drill sees
// none of the presses.
TEST_F(WineProgramWindow, AltEnterReachesTheFullScreenPositionsAndComesBack)
{
    struct Position {
        const char* reference;
        int tolerance; // steps of 255 a channel may differ by (linear filtering rounds)
    };
    const Position positions[] = {
        { "display_mode_1280x1024_stretched", 0 },
        { "display_mode_1280x1024_stretched_smooth", 1 },
        { "display_mode_1280x1024_aspect", 0 },
        { "display_mode_1280x1024_aspect_smooth", 1 },
    };
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(reach_title());
    std::optional<RgbImage> shown = settled_capture(server.display(), window);
    for (const Position& position : positions) {
        SCOPED_TRACE(position.reference);
        press({ "alt+Return" });
        ASSERT_TRUE(wait_until(
            [&] {
                const auto now = capture_window(server.display(), window);
                return now && shown && (now->width != shown->width || now->pixels != shown->pixels);
            },
            10s))
            << "Alt+Enter changed nothing";
        shown = settled_at_size({ 1280, 1024 });
        ASSERT_TRUE(shown) << "no still full-screen picture";
        EXPECT_TRUE(matches_golden(position.reference, *shown, position.tolerance));
    }
    press({ "alt+Return" });
    EXPECT_TRUE(window_has_size(server.display(), window, 640, 350, scaled(10s)));
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_title"));
    press({ "space" });
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_name"));
}

TEST_F(WineProgramWindow, StartsInFullScreenWhereTheOptionSays)
{
    ASSERT_NO_FATAL_FAILURE(start_program({ "--fullscreen" }));
    const std::optional<RgbImage> shown = settled_at_size({ 1280, 1024 });
    ASSERT_TRUE(shown) << "not in full screen";
    // The aspect-kept position: the picture doubled between black bars.
    RgbImage animation_end;
    ASSERT_TRUE(read_png(std::string(CALIBRO_GOLDEN_DIR) + "/e2e_animation_end.png", animation_end));
    EXPECT_TRUE(shows_doubled_between_bars(*shown, animation_end));
    press({ "alt+Return" });
    press({ "alt+Return" });
    EXPECT_TRUE(window_has_size(server.display(), window, 640, 350, scaled(10s)));
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
}

// The Windows program started as its shortcuts start it with a vernier of
// the command line: through the title and the name to the first reading's
// closed caliper, the Linux drill's picture of that vernier. (The opened
// caliper's measure is the clock's, which a window test cannot set: the
// next test opens readings of a program whose measures are given.)
TEST_F(WineProgramWindow, OtherVerniersShowTheirCaliperAsTheLinuxDrillDoes)
{
    const std::pair<const char*, const char*> cases[] = {
        { "--vernier=50", "drill_vernier50_overview_closed" },
        { "--vernier=10", "drill_vernier10_overview_closed" },
    };
    for (const auto& [option, closed] : cases) {
        SCOPED_TRACE(option);
        ASSERT_NO_FATAL_FAILURE(start_program({ option }));
        // The opening animation draws the option's vernier: once it stands still, on to the title.
        ASSERT_TRUE(settled_capture(server.display(), window));
        press({ "space" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_title"));
        press({ "space" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_name"));
        press({ "m", "a", "r", "i", "o", "Return" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_name_confirm"));
        press({ "s" });
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_count"));
        press({ "s" });
        EXPECT_TRUE(window_shows(server.display(), window, closed));
        program.reset();
    }
}

// A reading's opened caliper, then its magnified view, the view moved by
// `moves` presses of → before each picture.

// The verniers of 10 and 50 divisions opened and magnified, the 50's moved
// along to its last view.
TEST_F(WineProgramWindow, OtherVerniersOpenAndMagnifyAsTheLinuxDrillDoes)
{
    const FixedRound rounds[] = {
        { { "--vernier=10" },
            { { "23.6", nullptr, "drill_vernier10_overview_closed", nullptr, "drill_vernier10_overview_open_23",
                { { 0, "drill_vernier10_magnified_first_view" } } } } },
        { { "--vernier=50" },
            {
                { "23.52", nullptr, "drill_vernier50_overview_closed", nullptr, "drill_vernier50_overview_open_23",
                    { { 0, "drill_vernier50_magnified_first_view" } } },
                // The sixth view, five moves on.
                { "23.74", nullptr, "drill_vernier50_overview_closed", nullptr, "drill_vernier50_overview_open_23",
                    { { 5, "drill_vernier50_magnified_last_view" } } },
            } },
    };
    for (const FixedRound& round : rounds) {
        SCOPED_TRACE(round.arguments.front());
        ASSERT_NO_FATAL_FAILURE(walk(round));
    }
}

// Zero errors of either sign, for each vernier: the closed caliper moved
// by the error, magnified, then opened, and the reading's view with the
// rule of the zero error (the 50's moved on to its coinciding line).
TEST_F(WineProgramWindow, ZeroErrorsShowAsTheLinuxDrillShowsThem)
{
    const FixedRound rounds[] = {
        { { "--zero-error" },
            {
                { "23.45", "0.25", "drill_zero_error_plus_overview_closed", "drill_zero_error_plus_closed_magnified",
                    "drill_zero_error_plus_overview_open_23", { { 0, "drill_zero_error_plus_magnified_23_45" } } },
                { "23.45", "-0.15", "drill_zero_error_minus_overview_closed", "drill_zero_error_minus_closed_magnified",
                    "drill_zero_error_minus_overview_open_23", { { 0, "drill_zero_error_minus_magnified_23_45" } } },
            } },
        { { "--vernier=10", "--zero-error" },
            { { "23.6", "0.3", "drill_vernier10_zero_error_plus_overview_closed",
                "drill_vernier10_zero_error_plus_closed_magnified", "drill_vernier10_zero_error_plus_overview_open_23",
                { { 0, "drill_vernier10_zero_error_plus_magnified_23_6" } } } } },
        { { "--vernier=50", "--zero-error" },
            { { "23.74", "-0.14", "drill_vernier50_zero_error_minus_overview_closed",
                "drill_vernier50_zero_error_minus_closed_magnified",
                "drill_vernier50_zero_error_minus_overview_open_23",
                { { 0, "drill_vernier50_zero_error_minus_magnified_23_74" },
                    { 3, "drill_vernier50_zero_error_minus_magnified_23_74_view_4" } } } } },
    };
    for (const FixedRound& round : rounds) {
        SCOPED_TRACE(round.arguments.front());
        ASSERT_NO_FATAL_FAILURE(walk(round));
    }
}

// The answers that open no window: the Linux program's texts (with Windows
// line ends) and statuses.
TEST(WineProgramCommandLine, AnswersAsTheLinuxProgramDoes)
{
    ASSERT_TRUE(windows_build_present());
    WinePrefix prefix;
    const std::vector<std::vector<std::string>> argument_lists = {
        { "--help" },
        { "-h" },
        { "--version" },
        { "--fullscreen=wrong" },
        { "--bogus" },
        { "aula3" },
    };
    for (const auto& arguments : argument_lists) {
        const std::string shown = ::testing::PrintToString(arguments);
        std::vector<std::string> linux_command = { CALIBRO_PROGRAM };
        linux_command.insert(linux_command.end(), arguments.begin(), arguments.end());
        const CommandOutput expected = run_on_display("", linux_command, scaled(10s));
        std::vector<std::string> windows_words = { windows_program() };
        windows_words.insert(windows_words.end(), arguments.begin(), arguments.end());
        const CommandOutput answered = run_under_wine("", windows_words);
        EXPECT_FALSE(answered.timed_out) << shown;
        EXPECT_EQ(answered.status, expected.status) << shown;
        EXPECT_EQ(without_carriage_returns(answered.output), expected.output) << shown;
        EXPECT_EQ(without_carriage_returns(answered.errors), expected.errors) << shown;
    }
}

} // namespace
