/*
 * Draws two composite figures on the mode 9 page and checks each one twice: first a few pixels
 * worked out by hand, then the whole page against a golden image. The hand-worked pixels tell
 * which part of a figure is wrong, while the golden image covers everything between them. Drawing
 * order matters, because later shapes overwrite earlier ones and relative lines start where the
 * previous call left the cursor.
 */
#include "golden.h"
#include "graphics_fixture.h"

#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr std::uint32_t absolute_colored = first_point_given | line_color_given;
constexpr std::uint32_t continued = first_point_given | second_point_relative | first_point_relative | line_color_given;

using GraphicsFigures = GraphicsTest;

TEST_F(GraphicsFigures, CirclesEllipsesAndArcs)
{
    draw_circle(*runtime, 160, 175, 100, 15, 0, 0, 0, circle_color_given);
    draw_circle(*runtime, 480, 175, 100, 14, 0, 0, 0.8, circle_color_given | aspect_given);
    // Negative angles add radius lines to the centre; the arc itself runs from 0.5 to 2.5, past
    // the top at about 1.57.
    draw_circle(*runtime, 320, 60, 40, 12, -0.5, -2.5, 1,
        circle_color_given | aspect_given | start_angle_given | end_angle_given);
    // The start lies beyond the end, so the arc runs from 2 through the full turn to 1, and the
    // top is left out.
    draw_circle(
        *runtime, 320, 290, 40, 10, 2, 1, 1, circle_color_given | aspect_given | start_angle_given | end_angle_given);

    // The default aspect: 100 to each side, 73 up and down.
    for (const Pixel& p : { Pixel { 60, 175 }, Pixel { 260, 175 }, Pixel { 160, 102 }, Pixel { 160, 248 } }) {
        EXPECT_EQ(pixel(p.first, p.second), 15) << p.first << ", " << p.second;
    }
    // Aspect 0.8: 100 to each side, 80 up and down.
    for (const Pixel& p : { Pixel { 380, 175 }, Pixel { 580, 175 }, Pixel { 480, 95 }, Pixel { 480, 255 } }) {
        EXPECT_EQ(pixel(p.first, p.second), 14) << p.first << ", " << p.second;
    }
    EXPECT_EQ(pixel(320, 60), 12) << "the pie's radius lines meet at the centre";
    EXPECT_EQ(pixel(320, 20), 12) << "the pie's arc passes the top";
    EXPECT_EQ(pixel(320, 100), 0) << "the pie leaves out the bottom";
    EXPECT_EQ(pixel(320, 250), 0) << "the complement leaves out angles 1..2";
    EXPECT_EQ(pixel(320, 330), 10);
    EXPECT_TRUE(matches_golden("graphics_circles", image_of_page(page)));
}

TEST_F(GraphicsFigures, FanOfLinesInAZoomWindow)
{
    const float w = 65.87F;
    const float h = w / 2;
    set_window_coords(*runtime, -w / 5, -h / 5, w, h, window_coords_given | screen_orientation_given);
    // At k = 8 both rays end in the corner (w, h), first in colour 9 and then in colour 1, so
    // colour 1 remains there.
    for (int k = 0; k <= 8; ++k) {
        draw_line(*runtime, 0, 0, w, h * static_cast<float>(k) / 8, 1 + k, line_only, 0, absolute_colored);
        draw_line(*runtime, 0, 0, w * static_cast<float>(k) / 8, h, 9 - k, line_only, 0, absolute_colored);
    }
    draw_line(*runtime, 0, 0, -w / 5, -h / 5, 15, line_only, 0, absolute_colored);
    // Across, 106.5 + 0.55 × 532.5 = 399.4 and 106.5 + 0.7 × 532.5 = 479.25, giving columns 399 to
    // 479; down, the box covers rows 0 to 29.
    draw_line(*runtime, w * 0.55F, -h / 5, w * 0.7F, -h / 10, 4, filled_box, 0, absolute_colored);
    draw_circle(*runtime, w / 2, h / 2, w / 10, 11, 0, 0, 0.8, circle_color_given | aspect_given);
    // A closed chain of relative lines from the circle's centre.
    for (const auto& [dx, dy] : { std::pair { 5.0F, 0.0F }, { 0.0F, 3.0F }, { -5.0F, 0.0F }, { 0.0F, -3.0F } }) {
        draw_line(*runtime, 0, 0, dx, dy, 13, line_only, 0, continued);
    }
    // The four offsets add up to zero, so the cursor is back at the circle's centre.
    EXPECT_FLOAT_EQ(static_cast<float>(graphics_cursor_coord(*runtime, 2)), w / 2);
    EXPECT_FLOAT_EQ(static_cast<float>(graphics_cursor_coord(*runtime, 3)), h / 2);

    EXPECT_EQ(pixel(0, 0), 15) << "the window's top left corner";
    EXPECT_EQ(pixel(639, 349), 1) << "the window's bottom right corner";
    EXPECT_EQ(pixel(639, 58), 1) << "the horizontal ray";
    EXPECT_EQ(pixel(106, 349), 9) << "the vertical ray";
    for (int y = 0; y <= 29; ++y) {
        EXPECT_EQ(pixel(398, y), 0);
        EXPECT_EQ(pixel(399, y), 4);
        EXPECT_EQ(pixel(479, y), 4);
        EXPECT_EQ(pixel(480, y), 0);
    }
    EXPECT_EQ(pixel(440, 30), 0);
    EXPECT_TRUE(matches_golden("graphics_zoom_fan", image_of_page(page)));
}

} // namespace
