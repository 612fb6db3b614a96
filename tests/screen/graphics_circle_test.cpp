/*
 * Draws circles, ellipses and arcs with draw_circle and judges them by the pixels they light on
 * the fixture's page. A test draws, collects the lit pixels as a set, and compares their bounds
 * and single points with worked values; the helpers below check a set's shape by its distance from
 * the ideal ellipse, its closure and its symmetry. Drawings add up on the page, so a test that
 * draws again calls clear_page first, unless it wants both.
 */
#include "graphics_fixture.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
// The flags decide which arguments count. Angles passed as 0 without their flags still give a full
// circle, and an aspect of 0 without its flag means the mode's own ratio.
constexpr std::uint32_t colored_with_aspect = circle_color_given | aspect_given;
constexpr std::uint32_t arc_with_aspect = circle_color_given | aspect_given | start_angle_given | end_angle_given;

using Circle = GraphicsTest;

// Every lit pixel lies within `slack` pixels of the ellipse with radii rx, ry about (cx, cy).
::testing::AssertionResult on_ellipse(const PixelSet& pixels, int cx, int cy, double rx, double ry, double slack)
{
    // An empty set passes, so callers also check the bounds or the number of pixels.
    for (const auto& [x, y] : pixels) {
        const double dx = x - cx;
        const double dy = y - cy;
        // This is 1 on the outline, and the next line turns it into pixels along the ray from the
        // centre. With radii 100 and 80, a pixel 81 straight above the centre has scale 1.0125 and
        // distance 0.0125 × 81 / 1.0125 = 1.
        const double scale = std::hypot(dx / rx, dy / ry);
        const double distance = std::abs(1 - scale) * std::hypot(dx, dy) / scale;
        if (distance > slack) {
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << distance << " off the outline";
        }
    }
    return ::testing::AssertionSuccess();
}

// A closed one-pixel outline: every pixel touches at least two others.
::testing::AssertionResult closed_outline(const PixelSet& pixels)
{
    for (const auto& [x, y] : pixels) {
        int neighbours = 0;
        for (int ny = y - 1; ny <= y + 1; ++ny) {
            for (int nx = x - 1; nx <= x + 1; ++nx) {
                // Diagonal neighbours count and the pixel itself does not. The loose end of a
                // broken one-pixel line has a single neighbour and so fails.
                neighbours += (nx != x || ny != y) && pixels.count({ nx, ny }) != 0 ? 1 : 0;
            }
        }
        if (neighbours < 2) {
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") has " << neighbours << " neighbours";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult mirrored_about(const PixelSet& pixels, int cx, int cy)
{
    for (const auto& [x, y] : pixels) {
        // The mirror of x about cx is 2 × cx - x: with cx 320, column 220 needs its partner at
        // 420.
        if (pixels.count({ 2 * cx - x, y }) == 0 || pixels.count({ x, 2 * cy - y }) == 0) {
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") has no mirror image";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Circle, RadiusZeroPlotsTheCentre)
{
    draw_circle(*runtime, 100, 50, 0, 2, 0, 0, 0, circle_color_given);
    EXPECT_EQ(lit(), (PixelSet { { 100, 50 } }));
    EXPECT_EQ(pixel(100, 50), 2);
    // Drawing also makes the circle's colour the page's drawing colour.
    EXPECT_EQ(page.draw_color, 2U);
}

TEST_F(Circle, AspectSetsTheHeightOfTheEllipse)
{
    struct Case {
        double aspect;
        std::uint32_t given;
        double radius_y;
        PixelBounds bounds;
    };
    const Case cases[] = {
        // 80 high: the top point rounds from −80.5 to −80
        { 0.8, colored_with_aspect, 80, { 220, 95, 420, 255 } },
        // the mode's 35/48: 72.92 high, the top point rounds from −73.42 to −73
        { 0, circle_color_given, 100.0 * 35 / 48, { 220, 102, 420, 248 } },
        { 1, colored_with_aspect, 100, { 220, 75, 420, 275 } },
    };
    for (const Case& c : cases) {
        clear_page();
        draw_circle(*runtime, 320, 175, 100, 14, 0, 0, c.aspect, c.given);
        const PixelSet outline = lit();
        SCOPED_TRACE(testing::Message() << "aspect " << c.aspect);
        EXPECT_EQ(bounds_of(outline), c.bounds);
        // The four points where the outline crosses its axes; the bounds alone would not show that
        // the extremes sit there or have the right colour.
        for (const Pixel& extreme :
            { Pixel { 220, 175 }, Pixel { 420, 175 }, Pixel { 320, c.bounds.top }, Pixel { 320, c.bounds.bottom } }) {
            EXPECT_EQ(pixel(extreme.first, extreme.second), 14) << extreme.first << ", " << extreme.second;
        }
        EXPECT_TRUE(on_ellipse(outline, 320, 175, 100, c.radius_y, 1.0));
        EXPECT_TRUE(closed_outline(outline));
        EXPECT_TRUE(mirrored_about(outline, 320, 175));
    }
}

TEST_F(Circle, AspectAboveOneNarrowsTheWidth)
{
    draw_circle(*runtime, 320, 175, 50, 14, 0, 0, 2, colored_with_aspect);
    // Above 1 the radius is the height and the width shrinks: 50 / 2 = 25, so the columns run from
    // 320 - 25 to 320 + 25.
    EXPECT_EQ(bounds_of(lit()), (PixelBounds { 295, 125, 345, 225 }));
    EXPECT_TRUE(on_ellipse(lit(), 320, 175, 25, 50, 1.0));
}

TEST_F(Circle, RelativeCentreMovesTheCursor)
{
    draw_circle(*runtime, 10, -5, 20, 6, 0, 0, 0, centre_relative | circle_color_given);
    // The offset (10, -5) is added to a cursor at (320, 175), and the new centre stays behind as
    // the cursor.
    EXPECT_FLOAT_EQ(page.graphics.gcursor_x, 330.0F);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_y, 170.0F);
    EXPECT_EQ(pixel(350, 170), 6);
    EXPECT_EQ(pixel(310, 170), 6);
    EXPECT_EQ(bounds_of(lit()).left, 310);
}

TEST_F(Circle, WindowScalesTheRadiusAlongX)
{
    // Scale 2 on both axes: 639 / 319.5 and 349 / 174.5.
    set_window_coords(*runtime, 0, 0, 319.5F, 174.5F, window_coords_given | screen_orientation_given);
    // The centre (160, 87.5) doubles to pixel (320, 175) and the radius 25 to 50, hence columns
    // 270 to 370.
    draw_circle(*runtime, 160, 87.5, 25, 14, 0, 0, 1, colored_with_aspect);
    EXPECT_EQ(bounds_of(lit()), (PixelBounds { 270, 125, 370, 225 }));
    EXPECT_TRUE(on_ellipse(lit(), 320, 175, 50, 50, 1.0));
    // The cursor is read back in window coordinates, so it is 87.5 and not pixel row 175.
    EXPECT_DOUBLE_EQ(graphics_cursor_coord(*runtime, 3), 87.5);
}

// The walk plots a kept point with the angles of the step that found the next
// one, and the accumulated angles reach the quarter a rounding early or late:
// so an arc that ends on an axis shows one pixel beside the axis at its end.
TEST_F(Circle, ArcKeepsItsAnglesAndTheSwappedOrderDrawsTheComplement)
{
    // Angle 0 points right and angles grow anticlockwise, so 0 to π/2 runs from (370, 175) up to
    // (320, 125), the upper right quarter.
    draw_circle(*runtime, 320, 175, 50, 14, 0, pi / 2, 1, arc_with_aspect);
    const PixelSet quarter = lit();
    EXPECT_EQ(bounds_of(quarter), (PixelBounds { 319, 125, 370, 175 }));
    EXPECT_EQ(pixel(370, 175), 14);
    for (const auto& [x, y] : quarter) {
        EXPECT_TRUE(x >= 320 || (x == 319 && y == 125)) << x << ", " << y << " lies outside the quarter";
    }
    EXPECT_TRUE(on_ellipse(quarter, 320, 175, 50, 50, 1.0));

    clear_page();
    // With the start past the end, the arc goes on through the full turn and draws the other three
    // quarters.
    draw_circle(*runtime, 320, 175, 50, 14, pi / 2, 0, 1, arc_with_aspect);
    const PixelSet complement = lit();
    EXPECT_EQ(bounds_of(complement), (PixelBounds { 270, 125, 370, 225 }));
    for (const auto& [x, y] : complement) {
        EXPECT_TRUE(x <= 320 || y >= 175 || (x == 321 && y == 125))
            << x << ", " << y << " lies in the left-out quarter";
    }
    PixelSet whole = quarter;
    // Pixels near the joints can belong to both arcs; the set keeps them once, so the union can be
    // compared directly with the full circle.
    whole.insert(complement.begin(), complement.end());
    clear_page();
    draw_circle(*runtime, 320, 175, 50, 14, 0, 0, 1, colored_with_aspect);
    EXPECT_EQ(whole, lit()) << "the arc and its complement make up the circle";
}

TEST_F(Circle, NegativeAnglesAddRadiusLines)
{
    // The minus sign only asks for a line to the centre, and the angle is its absolute value: this
    // is the arc from π/2 to π, the upper left quarter. The second drawing, with positive angles,
    // gives the same arc without lines.
    draw_circle(*runtime, 320, 175, 50, 14, -pi / 2, -pi, 1, arc_with_aspect);
    // Up to trunc(50 × sin(π/2) − 0.5) = 49 rows above the centre, and
    // trunc(50 × cos(π) + 0.5) = −49 columns to its left.
    for (int y = 126; y <= 175; ++y) {
        EXPECT_EQ(pixel(320, y), 14) << "row " << y;
    }
    for (int x = 271; x <= 320; ++x) {
        EXPECT_EQ(pixel(x, 175), 14) << "column " << x;
    }
    const PixelSet pie = lit();
    // The right bound is 321 and not 320 because of the extra pixel beside the axis where the arc
    // starts.
    EXPECT_EQ(bounds_of(pie), (PixelBounds { 270, 125, 321, 175 }));
    EXPECT_EQ(pixel(270, 175), 14);

    clear_page();
    draw_circle(*runtime, 320, 175, 50, 14, pi / 2, pi, 1, arc_with_aspect);
    // The upright line has 50 pixels, rows 126 to 175 with the centre; the level one adds columns
    // 271 to 319, which is 49. Both stop one short of the outline, so no arc pixel is counted with
    // them.
    EXPECT_EQ(pie.size() - lit().size(), 50U + 49U) << "the two radius lines share the centre";
    EXPECT_EQ(pixel(320, 150), 0);
    EXPECT_EQ(pixel(300, 175), 0);
    EXPECT_EQ(pixel(270, 175), 14);
}

TEST_F(Circle, OutsideTheViewNothingIsDrawnButTheCursorMoves)
{
    // The circle covers columns -250 to -150, wholly left of the page, so even the drawing colour
    // stays at 15.
    draw_circle(*runtime, -200, 100, 50, 3, 0, 0, 0, circle_color_given);
    EXPECT_TRUE(lit().empty());
    EXPECT_EQ(page.draw_color, 15U);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_x, -200.0F);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_y, 100.0F);
}

TEST_F(Circle, PartlyOffTheViewIsClipped)
{
    draw_circle(*runtime, 600, 175, 100, 14, 0, 0, 1, colored_with_aspect);
    const PixelSet right_edge = lit();
    // The circle would reach column 700; the right bound stops at 639, while the other three sides
    // keep their full extent.
    EXPECT_EQ(bounds_of(right_edge), (PixelBounds { 500, 75, 639, 275 }));
    EXPECT_TRUE(on_ellipse(right_edge, 600, 175, 100, 100, 1.0)) << "a wrapped pixel would lie far off";

    clear_page();
    // The view's corners are inclusive, so this one is 100 by 100 pixels.
    page.graphics.view_x1 = 100;
    page.graphics.view_y1 = 50;
    page.graphics.view_x2 = 199;
    page.graphics.view_y2 = 149;
    draw_circle(*runtime, 150, 100, 60, 14, 0, 0, 1, colored_with_aspect);
    const PixelSet in_view = lit();
    // The circle passes the view by about 10 pixels on each side, so only four arcs near the
    // corners remain. The count makes sure they were drawn, since the shape check accepts an empty
    // set.
    EXPECT_GT(in_view.size(), 50U);
    const PixelBounds bounds = bounds_of(in_view);
    EXPECT_GE(bounds.left, 100);
    EXPECT_GE(bounds.top, 50);
    EXPECT_LE(bounds.right, 199);
    EXPECT_LE(bounds.bottom, 149);
    EXPECT_TRUE(on_ellipse(in_view, 150, 100, 60, 60, 1.0));
    EXPECT_EQ(pixel(140, 40), 0) << "the top of the circle lies above the view";
}

} // namespace
