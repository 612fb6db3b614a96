#pragma once
// Expected screens of the drill, drawn from pixel coordinates and texts
// written out here with the plain screen operations on a page of their
// own. The drill's code is not used here: a difference between one of these
// pages and the drill's page is a fault of the drill (or of a coordinate).

#include "golden.h"
#include "test_platform.h"

#include "drill/drill_state.h"
#include "screen/byte_string.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"
#include "screen/screen_pages.h"
#include "screen/text_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// The drill's screen: the start-up text screen replaced by mode 9.
inline ScreenImage& select_drill_mode(Runtime& runtime)
{
    set_screen_mode(runtime, 0, 0, 0, 0, 0, mode_given);
    set_screen_mode(runtime, 9, 0, 0, 0, 0, mode_given);
    return *destination_image(runtime.screen);
}

// The caliper's colours and place as the drill sets them before its
// first reading: the pictures at fixed measures are drawn from here.
inline void place_caliper_as_the_drill_does(DrillState& d)
{
    d.object_colour = 9;
    d.outline_colour = 2;
    d.scale_top = 80;
    d.label_row = 9;
    d.origin_x = 10;
    d.origin_y = 20;
}

class ExpectedPage {
public:
    ExpectedPage() { select_drill_mode(*runtime); }

    // Text at a row and column, as a printed item leaves it (the cell backgrounds included).
    ExpectedPage& text(int row, int column, const ByteString& t)
    {
        locate_cursor(*runtime, row, column);
        print_text(*runtime, t, false);
        return *this;
    }
    ExpectedPage& line(float x1, float y1, float x2, float y2, int colour)
    {
        draw_line(*runtime, x1, y1, x2, y2, colour, line_only, 0, first_point_given | line_color_given);
        return *this;
    }
    ExpectedPage& box(float x1, float y1, float x2, float y2, int colour)
    {
        draw_line(*runtime, x1, y1, x2, y2, colour, filled_box, 0, first_point_given | line_color_given);
        return *this;
    }
    ExpectedPage& circle(double x, double y, double radius, int colour)
    {
        draw_circle(*runtime, x, y, radius, colour, 0, 0, 0, circle_color_given);
        return *this;
    }
    ExpectedPage& ellipse(double x, double y, double radius, int colour, double aspect)
    {
        draw_circle(*runtime, x, y, radius, colour, 0, 0, aspect, circle_color_given | aspect_given);
        return *this;
    }
    ScreenImage& page() { return *destination_image(runtime->screen); }
    [[nodiscard]] RgbImage image() { return image_of_page(page()); }

    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};

// The overview in the pixels its steps document: scale shift 26 closed, 12
// opened; the lens only when opened.
inline void draw_expected_overview(ExpectedPage& e, float scale_shift, float opening, bool opened)
{
    for (int tick = 20; tick <= 110; ++tick) {
        const float x = 10 + scale_shift + 5.0F * static_cast<float>(tick);
        e.line(x, 110, x, tick % 10 == 0 ? 75 : 95, 15);
    }
    e.line(630, 20, 30, 20, 2).line(30, 20, 30, 120, 2).line(30, 120, 75, 270, 2).line(75, 270, 100, 270, 2);
    e.line(100, 270, 100, 110, 2).line(100, 110, 630, 110, 2);
    e.circle(100 + opening / 2, 250, opening / 2, 9);
    e.line(100 + opening, 110, 100 + opening, 270, 2).line(100 + opening, 270, 125 + opening, 270, 2);
    e.line(125 + opening, 270, 160 + opening, 150, 2).line(160 + opening, 150, 290 + opening, 150, 2);
    e.line(290 + opening, 150, 290 + opening, 110, 2);
    for (int tick = 2; tick <= 22; ++tick) {
        const float x = 290 + opening - 7.0F * static_cast<float>(tick);
        e.line(x, 110, x, tick % 2 == 0 ? 125 : 120, 15);
    }
    if (opened) {
        e.ellipse(200 + opening, 135, 100, 12, 0.8);
    }
}

// The magnified view for scale_top 80 and label row 9, from its pixels and columns written out here.
inline void draw_expected_magnified_view(ExpectedPage& e, int tens, int units, double fraction)
{
    for (int k = 0; k <= 30; ++k) {
        const float x = 10.0F + 20.0F * static_cast<float>(k);
        if (k % 5 == 0) {
            e.line(x, 160, x, 180, 3);
        }
        if (k % 10 == 0) {
            e.line(x, 140, x, 180, 1);
        }
        e.line(x, 180, x, 220, 15);
    }
    e.box(0, 30, 639, 33, 2).box(0, 220, 639, 220, 2);
    const double zero = 10 + 20 * (units + fraction);
    for (int j = 0; j <= 20; ++j) {
        const auto x = static_cast<float>(zero + 19 * j);
        if (j % 2 == 0) {
            e.line(x, 240, x, 280, 9);
        }
        e.line(x, 220, x, 260, 15);
    }
    const int columns[] = { 1, 26, 51, 77 };
    for (int i = 0; i < 4; ++i) {
        e.text(9, columns[i], ByteString(std::to_string(tens + i)));
    }
    const int late = 20 * fraction > 10 ? 1 : 0;
    for (int j = 0; j <= 10; ++j) {
        const double column = 5 * j + 2 + late - (j >= 5 ? 1 : 0) + 2.4 * units;
        e.text(20, static_cast<int>(std::nearbyint(column)), ByteString(std::to_string(j)));
    }
    const auto z = static_cast<float>(zero);
    e.line(z, 220, z, 280, 15).box(z, 280, z + 380, 281, 15).line(z + 380, 220, z + 380, 280, 15);
}

[[nodiscard]] inline int colour_at(const ScreenImage& page, int x, int y)
{
    return page.pixels[static_cast<std::size_t>(x + page.width * y)];
}

// Pixel-for-pixel equality, naming the first difference.
[[nodiscard]] inline ::testing::AssertionResult same_image(const RgbImage& expected, const RgbImage& actual)
{
    if (expected.width != actual.width || expected.height != actual.height) {
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", expected "
                                             << expected.width << "x" << expected.height;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const auto i = static_cast<std::size_t>(x + expected.width * y);
            if (expected.pixels[i] != actual.pixels[i]) {
                return ::testing::AssertionFailure() << "first difference at x=" << x << ", y=" << y << ": "
                                                     << std::hex << actual.pixels[i] << " instead of "
                                                     << expected.pixels[i];
            }
        }
    }
    return ::testing::AssertionSuccess();
}
