// The Windows program under Wine, in a window on a private X server: it must
// show and do what the Linux program does. It plays the Linux window's
// scenarios (program_scenarios.h) against the same reference pictures; its
// command-line answers are compared with the Linux program's own.

#include "display/command_line.h"
#include "program_scenarios.h"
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

INSTANTIATE_TEST_SUITE_P(Wine, ProgramScenarios, ::testing::Values(under_wine));
// Ctrl with Num Lock pauses too (seen through the Num Lock toggle the window follows).
INSTANTIATE_TEST_SUITE_P(Wine, PausingTheProgram,
    ::testing::Values(
        PauseCase { under_wine, "Pause", "Pause" }, PauseCase { under_wine, "ctrl+Num_Lock", "CtrlNumLock" }),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

// A name typed on an Italian keyboard shows and prints as on Linux.
INSTANTIATE_TEST_SUITE_P(Wine, ProgramOnAnItalianKeyboard, ::testing::Values(under_wine));

// Every way to stop the program at the title ends it with status 0: the
// window's close request (what the close box sends), and the stop keys.
INSTANTIATE_TEST_SUITE_P(AtTheTitle, StoppingTheProgram,
    ::testing::Combine(::testing::Values(under_wine), ::testing::Values(Stage::title),
        ::testing::Values(Stop::close_window, Stop::alt_f4, Stop::ctrl_pause, Stop::ctrl_scroll_lock),
        ::testing::Values(std::optional<std::chrono::milliseconds>())),
    stop_case_name);

// Started as the full-screen shortcut starts it.
INSTANTIATE_TEST_SUITE_P(Wine, ProgramStartingInFullScreen,
    ::testing::Values(FullScreenStart { "FullscreenAlone", under_wine, { "--fullscreen" }, 3 }),
    [](const ::testing::TestParamInfo<FullScreenStart>& info) { return std::string(info.param.name); });

// A round's results file, in a folder named in Russian with an accent, by
// its whole path on drive Z:.
INSTANTIATE_TEST_SUITE_P(Wine, ResultsFolderScenarios,
    ::testing::Values(ResultsFolderCase {
        "FolderNamedInAnotherScript", under_wine, "\xD0\xBA\xD0\xBB\xD0\xB0\xD1\x81\xD1\x81\xD1\x8B \xC3\xA8", false }),
    [](const ::testing::TestParamInfo<ResultsFolderCase>& info) { return std::string(info.param.name); });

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
    WineProgramWindow()
        : ProgramWindowTest(std::make_unique<WineHost>())
    {
    }

    void SetUp() override { ASSERT_TRUE(host->ready()); }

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
};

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
        ASSERT_NO_FATAL_FAILURE(host->go_from_title_to_count_screen());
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
