// Circles, ellipses and arcs. The centre and radius are mapped in double
// precision; one quarter is walked by turning a unit vector through small
// equal angles and mirrored into the other three, and a walked point is
// plotted only once the next one has moved more than a pixel away from the
// last plotted point, which keeps the outline one pixel thin.

#include "screen/graphics.h"
#include "screen/graphics_steps.h"
#include "screen/screen_runtime.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

namespace {

constexpr double full_turn = 2.0 * std::numbers::pi; // 6.283185307179586

// An angle in radians, held as its magnitude; the sign survives only as the flag.
struct Angle {
    double value = 0.0;
    bool radius_line = false; // given as a negative angle
};

// Centre and radii in pixels, after the window mapping and the aspect have been applied.
struct Ellipse {
    PixelPoint centre;
    double radius_x = 0.0;
    double radius_y = 0.0;
    std::uint32_t color = 0;
};

// The part of the outline to draw, by default the full turn. The start never exceeds the end:
// draw_circle swaps a reversed pair and sets complement, so that the arc runs through angle 0.
// Start 5 and end 1 become 1 and 5 with complement, which includes 0.5 and 5.5 but not 3.
struct Arc {
    Angle start;
    Angle end { full_turn, false };
    bool complement = false;

    [[nodiscard]] bool includes(double angle) const
    {
        return complement ? angle <= start.value || angle >= end.value : start.value <= angle && angle <= end.value;
    }
};

// −1.5 gives the angle 1.5 with a line to the centre. Zero has no negative form here, since −0.0 <
// 0 is false, so it never asks for a line.
Angle angle_argument(double value)
{
    return value < 0 ? Angle { -value, true } : Angle { value, false };
}

// A round circle on a 4:3 screen: 35/48 for 640 × 350.
double mode_aspect(const ScreenImage& image)
{
    return 4.0 * image.height / (3.0 * image.width);
}

// Stays in double precision and does not round, unlike map_point, so that draw_circle can take the
// radius as a difference of two mapped positions.
double map_x(const GraphicsState& graphics, double x)
{
    switch (graphics.mapping) {
    case 0:
        return x;
    case 1:
        return graphics.view_offset_x + x;
    default:
        return graphics.view_offset_x + x * graphics.scale_x + graphics.offset_x;
    }
}

double map_y(const GraphicsState& graphics, double y)
{
    switch (graphics.mapping) {
    case 0:
        return y;
    case 1:
        return graphics.view_offset_y + y;
    default:
        return graphics.view_offset_y + y * graphics.scale_y + graphics.offset_y;
    }
}

// Draws from the centre to the outline at this angle. Rows grow downward while angles grow upward,
// hence the subtraction of b. At angle 0 with radius 10, a is trunc(10.5) = 10 and b is
// trunc(−0.5) = 0.
void draw_radius_line(ScreenImage& image, const Ellipse& ellipse, double angle)
{
    const auto a = static_cast<std::int32_t>(std::trunc(std::cos(angle) * ellipse.radius_x + 0.5));
    const auto b = static_cast<std::int32_t>(std::trunc(ellipse.radius_y * std::sin(angle) - 0.5));
    draw_pixel_line(image, ellipse.centre, { ellipse.centre.x + a, ellipse.centre.y - b }, ellipse.color);
}

// Walks from angle 0 to a quarter turn. The radius is the mapped one before the aspect shrinks an
// axis, so the number of steps suits the longer axis. The caller holds the pixel lock.
void walk_quarters(ScreenImage& image, const Ellipse& ellipse, const Arc& arc, double radius)
{
    // About one step per pixel of arc: radius 10 gives trunc(15.71 + 0.5) = 16 steps. A radius
    // below about 0.32 gives none, and the guards below then avoid the sine and cosine of an
    // infinite turn; only the centre pixel is plotted.
    const auto points_per_quarter = static_cast<std::int64_t>(std::trunc(full_turn * radius / 4.0 + 0.5));
    const double turn = (std::numbers::pi / 2.0) / static_cast<double>(points_per_quarter);
    const double sin_turn = points_per_quarter > 0 ? std::sin(turn) : 0.0;
    const double cos_turn = points_per_quarter > 0 ? std::cos(turn) : 1.0;

    double cosine = 1.0;
    double minus_sine = 0.0;
    // The angles of the walked point and its mirrors, in the order of quadrant_point: upper right,
    // upper left, lower left, lower right. The first and third grow with the walk while the others
    // shrink, so each mirror is tested against the arc by its own angle.
    double quadrant_angle[4] = { 0.0, std::numbers::pi, std::numbers::pi, full_turn };
    std::int64_t i = 0;
    PixelPoint kept;
    PixelPoint plotted;

    const auto plot_kept = [&] {
        const std::int32_t cx = ellipse.centre.x;
        const std::int32_t cy = ellipse.centre.y;
        const PixelPoint quadrant_point[4] = { { cx + kept.x, cy + kept.y }, { cx - kept.x, cy + kept.y },
            { cx - kept.x, cy - kept.y }, { cx + kept.x, cy - kept.y } };
        for (int q = 0; q < 4; ++q) {
            if (arc.includes(quadrant_angle[q])) {
                plot_clipped(image, quadrant_point[q].x, quadrant_point[q].y, ellipse.color);
            }
        }
    };

    for (;;) {
        const PixelPoint point { static_cast<std::int32_t>(std::trunc(cosine * ellipse.radius_x + 0.5)),
            static_cast<std::int32_t>(std::trunc(ellipse.radius_y * minus_sine - 0.5)) };
        bool plot = true;
        if (i == 0) {
            kept = point;
        } else if (std::abs(point.x - plotted.x) <= 1 && std::abs(point.y - plotted.y) <= 1) {
            plot = false;
        }
        if (plot) {
            plot_kept();
            plotted = kept;
        }
        kept = point;
        ++i;
        if (i > points_per_quarter) {
            plot_kept(); // the last point, at a quarter turn
            return;
        }
        // Turns the vector by the angle sum formulas without a new sine or cosine call. Both
        // results need the old cosine, hence the temporary.
        const double next_cosine = cosine * cos_turn + minus_sine * sin_turn;
        minus_sine = minus_sine * cos_turn - cosine * sin_turn;
        cosine = next_cosine;
        quadrant_angle[0] += turn;
        quadrant_angle[1] -= turn;
        quadrant_angle[2] += turn;
        quadrant_angle[3] -= turn;
    }
}

} // namespace

void draw_circle(ScreenRuntime& runtime, double x, double y, double radius, std::int32_t color, double start_angle,
    double end_angle, double aspect, std::uint32_t given)
{
    ScreenImage* image = graphics_page(runtime);
    if (image == nullptr) {
        return;
    }
    Arc arc;
    if ((given & start_angle_given) != 0) {
        arc.start = angle_argument(start_angle);
    }
    if ((given & end_angle_given) != 0) {
        arc.end = angle_argument(end_angle);
    }
    // Checked before the cursor moves, so a refused circle leaves the image's state as it was.
    if (arc.start.value > full_turn || arc.end.value > full_turn) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    if (arc.start.value > arc.end.value) {
        // The whole Angle is swapped, so each radius line flag stays with its own angle.
        std::swap(arc.start, arc.end);
        arc.complement = true;
    }

    GraphicsState& graphics = image->graphics;
    if ((given & centre_relative) != 0) {
        x += graphics.gcursor_x;
        y += graphics.gcursor_y;
    }
    // Moved before the early returns below, so a circle outside the view still moves the cursor.
    graphics.gcursor_x = static_cast<float>(x);
    graphics.gcursor_y = static_cast<float>(y);

    const double centre_x = map_x(graphics, x);
    const double centre_y = map_y(graphics, y);
    // The radius is measured along x only, so the horizontal scale decides it; a negative radius
    // acts like a positive one.
    const double radius_pixels = std::fabs(map_x(graphics, x + radius) - centre_x);
    // Infinities and NaN must stop here, since walk_quarters converts values derived from them to
    // integers.
    if (!std::isfinite(radius_pixels) || !std::isfinite(centre_x) || !std::isfinite(centre_y)) {
        return;
    }
    Ellipse ellipse { { round_away(centre_x), round_away(centre_y) }, radius_pixels, radius_pixels, 0 };

    const double shape = (given & aspect_given) != 0 ? aspect : mode_aspect(*image);
    // The longer axis keeps the full radius and the other shrinks. Radius 100 at 35/48 gives a
    // height radius of about 72.9; aspect 2 gives a width radius of 50. An aspect of −0.25 acts as
    // 0.75, and −1 or less leaves both radii equal.
    if (shape >= 0) {
        if (shape < 1) {
            ellipse.radius_y = radius_pixels * shape;
        } else if (shape > 1) {
            ellipse.radius_x = radius_pixels / shape;
        }
    } else if (shape > -1) {
        ellipse.radius_y = radius_pixels * (shape + 1);
    }

    // Skips a figure whose bounding box, widened by half a pixel for rounding, misses the view.
    // The draw colour then stays unchanged.
    if (centre_x + ellipse.radius_x + 0.5 < graphics.view_x1 || centre_y + ellipse.radius_y + 0.5 < graphics.view_y1
        || centre_x - ellipse.radius_x - 0.5 > graphics.view_x2
        || centre_y - ellipse.radius_y - 0.5 > graphics.view_y2) {
        return;
    }

    ellipse.color = (given & circle_color_given) != 0 ? static_cast<std::uint32_t>(color) : image->foreground;
    image->draw_color = ellipse.color;

    const std::lock_guard lock(runtime.screen.pixel_lock);
    // Declared after the lock, so it is destroyed while the lock is still held.
    const PageWriteNote written(runtime, *image);
    if (arc.start.radius_line) {
        draw_radius_line(*image, ellipse, arc.start.value);
    }
    walk_quarters(*image, ellipse, arc, radius_pixels);
    if (arc.end.radius_line) {
        draw_radius_line(*image, ellipse, arc.end.value);
    }
}
