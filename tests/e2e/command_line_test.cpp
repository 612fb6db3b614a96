// The built program's command line: the answers that open no window (run
// with no display at all, so that any attempt to open one fails), and the
// full-screen start, whose picture must be the one the window reaches with
// the same number of Alt+Enter presses (a scenario the Windows program
// plays too, program_scenarios.h).

#include "display/command_line.h"
#include "program_host.h"
#include "program_scenarios.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string usage = "Usage: calibro [-f | --fullscreen[=POSITION]] [--vernier=10|20|50]\n"
                          "               [--zero-error] [--explain] [--results=FOLDER]\n"
                          "               [--results-table=FOLDER] [-h | --help] [--version]\n";

TEST(ProgramCommandLine, AnswersWithoutADisplayAndOpensNoWindow)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string errors;
    };
    const std::string help = read_command_line({ "--help" }).standard_output;
    const Case cases[] = {
        { { "--help" }, 0, help, "" },
        { { "-h" }, 0, help, "" },
        { { "--version" }, 0, "calibro " CALIBRO_EXPECTED_VERSION "\n", "" },
        { { "--fullscreen=wrong" }, 2, "",
            "calibro: unknown position 'wrong' in '--fullscreen=wrong'; it is one of stretched, stretched-smooth, "
            "aspect or aspect-smooth\n"
                + usage },
        { { "--bogus" }, 2, "", "calibro: unknown option '--bogus'\n" + usage },
        { { "--vernier=15" }, 2, "", "calibro: '--vernier=15': the vernier has 10, 20 or 50 divisions\n" + usage },
        { { "aula3" }, 2, "", "calibro: unexpected argument 'aula3'\n" + usage },
        { { "-f", "aspect" }, 2, "", "calibro: unexpected argument 'aspect'\n" + usage },
    };
    ASSERT_TRUE(help.starts_with(usage)) << help;
    for (const Case& c : cases) {
        std::vector<std::string> command = { CALIBRO_PROGRAM };
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const CommandOutput result = run_on_display("", command, scaled(10s));
        const std::string arguments = ::testing::PrintToString(c.arguments);
        EXPECT_FALSE(result.timed_out) << arguments;
        EXPECT_EQ(result.status, c.status) << arguments << "\n" << result.errors;
        EXPECT_EQ(result.output, c.output) << arguments;
        EXPECT_EQ(result.errors, c.errors) << arguments;
    }
}

// Without an argument the program needs its display: it does try to open the
// window, so the answers above cannot come from a program that fails early.
TEST(ProgramCommandLine, WithoutArgumentsItOpensTheWindowAndSoNeedsADisplay)
{
    const CommandOutput result = run_on_display("", { CALIBRO_PROGRAM }, scaled(10s));
    EXPECT_FALSE(result.timed_out);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors, "");
}

const FullScreenStart full_screen_starts[] = {
    { "Stretched", on_linux, { "--fullscreen=stretched" }, 1 },
    { "StretchedSmooth", on_linux, { "--fullscreen=stretched-smooth" }, 2 },
    { "Aspect", on_linux, { "--fullscreen=aspect" }, 3 },
    { "AspectSmooth", on_linux, { "--fullscreen=aspect-smooth" }, 4 },
    { "FullscreenAlone", on_linux, { "--fullscreen" }, 3 },
    { "F", on_linux, { "-f" }, 3 },
};

INSTANTIATE_TEST_SUITE_P(Positions, ProgramStartingInFullScreen, ::testing::ValuesIn(full_screen_starts),
    [](const ::testing::TestParamInfo<FullScreenStart>& info) { return std::string(info.param.name); });

} // namespace
