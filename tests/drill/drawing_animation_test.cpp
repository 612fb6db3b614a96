// The opening animation run by the real drill: its sixteen passes, the frame
// left on the screen with the prompt scrolled into row 23, and F1 during it.

#include "drawing_expected.h"
#include "drill_harness.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Pass {
    float zoom_angle;
    float zoom_width;
};

// zoom_angle from 0.11 by the 64-bit step 0.1 added to the 32-bit variable; the width 600 × sine.
std::vector<Pass> expected_passes()
{
    std::vector<Pass> passes;
    for (float angle = 0.11F; static_cast<double>(angle) <= 1.7; angle = static_cast<float>(0.1 + static_cast<double>(angle))) {
        passes.push_back({ angle, static_cast<float>(600.0 * std::sin(static_cast<double>(angle))) });
    }
    return passes;
}

// The closed overview as the pass with this zoom width draws it in its window.
void draw_expected_frame(ExpectedPage& e, float zoom_width)
{
    const float zoom_height = zoom_width / 2;
    set_window_coords(*e.runtime, -zoom_width / 5, -zoom_height / 5, zoom_width, zoom_height,
                      window_coords_given | screen_orientation_given);
    draw_expected_overview(e, 26, 0, false);
    set_window_coords(*e.runtime, 0, 0, 0, 0, 0);
}

const ByteString exit_question_line = "                       VOUI VERAMENTE USCIRE ? ([S/N]";

KeyCode f1() { return key_code_of_special_key(1); }

TEST(OpeningAnimation, SixteenPassesAtTheDocumentedAnglesEndOnTheFifteenthFrameWithThePrompt)
{
    std::mutex recorded_mutex;
    std::vector<Pass> recorded;
    float seen_frame = 0; // drill thread only
    DrillHarness h;
    h.runtime->step_observer = [&](DrillRuntime& runtime, std::int32_t) {
        if (runtime.drill.frame_count != seen_frame) {
            seen_frame = runtime.drill.frame_count;
            std::lock_guard lock(recorded_mutex);
            recorded.push_back({ runtime.drill.zoom_angle, runtime.drill.zoom_width });
        }
    };
    h.start();
    h.finish_animation();

    const std::vector<Pass> expected = expected_passes();
    ASSERT_EQ(expected.size(), 16U);
    EXPECT_EQ(static_cast<double>(expected[0].zoom_angle), 0.10999999940395355);
    EXPECT_EQ(static_cast<double>(expected[1].zoom_angle), 0.20999999344348907);
    EXPECT_EQ(static_cast<double>(expected[15].zoom_angle), 1.6100002527236938);
    {
        std::lock_guard lock(recorded_mutex);
        ASSERT_EQ(recorded.size(), 16U);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(recorded[i].zoom_angle, expected[i].zoom_angle) << "pass " << i + 1;
        }
        EXPECT_NEAR(recorded.front().zoom_width, 65.87, 0.005);
        EXPECT_NEAR(recorded.back().zoom_width, 599.54, 0.005);
    }
    h.inspect([](const DrillState& d) {
        EXPECT_EQ(d.frame_count, 16);
        EXPECT_EQ(d.draw_page, 0);
    });

    // The fifteenth frame moved up one text row, the prompt on row 23, row 24 blank, row 25 as drawn.
    ExpectedPage frame;
    draw_expected_frame(frame, expected[14].zoom_width);
    ExpectedPage e;
    draw_expected_frame(e, expected[14].zoom_width);
    std::vector<std::uint8_t>& pixels = e.page().pixels;
    std::memmove(pixels.data(), pixels.data() + 640 * 14, 640 * 322);
    std::memset(pixels.data() + 640 * 322, 0, 640 * 14);
    e.text(23, 15, "PREMI UN TASTO PER CONTINUARE...");

    const RgbImage shown = h.snapshot();
    EXPECT_TRUE(same_image(e.image(), shown));
    EXPECT_TRUE(matches_golden("drill_animation_end", shown));
    for (int y = 322; y <= 335; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(shown.pixels[static_cast<std::size_t>(x + 640 * y)], 0xFF000000U) << x << ", " << y;
        }
    }
    const RgbImage drawn = frame.image();
    for (std::size_t i = 640 * 336; i < 640 * 350; ++i) {
        ASSERT_EQ(shown.pixels[i], drawn.pixels[i]) << "row 25 pixel " << i - 640 * 336;
    }
    // The prompt's 32 cells, columns 15 to 46 of row 23 (y 308..321): ink inside, none just beside them.
    auto inked = [&](int x0, int x1) {
        for (int y = 308; y <= 321; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (shown.pixels[static_cast<std::size_t>(x + 640 * y)] == 0xFFFFFFFFU) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(112, 119));  // P
    EXPECT_TRUE(inked(360, 367));  // the last full stop, column 46
    EXPECT_FALSE(inked(368, 375)); // column 47
}

TEST(OpeningAnimation, F1BetweenFramesAsksOnTheHiddenPageAndNGoesOn)
{
    DrillHarness h;
    h.start();
    ASSERT_TRUE(h.settle());
    h.advance_clock(55);
    h.advance_clock(55);
    // The third pass waits for the clock with page 0 active and the second frame on page 1 shown.
    const RgbImage second_frame = h.snapshot();
    h.press(f1());
    ASSERT_TRUE(h.settle());
    ExpectedPage question;
    question.text(4, 1, exit_question_line);
    EXPECT_TRUE(same_image(question.image(), h.snapshot_active()));
    EXPECT_TRUE(same_image(second_frame, h.snapshot()));

    h.press('n');
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(same_image(question.image(), h.snapshot_active())); // still waiting for the clock
    h.advance_clock(55);
    // The third frame drawn over the question is now shown.
    const std::vector<Pass> passes = expected_passes();
    draw_expected_frame(question, passes[2].zoom_width);
    EXPECT_TRUE(same_image(question.image(), h.snapshot()));

    h.finish_animation();
    h.inspect([](const DrillState& d) { EXPECT_EQ(d.frame_count, 16); });
    EXPECT_TRUE(matches_golden("drill_animation_end", h.snapshot()));
}

} // namespace
