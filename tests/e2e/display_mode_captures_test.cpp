// The title in the window and in each of the four full-screen positions, on
// a 1280 × 1024 and a 1920 × 1080 screen, compared pixel for pixel with the
// pictures the previous release showed there. The window's display mode,
// its scaling, smoothing and bars all show in these pictures, so a change to
// any of them that moves one pixel fails.
//
// The previous release drew into a multisampled buffer, which the picture
// does not need. The software renderer's linear filtering then rounds a few
// smoothed pixels (about one in ten thousand) one step of 255 differently in
// one channel, so the smoothed positions allow that one step; the window and
// the sharp positions must be identical.

#include "program_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

using namespace std::chrono_literals;

namespace {

struct CaptureCase {
    ScreenSize screen;
    int presses; // of Alt+Enter: 0 the window, 1 stretched, 2 smooth, 3 aspect kept, 4 aspect kept smooth
    const char* reference;
    int tolerance = 0; // steps of 255 a channel may differ by
};

// The window is the same picture on both screens: the title's own reference,
// which the previous release showed byte for byte.
const CaptureCase capture_cases[] = {
    { { 1280, 1024 }, 0, "e2e_title" },
    { { 1920, 1080 }, 0, "e2e_title" },
    { { 1280, 1024 }, 1, "display_mode_1280x1024_stretched" },
    { { 1280, 1024 }, 2, "display_mode_1280x1024_stretched_smooth", 1 },
    { { 1280, 1024 }, 3, "display_mode_1280x1024_aspect" },
    { { 1280, 1024 }, 4, "display_mode_1280x1024_aspect_smooth", 1 },
    { { 1920, 1080 }, 1, "display_mode_1920x1080_stretched" },
    { { 1920, 1080 }, 2, "display_mode_1920x1080_stretched_smooth", 1 },
    { { 1920, 1080 }, 3, "display_mode_1920x1080_aspect" },
    { { 1920, 1080 }, 4, "display_mode_1920x1080_aspect_smooth", 1 },
};

void PrintTo(const CaptureCase& c, std::ostream* out)
{
    *out << c.screen.width << "x" << c.screen.height << ", " << c.presses << " x Alt+Enter, " << c.reference;
}

class DisplayModeCaptures : public ProgramWindowTest, public ::testing::WithParamInterface<CaptureCase> {
protected:
    DisplayModeCaptures()
        : ProgramWindowTest(GetParam().screen)
    {
    }
};

TEST_P(DisplayModeCaptures, ShowTheTitleAsThePreviousReleaseDid)
{
    const CaptureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(reach_title());
    std::optional<RgbImage> shown = settled_capture(server.display(), window);
    ASSERT_TRUE(shown) << "the title does not stand still";
    // Every step of the cycle changes the picture; waiting for that change
    // and then for the picture to stand still makes sure the step landed.
    for (int press_number = 1; press_number <= c.presses; ++press_number) {
        press({ "alt+Return" });
        ASSERT_TRUE(wait_until(
            [&] {
                const auto now = capture_window(server.display(), window);
                return now && (now->width != shown->width || now->pixels != shown->pixels);
            },
            scaled(10s)))
            << "Alt+Enter number " << press_number << " changed nothing";
        shown = settled_capture(server.display(), window);
        ASSERT_TRUE(shown) << "the picture after Alt+Enter number " << press_number << " does not stand still";
    }
    const ScreenSize expected_size = c.presses == 0 ? ScreenSize { 640, 350 } : c.screen;
    ASSERT_EQ(shown->width, expected_size.width);
    ASSERT_EQ(shown->height, expected_size.height);
    EXPECT_TRUE(matches_golden(c.reference, *shown, c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(ScreensAndPositions, DisplayModeCaptures, ::testing::ValuesIn(capture_cases),
    [](const ::testing::TestParamInfo<CaptureCase>& info) {
        return "Screen" + std::to_string(info.param.screen.width) + "x" + std::to_string(info.param.screen.height)
            + "Presses" + std::to_string(info.param.presses);
    });

} // namespace
