/*
 * Checks how drawing calls fail: a rejected call sets pending_error to 5 and leaves pixels and
 * graphics state as they were, and a call made while an error is pending does nothing. The tests
 * run named lambdas against the fixture's runtime and compare the page with snapshots taken
 * beforehand. An error stays pending until it is cleared, so the loops that expect 5 reset it to 0
 * before every call.
 */
#include "graphics_fixture.h"

#include <functional>
#include <numbers>
#include <vector>

namespace {

struct Operation {
    const char* name;
    std::function<void(Runtime&)> run;
};

// Each call here draws or moves something when it succeeds.
std::vector<Operation> drawing_operations()
{
    return {
        { "window", [](Runtime& r) { set_window_coords(r, 0, 0, 100, 100, 3); } },
        { "line", [](Runtime& r) { draw_line(r, 0, 0, 50, 50, 0, line_only, 0, first_point_given); } },
        { "box",
            [](Runtime& r) { draw_line(r, 0, 0, 50, 50, 2, filled_box, 0, first_point_given | line_color_given); } },
        { "circle", [](Runtime& r) { draw_circle(r, 100, 100, 30, 0, 0, 0, 0, 0); } },
        { "cursor", [](Runtime& r) { (void)graphics_cursor_coord(r, 2); } },
    };
}

using GraphicsErrors = GraphicsTest;

TEST_F(GraphicsErrors, RejectedArgumentsRaiseFiveAndChangeNothing)
{
    // Drawn before the snapshots so that there are lit pixels and a moved cursor to lose; on an
    // untouched page, a call that wiped or reset them would go unnoticed.
    draw_line(*runtime, 10, 10, 20, 20, 0, line_only, 0, first_point_given);
    const auto pixels = page.pixels;
    const auto state = state_of(page.graphics);
    // The last angle, -6.2832, is past a full turn of 6.283185 by only about 0.000015, and it is
    // the magnitude that counts, since the sign merely asks for a radius line.
    const std::vector<Operation> rejected = {
        { "equal x corners", [](Runtime& r) { set_window_coords(r, 5, 0, 5, 10, 3); } },
        { "equal y corners", [](Runtime& r) { set_window_coords(r, 0, 7, 10, 7, 1); } },
        { "orientation without corners", [](Runtime& r) { set_window_coords(r, 0, 0, 10, 10, 2); } },
        { "start above a turn", [](Runtime& r) { draw_circle(r, 100, 100, 30, 0, 7, 0, 0, start_angle_given); } },
        { "negative end above a turn",
            [](Runtime& r) { draw_circle(r, 100, 100, 30, 0, 0, -6.2832, 0, centre_relative | end_angle_given); } },
    };
    for (const Operation& operation : rejected) {
        runtime->errors.pending_error = 0;
        operation.run(*runtime);
        EXPECT_EQ(runtime->errors.pending_error, 5) << operation.name;
        EXPECT_TRUE(page.pixels == pixels) << operation.name;
        EXPECT_EQ(state_of(page.graphics), state) << operation.name;
    }
    // Valid selectors are 0 to 3 after rounding halves to even, so 3.5 becomes 4 and is rejected
    // too.
    for (const float selector : { 4.0F, -1.0F, 3.5F }) {
        runtime->errors.pending_error = 0;
        EXPECT_EQ(graphics_cursor_coord(*runtime, selector), 0.0) << selector;
        EXPECT_EQ(runtime->errors.pending_error, 5) << selector;
    }
}

TEST_F(GraphicsErrors, AFullTurnIsNotAboveATurn)
{
    draw_circle(*runtime, 100, 100, 30, 0, 0, -2 * std::numbers::pi, 0, end_angle_given);
    EXPECT_EQ(runtime->errors.pending_error, 0);
    EXPECT_EQ(pixel(100, 100), 15) << "the radius line of the negative end";
}

TEST_F(GraphicsErrors, EveryPrimitiveRaisesFiveOnATextPage)
{
    ScreenImage& text = select_text_screen(*runtime);
    const auto cells = text.pixels;
    const auto state = state_of(text.graphics);
    for (const Operation& operation : drawing_operations()) {
        runtime->errors.pending_error = 0;
        operation.run(*runtime);
        EXPECT_EQ(runtime->errors.pending_error, 5) << operation.name;
    }
    EXPECT_TRUE(text.pixels == cells);
    EXPECT_EQ(state_of(text.graphics), state);
}

TEST_F(GraphicsErrors, NothingHappensWhileAnErrorIsPending)
{
    // 9 differs from the 5 these calls raise themselves, so an overwritten error would show.
    runtime->errors.pending_error = 9;
    for (const Operation& operation : drawing_operations()) {
        operation.run(*runtime);
        EXPECT_EQ(runtime->errors.pending_error, 9) << operation.name;
    }
    EXPECT_EQ(graphics_cursor_coord(*runtime, 4), 0.0);
    EXPECT_EQ(runtime->errors.pending_error, 9);
    EXPECT_TRUE(lit().empty());
    EXPECT_EQ(state_of(page.graphics), state_of(GraphicsState {}));
}

} // namespace
