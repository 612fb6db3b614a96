/*
 * Checks rounding, line stepping, styles, boxes, chained lines and clipping. The rounding and
 * clipping helpers are called directly with tables of cases; the other tests draw on the fixture's
 * page and compare the set of lit pixels. Coordinates first become pixels with halves to even, and
 * the steps along a line then round halves away from zero, so the two roundings must not be
 * swapped. A colour argument of 0 without its flag draws in the foreground colour, which is why
 * lit() sees those lines.
 */
#include "graphics_fixture.h"

#include "screen/graphics_steps.h"

namespace {

constexpr std::uint32_t both_points = first_point_given;
constexpr std::uint32_t both_points_colored = first_point_given | line_color_given;
constexpr std::uint32_t continued = first_point_given | second_point_relative | first_point_relative | line_color_given;

TEST(Rounding, HalvesGoToEvenOrAwayFromZero)
{
    struct Case {
        double value;
        std::int32_t even;
        std::int32_t away;
    };
    // The two functions part only on halves next to an even number of smaller magnitude: 2.5 gives
    // 2 and 3, while 3.5 gives 4 from both. The 1e12 case shows that values too large for 32 bits
    // stop at the largest integer instead of wrapping.
    const Case cases[] = {
        { 2.5, 2, 3 },
        { 3.5, 4, 4 },
        { -2.5, -2, -3 },
        { -3.5, -4, -4 },
        { 0.5, 0, 1 },
        { -0.5, 0, -1 },
        { 2.4, 2, 2 },
        { 2.6, 3, 3 },
        { -2.6, -3, -3 },
        { 0.0, 0, 0 },
        { 1e12, 2147483647, 2147483647 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_even(c.value), c.even) << c.value;
        EXPECT_EQ(round_away(c.value), c.away) << c.value;
    }
}

using Line = GraphicsTest;

TEST_F(Line, StepsAlongTheLongerSpanRoundingHalvesAwayFromZero)
{
    struct Case {
        float x1, y1, x2, y2;
        PixelSet expected;
    };
    const Case cases[] = {
        // y = 0, 1/3, 2/3, 1
        { 0, 0, 3, 1, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 } } },
        { 3, 1, 0, 0, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 } } },
        // x = 0, 1/3, 2/3, 1 down the rows
        { 0, 0, 1, 3, { { 0, 0 }, { 0, 1 }, { 1, 2 }, { 1, 3 } } },
        // the half at the middle goes up to row 1
        { 0, 0, 2, 1, { { 0, 0 }, { 1, 1 }, { 2, 1 } } },
        // upright and level lines, either way
        { 2, 5, 2, 2, { { 2, 2 }, { 2, 3 }, { 2, 4 }, { 2, 5 } } },
        { 6, 1, 3, 1, { { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 } } },
        // equal spans step by rows
        { 4, 4, 6, 6, { { 4, 4 }, { 5, 5 }, { 6, 6 } } },
        { 5, 7, 5, 7, { { 5, 7 } } },
        // coordinates become pixels with halves to even
        { 2.5F, 3.5F, 2.5F, 3.5F, { { 2, 4 } } },
        { 3.5F, 2.5F, 3.5F, 2.5F, { { 4, 2 } } },
    };
    for (const Case& c : cases) {
        // lit() collects the whole page, so pixels of the previous case must go first. The cursor
        // needs no reset, because both points are given as absolute coordinates.
        clear_page();
        draw_line(*runtime, c.x1, c.y1, c.x2, c.y2, 0, line_only, 0, both_points);
        EXPECT_EQ(lit(), c.expected) << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
    }
    // Relies on the last case of the table, which leaves just this pixel lit.
    EXPECT_EQ(pixel(4, 2), 15) << "foreground colour";
    EXPECT_EQ(runtime->errors.pending_error, 0);
}

TEST_F(Line, AccumulatesTheStepInSinglePrecision)
{
    // 7/12 in single precision lies just below 7/12, so six additions stay short
    // of 3.5 and column 6 lands on row 3 where an exact product would give 4.
    draw_line(*runtime, 0, 0, 12, 7, 0, line_only, 0, both_points);
    EXPECT_EQ(pixel(6, 3), 15);
    EXPECT_EQ(pixel(6, 4), 0);
    // One pixel for each column from 0 to 12.
    EXPECT_EQ(lit().size(), 13U);
    clear_page();
    // The same slope with the axes swapped, so that stepping by rows is shown to accumulate in
    // single precision as well.
    draw_line(*runtime, 0, 0, 7, 12, 0, line_only, 0, both_points);
    EXPECT_EQ(pixel(3, 6), 15);
    EXPECT_EQ(pixel(4, 6), 0);
}

TEST_F(Line, ColourIsMaskedAndRemembered)
{
    draw_line(*runtime, 10, 10, 12, 10, 28, line_only, 0, both_points_colored);
    EXPECT_EQ(lit(), (PixelSet { { 10, 10 }, { 11, 10 }, { 12, 10 } }));
    EXPECT_EQ(pixel(11, 10), 28 & 15);
    // The page keeps the colour as it was passed; only the pixels get the masked value, 28 & 15 =
    // 12.
    EXPECT_EQ(page.draw_color, 28U);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_x, 12.0F);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_y, 10.0F);
}

TEST_F(Line, StylePatternGovernsEachPixelFromTheTopBit)
{
    // 0xF0F0 is four bits on, four off, twice over. After 16 pixels the pattern starts again, so
    // columns 16 to 19 are lit like 0 to 3.
    draw_line(*runtime, 0, 0, 19, 0, 0, line_only, 0xF0F0, both_points | line_style_given);
    EXPECT_EQ(lit(),
        (PixelSet { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 8, 0 }, { 9, 0 }, { 10, 0 }, { 11, 0 }, { 16, 0 },
            { 17, 0 }, { 18, 0 }, { 19, 0 } }));
    // The pattern starts at the line's first point, here its lowest.
    clear_page();
    // Row 19 takes the top bit and the pattern runs upwards: rows 19 to 16 are lit, 15 to 12 are
    // not. Had the ends been sorted first, rows 0 to 3 would be lit and 4 to 7 blank.
    draw_line(*runtime, 5, 19, 5, 0, 0, line_only, 0xF0F0, both_points | line_style_given);
    EXPECT_EQ(lit(),
        (PixelSet { { 5, 19 }, { 5, 18 }, { 5, 17 }, { 5, 16 }, { 5, 11 }, { 5, 10 }, { 5, 9 }, { 5, 8 }, { 5, 3 },
            { 5, 2 }, { 5, 1 }, { 5, 0 } }));
}

TEST_F(Line, ClipsToTheViewAndStillMovesTheCursor)
{
    // The whole line lies left of column 0, so nothing is drawn, yet the cursor still goes to the
    // end point as given and not to a clipped one.
    draw_line(*runtime, -50, 10, -5, 100, 0, line_only, 0, both_points);
    EXPECT_TRUE(lit().empty());
    EXPECT_FLOAT_EQ(page.graphics.gcursor_x, -5.0F);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_y, 100.0F);

    draw_line(*runtime, -10, 5, 10, 5, 0, line_only, 0, both_points);
    PixelSet expected;
    for (int x = 0; x <= 10; ++x) {
        expected.insert({ x, 5 });
    }
    EXPECT_EQ(lit(), expected);
}

TEST_F(Line, ContinuedLinesChainFromTheCursor)
{
    // From the starting cursor (320, 175): by (10, -5), then (-4, 20), then (0.25, 1.5).
    draw_line(*runtime, 0, 0, 10, -5, 4, line_only, 0, continued);
    draw_line(*runtime, 0, 0, -4, 20, 4, line_only, 0, continued);
    draw_line(*runtime, 0, 0, 0.25F, 1.5F, 4, line_only, 0, continued);
    // The cursor keeps its fractions: 320 + 10 − 4 + 0.25 = 326.25 across and 175 − 5 + 20 + 1.5 =
    // 191.5 down. Rounding it to a pixel after each line would make chains drift.
    EXPECT_DOUBLE_EQ(graphics_cursor_coord(*runtime, 2), 326.25);
    EXPECT_DOUBLE_EQ(graphics_cursor_coord(*runtime, 3), 191.5);
    EXPECT_EQ(pixel(320, 175), 4);
    EXPECT_EQ(pixel(330, 170), 4);
    EXPECT_EQ(pixel(326, 190), 4);
    EXPECT_EQ(pixel(326, 192), 4); // 191.5 to the even row
    // A first point relative to the cursor, the second absolute.
    draw_line(*runtime, 1, 1, 400, 200, 4, line_only, 0, first_point_given | first_point_relative | line_color_given);
    EXPECT_EQ(pixel(327, 192), 4); // 327.25, 192.5 → 327, 192
    EXPECT_DOUBLE_EQ(graphics_cursor_coord(*runtime, 2), 400.0);
    // Without a first point the line starts at the cursor.
    draw_line(*runtime, 0, 0, 410, 200, 4, line_only, 0, line_color_given);
    EXPECT_EQ(pixel(400, 200), 4);
    EXPECT_EQ(pixel(405, 200), 4);
}

TEST_F(Line, FilledBoxIsLimitedToTheView)
{
    // The corners may come in either order. Here 700 and 400 are cut back to 639 and 349, which
    // leaves a block of 10 × 10 pixels, while the cursor takes the second corner.
    draw_line(*runtime, 700, 400, 630, 340, 9, filled_box, 0, both_points_colored);
    PixelSet expected;
    for (int y = 340; y <= 349; ++y) {
        for (int x = 630; x <= 639; ++x) {
            expected.insert({ x, y });
        }
    }
    EXPECT_EQ(lit(), expected);
    EXPECT_EQ(pixel(630, 340), 9);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_x, 630.0F);
    EXPECT_FLOAT_EQ(page.graphics.gcursor_y, 340.0F);

    clear_page();
    // The box begins one column past the right edge. Clamping both sides to 639 without first
    // testing for an overlap would leave a stray column there.
    draw_line(*runtime, 640, 0, 700, 349, 9, filled_box, 0, both_points_colored);
    EXPECT_TRUE(lit().empty());
}

TEST_F(Line, OutlineBoxDrawsTheFourSides)
{
    // The corners are given from bottom right to top left. Pixels (11, 11) and (12, 11) are inside
    // the outline and stay blank.
    draw_line(*runtime, 13, 12, 10, 10, 0, outline_box, 0, both_points);
    EXPECT_EQ(lit(),
        (PixelSet { { 10, 10 }, { 11, 10 }, { 12, 10 }, { 13, 10 }, { 10, 11 }, { 13, 11 }, { 10, 12 }, { 11, 12 },
            { 12, 12 }, { 13, 12 } }));
}

TEST_F(Line, NothingOutsideASmallViewIsWritten)
{
    // The view is written straight into the state; the window mapping is left alone, so
    // coordinates are still plain pixels of the page.
    page.graphics.view_x1 = 100;
    page.graphics.view_y1 = 50;
    page.graphics.view_x2 = 199;
    page.graphics.view_y2 = 149;
    draw_line(*runtime, 50, 60, 300, 200, 0, line_only, 0, both_points);
    // Enters through the left edge at row 60 + 0.56 × 50 = 88, leaves through
    // the right edge at row 200 − 0.56 × 101 = 143.44.
    const PixelSet line = lit();
    // One pixel for each of the 100 columns. The set is ordered by x and then y, so its first and
    // last elements are the line's left and right ends.
    EXPECT_EQ(line.size(), 100U);
    EXPECT_EQ(*line.begin(), Pixel(100, 88));
    EXPECT_EQ(*line.rbegin(), Pixel(199, 143));
    // The box and the upright line both reach far beyond the view on purpose; afterwards exactly
    // its 100 × 100 pixels may be lit.
    draw_line(*runtime, 0, 0, 639, 349, 3, filled_box, 0, both_points_colored);
    draw_line(*runtime, 150, -500, 150, 900, 0, line_only, 0, both_points);
    EXPECT_EQ(bounds_of(lit()), (PixelBounds { 100, 50, 199, 149 }));
    EXPECT_EQ(lit().size(), 100U * 100U);
}

TEST(ClipLine, MovesOutsideEndsOntoTheFirstEdgeCrossed)
{
    const GraphicsState view; // the whole page, 0..639 × 0..349
    struct Case {
        PixelPoint p1, p2;
        std::optional<PixelPoint> a, b; // no a: nothing drawn
    };
    // For (700, 100)-(600, 200) the slope is −1, so column 639 is met at row 100 + 61 = 161. The
    // line from (-10, -30) would meet column 0 at row -10, still off the page, so its end lands on
    // the top edge at (5, 0) instead. The one from (-20, 10) crosses the extended left edge at row
    // -10 and the extended top edge at column -10, so no part of it is visible.
    const Case cases[] = {
        { { -10, 5 }, { 10, 5 }, PixelPoint { 0, 5 }, PixelPoint { 10, 5 } },
        { { 700, 100 }, { 600, 200 }, PixelPoint { 639, 161 }, PixelPoint { 600, 200 } },
        // the left edge is tried before the top one
        { { -10, -20 }, { 10, 20 }, PixelPoint { 0, 0 }, PixelPoint { 10, 20 } },
        { { -10, -30 }, { 10, 10 }, PixelPoint { 5, 0 }, PixelPoint { 10, 10 } },
        // halves of the crossing go to the even pixel
        { { -1, 0 }, { 1, 1 }, PixelPoint { 0, 0 }, PixelPoint { 1, 1 } },
        { { -3, 0 }, { 1, 2 }, PixelPoint { 0, 2 }, PixelPoint { 1, 2 } },
        { { 630, 5 }, { 650, 15 }, PixelPoint { 630, 5 }, PixelPoint { 639, 10 } },
        // P2's slope comes from the moved P1: 55 − 9 × 36/648 = 54.5 → 54,
        // where the slope of the original ends would give 54.5008 → 55
        { { -1, 19 }, { 648, 55 }, PixelPoint { 0, 19 }, PixelPoint { 639, 54 } },
        { { 300, 360 }, { 300, 340 }, PixelPoint { 300, 349 }, PixelPoint { 300, 340 } },
        { { 300, 100 }, { 300, -5 }, PixelPoint { 300, 100 }, PixelPoint { 300, 0 } },
        { { 320, 175 }, { 320, 175 }, PixelPoint { 320, 175 }, PixelPoint { 320, 175 } },
        // misses the corner
        { { -20, 10 }, { 10, -20 }, std::nullopt, std::nullopt },
        { { -5, 5 }, { -5, 5 }, std::nullopt, std::nullopt },
        { { -5, 5 }, { -1, 300 }, std::nullopt, std::nullopt },
        { { 10, 360 }, { 600, 400 }, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        const auto clipped = clip_line(view, c.p1, c.p2);
        SCOPED_TRACE(testing::Message() << "(" << c.p1.x << ", " << c.p1.y << ")-(" << c.p2.x << ", " << c.p2.y << ")");
        // Must stop the test on a mismatch: the lines below dereference c.a, which is empty for
        // the cases that draw nothing.
        ASSERT_EQ(clipped.has_value(), c.a.has_value());
        if (clipped) {
            EXPECT_EQ(clipped->first, *c.a);
            EXPECT_EQ(clipped->second, *c.b);
        }
    }
}

} // namespace
