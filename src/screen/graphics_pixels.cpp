// The screen's two roundings, pixel writes, clipping to the view and the
// stepping of a line between two pixels. Line stepping accumulates in single
// precision, one addition per pixel, so long lines keep the rounding drift of
// repeated addition rather than that of a fresh multiplication.

#include "screen/graphics.h"
#include "screen/graphics_steps.h"
#include "screen/screen_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Converting a double outside the int32 range is undefined in C++, so the limits are tested first.
// NaN, which would fail both comparisons, gives the lowest value.
std::int32_t saturated_int32(double whole)
{
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(whole) || whole <= lowest) {
        return lowest;
    }
    if (whole >= highest) {
        return highest;
    }
    return static_cast<std::int32_t>(whole);
}

// The coordinate where the line leaves the view, in single precision, halves to even.
std::int32_t edge_coordinate(double value)
{
    return round_even(static_cast<float>(value));
}

// Moves `end`, which lies outside the view, onto the first edge (right, left,
// top, bottom) through which the line towards `other` enters the view.
std::optional<PixelPoint> move_onto_view(const GraphicsState& view, PixelPoint end, PixelPoint other)
{
    // Widened before subtracting, because saturated coordinates can lie so far apart that an int32
    // difference would overflow.
    const double dx = static_cast<double>(other.x) - end.x;
    const double dy = static_cast<double>(other.y) - end.y;
    // A zero divisor gives an infinite slope, which the sign tests below expect.
    const double x_per_row = dx / std::fabs(dy);
    // Each slope is divided by a magnitude, so its sign still tells which way the line runs from
    // `end` towards `other`. An upright line has an infinite y_per_column and an x_per_row of 0,
    // which keeps its column in the top and bottom cases.
    const double y_per_column = dy / std::fabs(dx);
    const auto within_rows = [&](double y) { return view.view_y1 <= y && y <= view.view_y2; };
    const auto within_columns = [&](double x) { return view.view_x1 <= x && x <= view.view_x2; };

    // In a view of 0..639 by 0..349, the end (700, 100) with the other end (600, 200) has
    // y_per_column 1; 61 columns back to the edge give row 161, so the end becomes (639, 161). If
    // the crossing misses the edge's extent, the later edges are tried.
    if (end.x > view.view_x2 && x_per_row < 0) {
        const double y = y_per_column * (static_cast<double>(end.x) - view.view_x2) + end.y;
        if (within_rows(y)) {
            return PixelPoint { view.view_x2, edge_coordinate(y) };
        }
    }
    if (end.x < view.view_x1 && x_per_row > 0) {
        const double y = y_per_column * (static_cast<double>(view.view_x1) - end.x) + end.y;
        if (within_rows(y)) {
            return PixelPoint { view.view_x1, edge_coordinate(y) };
        }
    }
    if (end.y < view.view_y1 && y_per_column > 0) {
        const double x = x_per_row * (static_cast<double>(view.view_y1) - end.y) + end.x;
        if (within_columns(x)) {
            return PixelPoint { edge_coordinate(x), view.view_y1 };
        }
    }
    if (end.y > view.view_y2 && y_per_column < 0) {
        const double x = x_per_row * (static_cast<double>(end.y) - view.view_y2) + end.x;
        if (within_columns(x)) {
            return PixelPoint { edge_coordinate(x), view.view_y2 };
        }
    }
    // The line passes the view by, for example diagonally outside a corner, which beyond_same_edge
    // does not catch.
    return std::nullopt;
}

// A quick refusal: when both ends lie past one edge, no point between them can be in the view.
bool beyond_same_edge(const GraphicsState& view, PixelPoint p1, PixelPoint p2)
{
    return (p1.x < view.view_x1 && p2.x < view.view_x1) || (p1.x > view.view_x2 && p2.x > view.view_x2)
        || (p1.y < view.view_y1 && p2.y < view.view_y1) || (p1.y > view.view_y2 && p2.y > view.view_y2);
}

// The index counts pixels from the start of the line and wraps every 16. Style 0xF0F0 draws pixels
// 0 to 3, skips 4 to 7 and draws 8 to 11.
bool style_draws(std::uint16_t style, std::int32_t index)
{
    return ((style >> (15 - index % 16)) & 1U) != 0;
}

} // namespace

// 2.5 gives 2 and 3.5 gives 4. nearbyint follows the current rounding mode, so this relies on the
// default, to nearest even.
std::int32_t round_even(double value)
{
    return saturated_int32(std::nearbyint(value));
}

// 2.5 gives 3 and −2.5 gives −3, where round_even gives 2 and −2.
std::int32_t round_away(double value)
{
    return saturated_int32(value >= 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5));
}

ScreenImage* graphics_page(ScreenRuntime& runtime)
{
    // An error already pending gives null without raising another, which is how each primitive
    // comes to do nothing.
    if (runtime.errors.pending_error != 0) {
        return nullptr;
    }
    ScreenImage* image = destination_image(runtime.screen);
    if (image == nullptr || image->is_text != 0) {
        raise_error(runtime, illegal_function_call_error);
        return nullptr;
    }
    return image;
}

// Pixels lie row by row, one byte each. A negative coordinate would become a huge unsigned index,
// so the point must already be inside the image.
void put_pixel(ScreenImage& image, std::int32_t x, std::int32_t y, std::uint32_t color)
{
    const auto index
        = static_cast<std::size_t>(x) + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(y);
    image.pixels[index] = static_cast<std::uint8_t>(color & image.color_mask);
}

// All four edges belong to the view.
bool inside_view(const GraphicsState& graphics, PixelPoint point)
{
    return graphics.view_x1 <= point.x && point.x <= graphics.view_x2 && graphics.view_y1 <= point.y
        && point.y <= graphics.view_y2;
}

void plot_clipped(ScreenImage& image, std::int32_t x, std::int32_t y, std::uint32_t color)
{
    if (inside_view(image.graphics, { x, y })) {
        put_pixel(image, x, y, color);
    }
}

// Returns the part of the line inside the view, or nothing. Direction is kept: the first result
// always comes from p1.
std::optional<PixelSegment> clip_line(const GraphicsState& graphics, PixelPoint p1, PixelPoint p2)
{
    if (!inside_view(graphics, p1)) {
        // Equal points must not reach move_onto_view, whose slopes would be 0/0.
        if (p1 == p2 || beyond_same_edge(graphics, p1, p2)) {
            return std::nullopt;
        }
        const auto moved = move_onto_view(graphics, p1, p2);
        if (!moved) {
            return std::nullopt;
        }
        p1 = *moved;
    } else if (p1 == p2) {
        return PixelSegment { p1, p1 };
    }
    if (!inside_view(graphics, p2)) {
        // Aims at p1 as already moved and rounded, so the second crossing can differ slightly from
        // that of the original line.
        const auto moved = move_onto_view(graphics, p2, p1);
        if (!moved) {
            return std::nullopt;
        }
        p2 = *moved;
    }
    return PixelSegment { p1, p2 };
}

void draw_pixel_line(ScreenImage& image, PixelPoint from, PixelPoint to, std::uint32_t color, std::uint16_t style)
{
    const auto clipped = clip_line(image.graphics, from, to);
    if (!clipped) {
        return;
    }
    // Stepping, and with it the style pattern, starts at the clipped end; pixels cut off before it
    // use up no style bits.
    const PixelPoint a = clipped->first;
    const PixelPoint b = clipped->second;
    const std::int32_t dx = std::abs(a.x - b.x);
    const std::int32_t dy = std::abs(a.y - b.y);
    if (a.x == b.x || a.y == b.y) {
        // Upright and level lines step by nothing across: every pixel keeps
        // the first one's column or row, which the rounding below would give.
        const std::ptrdiff_t stride = a.x == b.x ? (b.y >= a.y ? image.width : -image.width) : (b.x >= a.x ? 1 : -1);
        const auto value = static_cast<std::uint8_t>(color & image.color_mask);
        auto index = static_cast<std::ptrdiff_t>(a.x) + static_cast<std::ptrdiff_t>(image.width) * a.y;
        // Runs once when both ends are the same pixel. The index moves by a whole row for upright
        // lines and by one byte for level ones.
        for (std::int32_t i = 0; i <= std::max(dx, dy); ++i, index += stride) {
            if (style_draws(style, i)) {
                image.pixels[static_cast<std::size_t>(index)] = value;
            }
        }
        return;
    }
    // Steps along the longer axis, so that no column or row is skipped. Exact diagonals go to the
    // row loop below.
    if (dx > dy) {
        // From (0, 0) to (4, 2) the step is 0.5, and y runs 0, 0.5, 1, 1.5, 2, which rounds to
        // rows 0, 1, 1, 2, 2.
        const float step = static_cast<float>(b.y - a.y) / static_cast<float>(dx);
        const std::int32_t direction = b.x >= a.x ? 1 : -1;
        std::int32_t x = a.x;
        auto y = static_cast<float>(a.y);
        for (std::int32_t i = 0; i <= dx; ++i) {
            if (style_draws(style, i)) {
                put_pixel(image, x, round_away(y), color);
            }
            x += direction;
            y += step;
        }
        return;
    }
    const float step = dy > 0 ? static_cast<float>(b.x - a.x) / static_cast<float>(dy) : 0.0F;
    const std::int32_t direction = b.y >= a.y ? 1 : -1;
    std::int32_t y = a.y;
    auto x = static_cast<float>(a.x);
    for (std::int32_t i = 0; i <= dy; ++i) {
        if (style_draws(style, i)) {
            put_pixel(image, round_away(x), y, color);
        }
        y += direction;
        x += step;
    }
}

PixelPoint map_point(const GraphicsState& graphics, float x, float y)
{
    // Added in double and saturated, as a pixel near the int32 limits plus the offset could
    // overflow.
    const auto offset = [](std::int32_t pixel, std::int32_t view_offset) {
        return saturated_int32(static_cast<double>(pixel) + view_offset);
    };
    switch (graphics.mapping) {
    case 0:
        return { round_even(x), round_even(y) };
    case 1:
        // Rounded before the offset is added, which matters for halves: 0.5 with offset 1 gives 0
        // + 1 = 1, while rounding 1.5 would give 2.
        return { offset(round_even(x), graphics.view_offset_x), offset(round_even(y), graphics.view_offset_y) };
    default: {
        const float pixel_x = x * graphics.scale_x + graphics.offset_x;
        const float pixel_y = y * graphics.scale_y + graphics.offset_y;
        return { offset(round_even(pixel_x), graphics.view_offset_x),
            offset(round_even(pixel_y), graphics.view_offset_y) };
    }
    }
}

// Undoes the scale and offset of mapping 2. The view offset plays no part, so the pixel must be
// relative to it, as cursor_in_pixels returns it.
WindowPoint pixel_to_window(const GraphicsState& graphics, WindowPoint pixel)
{
    return { (pixel.x - graphics.offset_x) / graphics.scale_x, (pixel.y - graphics.offset_y) / graphics.scale_y };
}
