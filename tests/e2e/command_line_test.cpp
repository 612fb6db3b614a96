// The built program's command line: the answers that open no window (run
// with no display at all, so that any attempt to open one fails), and the
// full-screen start, whose picture must be the one the window reaches with
// the same number of Alt+Enter presses.

#include "display/command_line.h"
#include "program_host.h"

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

struct FullScreenStart {
    std::vector<std::string> arguments;
    int presses;
    const char* name;
};

void PrintTo(const FullScreenStart& start, std::ostream* stream)
{
    *stream << start.name;
}

// A capture that has stood still for three looks in a row, 300 ms apart.
std::optional<RgbImage> settled_capture(const std::string& display, WindowId window)
{
    std::optional<RgbImage> last;
    int same = 0;
    const bool settled = wait_until(
        [&] {
            std::this_thread::sleep_for(300ms);
            std::optional<RgbImage> now = capture_window(display, window);
            same
                = now && last && now->width == last->width && now->height == last->height && now->pixels == last->pixels
                ? same + 1
                : 0;
            last = std::move(now);
            return same >= 2;
        },
        15s);
    return settled ? last : std::nullopt;
}

class ProgramStartingInFullScreen : public ProgramWindowTest, public ::testing::WithParamInterface<FullScreenStart> { };

TEST_P(ProgramStartingInFullScreen, ShowsWhatAsManyAltEnterPressesShowAndCyclesOnToTheWindow)
{
    const FullScreenStart& start = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_program(start.arguments));
    ASSERT_TRUE(window_has_size(server.display(), window, 1280, 1024, scaled(10s))) << "not in full screen";
    const std::optional<RgbImage> started = settled_capture(server.display(), window);
    ASSERT_TRUE(started) << "the full-screen picture never stood still";
    // Alt+Enter goes on through the cycle from there, back to the window.
    for (int position = start.presses + 1; position < 5; ++position) {
        press({ "alt+Return" });
        std::this_thread::sleep_for(300ms); // time for the key to act before looking
        EXPECT_TRUE(window_has_size(server.display(), window, 1280, 1024, 0ms)) << "left full screen at " << position;
    }
    press({ "alt+Return" });
    EXPECT_TRUE(window_has_size(server.display(), window, 640, 350, scaled(5s)));
    EXPECT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    ASSERT_TRUE(request_window_close(server.display(), window));
    EXPECT_EQ(program->wait_for_exit(scaled(5s)), std::optional<int>(0));
    EXPECT_EQ(program->standard_output(), "");
    EXPECT_EQ(program->standard_error(), "");

    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    for (int pressed_so_far = 0; pressed_so_far < start.presses; ++pressed_so_far) {
        press({ "alt+Return" });
    }
    // Compared once it stands still, so that a picture on the way (the first
    // press's, say) cannot pass for the last one's.
    ASSERT_TRUE(window_has_size(server.display(), window, 1280, 1024, scaled(10s))) << "not in full screen";
    const std::optional<RgbImage> pressed = settled_capture(server.display(), window);
    ASSERT_TRUE(pressed) << "the picture after the presses never stood still";
    const bool same
        = pressed->width == started->width && pressed->height == started->height && pressed->pixels == started->pixels;
    if (!same) {
        const std::string base = test_output_directory() + "/fullscreen-" + start.name;
        ADD_FAILURE() << "the start differs from " << start.presses << " presses; see " << base << "-*.png";
        (void)write_png(base + "-started.png", *started);
        (void)write_png(base + "-pressed.png", *pressed);
    }
}

const FullScreenStart full_screen_starts[] = {
    { { "--fullscreen=stretched" }, 1, "Stretched" },
    { { "--fullscreen=stretched-smooth" }, 2, "StretchedSmooth" },
    { { "--fullscreen=aspect" }, 3, "Aspect" },
    { { "--fullscreen=aspect-smooth" }, 4, "AspectSmooth" },
    { { "--fullscreen" }, 3, "FullscreenAlone" },
    { { "-f" }, 3, "F" },
};

std::string full_screen_start_name(const ::testing::TestParamInfo<FullScreenStart>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ProgramStartingInFullScreen, ::testing::ValuesIn(full_screen_starts), full_screen_start_name);

} // namespace
