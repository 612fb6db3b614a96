// The Windows program under Wine, in a window on a private X server: it must
// show and do what the Linux program does. It plays the Linux window's
// scenarios (program_scenarios.h) against the same reference pictures; its
// command-line answers are compared with the Linux program's own.

#include "display/command_line.h"
#include "program_scenarios.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <chrono>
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

class WineProgramWindow : public ProgramWindowTest {
protected:
    WineProgramWindow()
        : ProgramWindowTest(std::make_unique<WineHost>())
    {
    }

    void SetUp() override { ASSERT_TRUE(host->ready()); }
};

// The Windows program started as its shortcuts start it with a vernier of
// the command line: through the title and the name to the first reading's
// closed caliper, the Linux drill's picture of that vernier. (The opened
// caliper's measure is the clock's, which a window test cannot set; the
// drill tests and the page draw those from a fixed time.)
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
