// Lines, outline boxes and filled boxes between two points in window
// coordinates. The graphics cursor ends on the second point, even when
// nothing of the figure lies in the view.

#include "screen/graphics.h"
#include "screen/graphics_steps.h"
#include "screen/screen_runtime.h"

#include <algorithm>
#include <mutex>

namespace {

// Rounds both ends to pixels before clipping, so the slope is that of the rounded line.
void draw_window_line(ScreenImage& image, WindowPoint from, WindowPoint to, std::uint32_t color, std::uint16_t style)
{
    draw_pixel_line(
        image, map_point(image.graphics, from.x, from.y), map_point(image.graphics, to.x, to.y), color, style);
}

// Takes the corners in any order and cuts the box to the view, which put_pixel relies on since it
// tests no bounds. A box outside the view leaves an empty range: columns 650 to 700 in a view
// ending at 639 give left 650 and right 639, and nothing is written.
void fill_box(ScreenImage& image, WindowPoint corner1, WindowPoint corner2, std::uint32_t color)
{
    const GraphicsState& graphics = image.graphics;
    const PixelPoint a = map_point(graphics, corner1.x, corner1.y);
    const PixelPoint b = map_point(graphics, corner2.x, corner2.y);
    const std::int32_t left = std::max(std::min(a.x, b.x), graphics.view_x1);
    const std::int32_t right = std::min(std::max(a.x, b.x), graphics.view_x2);
    const std::int32_t top = std::max(std::min(a.y, b.y), graphics.view_y1);
    const std::int32_t bottom = std::min(std::max(a.y, b.y), graphics.view_y2);
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = left; x <= right; ++x) {
            put_pixel(image, x, y, color);
        }
    }
}

} // namespace

void draw_line(ScreenRuntime& runtime, float x1, float y1, float x2, float y2, std::int32_t color, std::int32_t box,
    std::int32_t style, std::uint32_t given)
{
    ScreenImage* image = graphics_page(runtime);
    if (image == nullptr) {
        return;
    }
    GraphicsState& graphics = image->graphics;
    // Without a first point the line starts at the cursor, where the previous figure left it.
    WindowPoint first { graphics.gcursor_x, graphics.gcursor_y };
    if ((given & first_point_given) != 0) {
        if ((given & first_point_relative) != 0) {
            first = { x1 + graphics.gcursor_x, y1 + graphics.gcursor_y };
        } else {
            first = { x1, y1 };
        }
    }
    WindowPoint second { x2, y2 };
    // Relative to the first point as resolved above, not to the cursor. With the cursor at (10,
    // 10), a relative first point (5, 0) gives (15, 10), and a relative second point (20, 5) then
    // gives (35, 15).
    if ((given & second_point_relative) != 0) {
        second = { x2 + first.x, y2 + first.y };
    }
    graphics.gcursor_x = second.x;
    graphics.gcursor_y = second.y;

    const std::uint32_t line_color
        = (given & line_color_given) != 0 ? static_cast<std::uint32_t>(color) : image->foreground;
    image->draw_color = line_color;
    // Only the low 16 bits of the style count; without one, all bits are set and the line is
    // solid.
    const auto line_style
        = (given & line_style_given) != 0 ? static_cast<std::uint16_t>(style) : std::uint16_t { 0xFFFF };

    const std::lock_guard lock(runtime.screen.pixel_lock);
    const PageWriteNote written(runtime, *image);
    switch (box) {
    case line_only:
        draw_window_line(*image, first, second, line_color, line_style);
        break;
    // Four separate lines around the box, each starting the style pattern afresh at bit 15.
    // Neighbouring sides share their corner pixel.
    case outline_box: {
        const WindowPoint corner_right_top { second.x, first.y };
        const WindowPoint corner_left_bottom { first.x, second.y };
        draw_window_line(*image, first, corner_right_top, line_color, line_style);
        draw_window_line(*image, corner_right_top, second, line_color, line_style);
        draw_window_line(*image, second, corner_left_bottom, line_color, line_style);
        draw_window_line(*image, corner_left_bottom, first, line_color, line_style);
        break;
    }
    // The style has no effect on a filled box.
    case filled_box:
        fill_box(*image, first, second, line_color);
        break;
    // An unknown box kind draws nothing, though the cursor and draw colour have already changed.
    default:
        break;
    }
}
