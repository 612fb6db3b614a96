/*
 * Checks the conversion between window and pixel coordinates, and that the cursor keeps its place
 * on the page when a window is set or removed. Results are read from page.graphics and from the
 * pixels where dot() lands. In these tests mapping is 2 under a window, 1 when only a reduced view
 * is in force, and 0 for plain page pixels.
 */
#include "graphics_fixture.h"

namespace {

constexpr std::uint32_t screen_window = window_coords_given | screen_orientation_given;

using Window = GraphicsTest;

// Draws a one-pixel line at a window point.
void dot(Runtime& runtime, float x, float y)
{
    draw_line(runtime, x, y, x, y, 0, line_only, 0, first_point_given);
}

TEST_F(Window, ScreenOrientedCornersLandOnTheCornerPixels)
{
    set_window_coords(*runtime, -120, -60, 600, 300, screen_window);
    EXPECT_EQ(page.graphics.mapping, 2);
    // The cursor stays on pixel (320, 175), now in window coordinates:
    // (320 − 106.5) / (639 / 720) and (175 − 349 / 6) / (349 / 360).
    EXPECT_NEAR(graphics_cursor_coord(*runtime, 2), 240.5634, 1e-3);
    EXPECT_NEAR(graphics_cursor_coord(*runtime, 3), 120.5158, 1e-3);
    // Selectors 0 and 1 report the cursor in pixels, 2 and 3 in window coordinates.
    EXPECT_EQ(graphics_cursor_coord(*runtime, 0), 320.0);
    EXPECT_EQ(graphics_cursor_coord(*runtime, 1), 175.0);

    dot(*runtime, -120, -60);
    dot(*runtime, 600, 300);
    EXPECT_EQ(lit(), (PixelSet { { 0, 0 }, { 639, 349 } }));

    // With no flags set the call removes the window, and the equal corners are not rejected as
    // they would be when given as coordinates.
    set_window_coords(*runtime, 0, 0, 0, 0, 0);
    EXPECT_EQ(page.graphics.mapping, 0);
    EXPECT_EQ(page.graphics.scale_x, 1.0F);
    EXPECT_EQ(page.graphics.offset_y, 0.0F);
    EXPECT_EQ(page.graphics.window_x2, 639.0F);
    EXPECT_EQ(page.graphics.window_y2, 349.0F);
    // The cursor, last at window point (600, 300), is reported in pixels.
    EXPECT_NEAR(graphics_cursor_coord(*runtime, 2), 639.0, 1e-3);
    EXPECT_NEAR(graphics_cursor_coord(*runtime, 3), 349.0, 1e-3);
    EXPECT_EQ(graphics_cursor_coord(*runtime, 0), 639.0);
}

TEST_F(Window, ZoomWindowScalesAndOffsetsAsWorkedOut)
{
    // The width cancels out of the offset: w / 5 × 639 / (1.2 × w) = 639 / 6 = 106.5, whatever w
    // is.
    for (const float w : { 65.87F, 123.4F, 600.0F }) {
        const float h = w / 2;
        set_window_coords(*runtime, -w / 5, -h / 5, w, h, screen_window);
        EXPECT_NEAR(page.graphics.scale_x, 639 / (1.2 * w), 1e-6 * page.graphics.scale_x) << w;
        EXPECT_NEAR(page.graphics.scale_y, 349 / (0.6 * w), 1e-6 * page.graphics.scale_y) << w;
        EXPECT_FLOAT_EQ(page.graphics.offset_x, 106.5F) << w;
        EXPECT_FLOAT_EQ(page.graphics.offset_y, 349.0F / 6) << w;
    }
    const float w = 65.87F;
    set_window_coords(*runtime, -w / 5, -w / 10, w, w / 2, screen_window);
    EXPECT_EQ(page.graphics.offset_x, 106.5F);
    EXPECT_EQ(page.graphics.offset_y, 349.0F / 6);
    dot(*runtime, 0, 0); // 106.5 goes to the even column
    dot(*runtime, -w / 5, -w / 10);
    dot(*runtime, w, w / 2);
    EXPECT_EQ(lit(), (PixelSet { { 0, 0 }, { 106, 58 }, { 639, 349 } }));
}

TEST_F(Window, WithoutScreenOrientationYGrowsUpward)
{
    set_window_coords(*runtime, 0, 0, 639, 349, window_coords_given);
    EXPECT_EQ(page.graphics.mapping, 2);
    // y is mirrored, so row = 349 − y, and the point (10, 20) lands on row 329.
    EXPECT_EQ(page.graphics.scale_y, -1.0F);
    dot(*runtime, 0, 0);
    dot(*runtime, 639, 349);
    dot(*runtime, 10, 20);
    EXPECT_EQ(lit(), (PixelSet { { 0, 349 }, { 639, 0 }, { 10, 329 } }));
}

TEST_F(Window, IdentityWindowRemovesTheWindow)
{
    set_window_coords(*runtime, -120, -60, 600, 300, screen_window);
    // Reversed corners are accepted. They describe the page's own pixel grid, so no mapping is
    // needed and the cursor returns to pixel coordinates.
    set_window_coords(*runtime, 639, 349, 0, 0, screen_window);
    EXPECT_EQ(page.graphics.mapping, 0);
    EXPECT_NEAR(page.graphics.gcursor_x, 320.0F, 1e-3);
    EXPECT_NEAR(page.graphics.gcursor_y, 175.0F, 1e-3);

    page.graphics.view_x2 = 319;
    set_window_coords(*runtime, 0, 0, 0, 0, 0);
    EXPECT_EQ(page.graphics.mapping, 1) << "a view smaller than the page stays in force";
}

TEST_F(Window, CursorSelectorIsRoundedToEven)
{
    draw_line(*runtime, 0, 0, 12.75F, 30.25F, 0, line_only, 0, first_point_given);
    // 2.5 and 1.5 both round to selector 2, and 3.4 rounds to 3.
    EXPECT_EQ(graphics_cursor_coord(*runtime, 2.5F), 12.75);
    EXPECT_EQ(graphics_cursor_coord(*runtime, 0), 13.0);
    EXPECT_EQ(graphics_cursor_coord(*runtime, 1), 30.0);
    EXPECT_EQ(graphics_cursor_coord(*runtime, 1.5F), 12.75);
    EXPECT_EQ(graphics_cursor_coord(*runtime, 3.4F), 30.25);
    EXPECT_EQ(runtime->errors.pending_error, 0);
}

} // namespace
