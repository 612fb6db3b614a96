#pragma once
// Lines, boxes, circles and ellipses on the image that drawing goes to, in
// the coordinates of its window, with the screen's rounding and clipping.
// Every operation does nothing while an error is pending.

#include <cstdint>

struct ScreenRuntime;
struct ScreenImage;

// set_window_coords given bits
enum : std::uint32_t { window_coords_given = 1, screen_orientation_given = 2 };
void set_window_coords(ScreenRuntime& runtime, float x1, float y1, float x2, float y2, std::uint32_t given);

// draw_line box kinds and given bits
enum : std::int32_t { line_only = 0, outline_box = 1, filled_box = 2 };
enum : std::uint32_t {
    first_point_given = 1,
    second_point_relative = 2,
    first_point_relative = 4,
    line_color_given = 8,
    line_style_given = 16
};
void draw_line(ScreenRuntime& runtime, float x1, float y1, float x2, float y2, std::int32_t color, std::int32_t box,
    std::int32_t style, std::uint32_t given);

// draw_circle given bits
enum : std::uint32_t {
    centre_relative = 1,
    circle_color_given = 2,
    start_angle_given = 4,
    end_angle_given = 8,
    aspect_given = 16
};
void draw_circle(ScreenRuntime& runtime, double x, double y, double radius, std::int32_t color, double start_angle,
    double end_angle, double aspect, std::uint32_t given);

[[nodiscard]] double graphics_cursor_coord(ScreenRuntime& runtime, float n);

// Nearest integer, halves to the even neighbour.
[[nodiscard]] std::int32_t round_even(double value);
// Halves away from zero: add or subtract 0.5 and drop the fraction.
[[nodiscard]] std::int32_t round_away(double value);
