// The caliper in its three forms: the overview (closed or opened, with the
// measured object), the magnified main scale and vernier, and the opening
// animation that zooms out over the closed overview.

#include "drill/drill.h"
#include "drill/steps.h"
#include "input/clock_random.h"
#include "input/key_input.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <algorithm>
#include <cmath>

namespace {

// The line number passed with the steps of the drawing helpers. The opening animation passes 2 for
// its own steps, but the helpers it calls still pass 3.
constexpr std::int32_t drawing_line = 3;

// Absolute line in the default colour.
void line_default(DrillRuntime& runtime, float x1, float y1, float x2, float y2)
{
    step(runtime, drawing_line, [&] { draw_line(runtime, x1, y1, x2, y2, 0, line_only, 0, first_point_given); });
}

void line_coloured(
    DrillRuntime& runtime, float x1, float y1, float x2, float y2, float colour, std::int32_t box = line_only)
{
    step(runtime, drawing_line,
        [&] { draw_line(runtime, x1, y1, x2, y2, as_integer(colour), box, 0, first_point_given | line_color_given); });
}

// A line continuing from the graphics cursor: first point offset (dx1, dy1), second offset (dx2, dy2) from it.
void line_relative(DrillRuntime& runtime, float dx1, float dy1, float dx2, float dy2, float colour)
{
    step(runtime, drawing_line, [&] {
        draw_line(runtime, dx1, dy1, dx2, dy2, as_integer(colour), line_only, 0,
            first_point_given | second_point_relative | first_point_relative | line_color_given);
    });
}

void line_on(DrillRuntime& runtime, float dx, float dy, float colour)
{
    line_relative(runtime, 0, 0, dx, dy, colour);
}

// How far a zero error moves the overview's vernier ticks off their place:
// its millimetres on the overview's 5-pixel millimetres, and at least one
// pixel, so that even a least count shows which way.
float overview_zero_shift(const Caliper& caliper)
{
    const float shift = std::round(5 * zero_error_mm(caliper));
    if (caliper.zero_error_counts > 0) {
        return std::max(shift, 1.0F);
    }
    if (caliper.zero_error_counts < 0) {
        return std::min(shift, -1.0F);
    }
    return 0;
}

void print_label(DrillRuntime& runtime, float value)
{
    DrillState& d = runtime.drill;
    step(runtime, drawing_line, [&] { d.label_text = trim_left(format_number(value)); });
    print_item(runtime, drawing_line, d.label_text);
}

void locate(DrillRuntime& runtime, float row, float column)
{
    step(runtime, drawing_line, [&] { locate_cursor(runtime, as_integer(row), as_integer(column)); });
}

// The numbers of the 1/20 mm caliper: the main scale's centimetres at the
// columns 1, 26, 51 and 77, and the vernier's tenths under every second
// tick, 4.75 columns apart, by the drill's own rounding of columns.
void draw_classic_numbers(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    locate(runtime, d.label_row, 1);
    print_label(runtime, d.tens);
    end_printed_line(runtime, drawing_line);
    locate(runtime, d.label_row, 26);
    print_label(runtime, d.tens + 1);
    locate(runtime, d.label_row, 51);
    print_label(runtime, d.tens + 2);
    locate(runtime, d.label_row, 77);
    print_label(runtime, d.tens + 3);

    step(runtime, drawing_line, [&] { d.label_shift = 20 * d.fraction > 10 ? 1.0F : 0.0F; });
    counted_loop(runtime, drawing_line, d.loop_index, 0, 20, 2, [&] {
        step(runtime, drawing_line, [&] { d.label_base = static_cast<float>(2.4 * static_cast<double>(d.units)); });
        if (test_step(runtime, drawing_line, [&] { return remainder_of(d.loop_index, 2) == 0; })) {
            step(runtime, drawing_line, [&] { d.label_shift = d.label_shift + 1; });
        }
        if (test_step(runtime, drawing_line, [&] { return d.loop_index == 10; })) {
            step(runtime, drawing_line, [&] { d.label_shift = d.label_shift - 1; });
        }
        locate(runtime, d.label_row + 11, d.loop_index * 2 + 1 + d.label_shift + d.label_base);
        print_label(runtime, d.loop_index / 2);
    });
}

void draw_plate_edges(DrillRuntime& runtime, float view_px)
{
    DrillState& d = runtime.drill;
    const Caliper& caliper = d.caliper;
    step(runtime, drawing_line, [&] { d.zero_x = d.units_px + (d.fraction * caliper.millimetre_px + 10) - view_px; });
    const float plate_px = caliper.division_px * static_cast<float>(caliper.divisions);
    line_coloured(runtime, d.zero_x, d.scale_top + 140, d.zero_x, d.scale_top + 200, 15);
    line_coloured(runtime, d.zero_x, d.scale_top + 200, d.zero_x + plate_px, d.scale_top + 201, 15, filled_box);
    line_coloured(runtime, plate_px + d.zero_x, d.scale_top + 140, d.zero_x + plate_px, d.scale_top + 200, 15);
}

// The first column of a number centred on the line at x, or 0 when any of
// it would leave the screen.
std::int32_t centred_column(float x, const ByteString& text)
{
    const float width = 8 * static_cast<float>(text.size());
    const std::int32_t column = static_cast<std::int32_t>(std::floor((x - width / 2 + 4) / 8)) + 1;
    return column >= 1 && column + static_cast<std::int32_t>(text.size()) - 1 <= 80 ? column : 0;
}

void print_centred_label(DrillRuntime& runtime, float row, float x, float value)
{
    DrillState& d = runtime.drill;
    step(runtime, drawing_line, [&] { d.label_text = trim_left(format_number(value)); });
    const std::int32_t column = centred_column(x, d.label_text);
    if (column != 0) {
        locate(runtime, row, static_cast<float>(column));
        print_item(runtime, drawing_line, d.label_text);
    }
}

// The numbers of the other verniers, each centred on its line: the main
// scale's centimetres on the long ticks, the vernier's tenths on its long
// lines; a number that would leave the screen is left out.
void draw_centred_numbers(DrillRuntime& runtime, float first_mm, float view_px)
{
    DrillState& d = runtime.drill;
    const Caliper& caliper = d.caliper;
    counted_loop(runtime, drawing_line, d.loop_index, 0, caliper.shown_mm, 1, [&] {
        if (test_step(runtime, drawing_line, [&] { return remainder_of(first_mm + d.loop_index, 10) == 0; })) {
            print_centred_label(runtime, d.label_row, 10 + caliper.millimetre_px * d.loop_index,
                d.tens + (first_mm + d.loop_index) / 10);
        }
    });
    counted_loop(runtime, drawing_line, d.loop_index, 0, caliper.divisions, caliper.numbered_every, [&] {
        const float x
            = d.units_px + (caliper.division_px * d.loop_index + caliper.millimetre_px * d.fraction + 10) - view_px;
        print_centred_label(runtime, d.label_row + 11, x, d.loop_index / static_cast<float>(caliper.numbered_every));
    });
}

// Over the scales, which part of them the view shows and how to move it.
void name_the_view(DrillRuntime& runtime, float first_mm)
{
    DrillState& d = runtime.drill;
    const Caliper& caliper = d.caliper;
    const float from_mm = 10 * d.tens + first_mm;
    const auto number = [](float value) { return trim_left(format_number(value)); };
    ByteString text = "VISTA " + number(d.view + 1) + " DI " + number(static_cast<float>(caliper.views)) + ": SCALA DA "
        + number(from_mm) + " A " + number(from_mm + static_cast<float>(caliper.shown_mm)) + " MM    "
        + ByteString(1, '\x1B') + " " + ByteString(1, '\x1A') + " SPOSTANO LA VISTA";
    locate(runtime, d.label_row - 4, 1);
    print_item(runtime, drawing_line, text);
}

} // namespace

void draw_overview_frame(DrillRuntime& runtime, float scale_shift)
{
    DrillState& d = runtime.drill;
    counted_loop(runtime, drawing_line, d.tick, 20, 110, 1, [&] {
        float x = 0;
        step(runtime, drawing_line, [&] { x = d.origin_x + scale_shift + 5 * d.tick; });
        if (test_step(runtime, drawing_line, [&] { return remainder_of(d.tick, 10) == 0; })) {
            line_default(runtime, x, 110, x, 75);
        } else {
            line_default(runtime, x, 110, x, 95);
        }
    });
    line_coloured(runtime, 620 + d.origin_x, d.origin_y, d.origin_x + 20, d.origin_y, d.outline_colour);
    line_on(runtime, 0, 100, d.outline_colour);
    line_on(runtime, 45, 150, d.outline_colour);
    line_on(runtime, 25, 0, d.outline_colour);
    line_on(runtime, 0, -160, d.outline_colour);
    line_on(runtime, 530, 0, d.outline_colour);
}

void draw_overview_jaw(DrillRuntime& runtime, bool opened)
{
    DrillState& d = runtime.drill;
    step(runtime, drawing_line, [&] {
        draw_circle(runtime, d.opening_px / 2 - 530, 140, d.opening_px / 2, as_integer(d.object_colour), 0, 0, 0,
            centre_relative | circle_color_given);
    });
    line_relative(runtime, d.opening_px / 2, -140, 0, 160, d.outline_colour);
    line_on(runtime, 25, 0, d.outline_colour);
    line_on(runtime, 35, -120, d.outline_colour);
    step(runtime, drawing_line, [&] { d.lens_x = static_cast<float>(graphics_cursor_coord(runtime, 2)); });
    step(runtime, drawing_line, [&] { d.lens_y = static_cast<float>(graphics_cursor_coord(runtime, 3)); });
    line_on(runtime, 130, 0, d.outline_colour);
    line_on(runtime, 0, -40, d.outline_colour);
    step(runtime, drawing_line, [&] { d.vernier_x = static_cast<float>(graphics_cursor_coord(runtime, 2)); });
    step(runtime, drawing_line, [&] { d.vernier_y = static_cast<float>(graphics_cursor_coord(runtime, 3)); });
    // The vernier's ticks from 14 pixels left of the plate's edge, long where
    // the vernier carries a number: 140 pixels, whatever the divisions.
    const Caliper& caliper = d.caliper;
    counted_loop(runtime, drawing_line, d.tick, 2, 2 + caliper.divisions, 1, [&] {
        float x = 0;
        step(runtime, drawing_line,
            [&] { x = d.vernier_x - 14 - caliper.overview_tick_px * (d.tick - 2) + overview_zero_shift(caliper); });
        if (test_step(runtime, drawing_line, [&] { return remainder_of(d.tick - 2, caliper.numbered_every) == 0; })) {
            line_default(runtime, x, d.vernier_y, x, d.vernier_y + 15);
        } else {
            line_default(runtime, x, d.vernier_y, x, d.vernier_y + 10);
        }
    });
    if (opened) {
        step(runtime, drawing_line, [&] {
            draw_circle(runtime, 40 + d.lens_x, d.lens_y - 15, 100, 12, 0, 0, 0.8, circle_color_given | aspect_given);
        });
    }
}

void draw_magnified_view(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const Caliper& caliper = d.caliper;
    // The main-scale millimetre at x = 10, counted from the reading's tens,
    // and its distance from the first view's.
    const float first_mm = caliper.view_step_mm * d.view;
    const float view_px = caliper.millimetre_px * first_mm;
    counted_loop(runtime, drawing_line, d.loop_index, 0, caliper.shown_mm, 1, [&] {
        float x = 0;
        step(runtime, drawing_line, [&] { x = 10 + caliper.millimetre_px * d.loop_index; });
        if (test_step(runtime, drawing_line, [&] { return remainder_of(first_mm + d.loop_index, 5) == 0; })) {
            line_coloured(runtime, x, d.scale_top + 80, x, d.scale_top + 100, 3);
        }
        if (test_step(runtime, drawing_line, [&] { return remainder_of(first_mm + d.loop_index, 10) == 0; })) {
            line_coloured(runtime, x, d.scale_top + 60, x, d.scale_top + 100, 1);
        }
        line_coloured(runtime, x, d.scale_top + 100, x, d.scale_top + 140, 15);
    });
    line_coloured(runtime, 0, d.scale_top - 50, 650, d.scale_top - 47, 2, filled_box);
    line_coloured(runtime, 0, d.scale_top + 140, 650, d.scale_top + 140, 2, filled_box);
    step(runtime, drawing_line, [&] { d.units_px = caliper.millimetre_px * d.units; });
    counted_loop(runtime, drawing_line, d.loop_index, 0, caliper.divisions, 1, [&] {
        step(runtime, drawing_line, [&] {
            d.vernier_x
                = d.units_px + (caliper.division_px * d.loop_index + caliper.millimetre_px * d.fraction + 10) - view_px;
        });
        if (test_step(runtime, drawing_line,
                [&] { return remainder_of(d.loop_index, static_cast<float>(caliper.numbered_every)) == 0; })) {
            line_coloured(runtime, d.vernier_x, d.scale_top + 160, d.vernier_x, d.scale_top + 200, 9);
        }
        line_default(runtime, d.vernier_x, d.scale_top + 140, d.vernier_x, d.scale_top + 180);
    });

    // The classic numbers go under the plate's edges; a centred number on
    // the first or last line goes over them, its cell hiding the edge as
    // every number's cell hides the line beneath it.
    if (caliper.classic_columns) {
        draw_classic_numbers(runtime);
        draw_plate_edges(runtime, view_px);
    } else {
        draw_plate_edges(runtime, view_px);
        draw_centred_numbers(runtime, first_mm, view_px);
    }
    if (caliper.views > 1) {
        name_the_view(runtime, first_mm);
    }
}

void opening_animation(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 2;
    d.view_name = "calibro chiuso";
    // The step 0.1 is a 64-bit constant added to the 32-bit variable: 0.11, 0.20999999344348907, … 1.6100002527236938.
    counted_loop(runtime, line, d.zoom_angle, 0.11, 1.7, 0.1, [&] {
        step(runtime, line, [&] {
            set_screen_mode(runtime, 9, 0, as_integer(d.draw_page), as_integer(d.show_page), 0,
                mode_given | active_page_given | visible_page_given);
        });
        step(runtime, line,
            [&] { d.zoom_width = static_cast<float>(600.0 * std::sin(static_cast<double>(d.zoom_angle))); });
        step(runtime, line, [&] { d.frame_count = d.frame_count + 1; });
        step(runtime, line, [&] { clear_screen(runtime); });
        step(runtime, line, [&] { d.draw_page = static_cast<float>(remainder_of(d.frame_count, 2)); });
        step(runtime, line, [&] { d.show_page = static_cast<float>(remainder_of(d.frame_count + 1, 2)); });
        step(runtime, line, [&] { d.zoom_height = d.zoom_width / 2; });
        step(runtime, line, [&] {
            set_window_coords(runtime, -d.zoom_width / 5, -d.zoom_height / 5, d.zoom_width, d.zoom_height,
                window_coords_given | screen_orientation_given);
        });
        step(runtime, line, [&] { d.wait_start = static_cast<float>(timer_seconds(runtime)); });
        wait_for_clock(
            runtime, line, [&] { return static_cast<float>(seconds_since(runtime, d.wait_start)) < 0.01F; },
            std::chrono::milliseconds(1));
        step(runtime, line, [&] { d.origin_x = 10; });
        step(runtime, line, [&] { d.origin_y = 20; });
        draw_overview_frame(runtime, 26);
        draw_overview_jaw(runtime, false);
    });
    step(runtime, line, [&] {
        set_screen_mode(runtime, 9, 0, as_integer(d.draw_page), as_integer(d.draw_page), 0,
            mode_given | active_page_given | visible_page_given);
    });
    locate(runtime, 24, 15);
    print_line(runtime, line, "PREMI UN TASTO PER CONTINUARE...");
    step(runtime, line, [&] { d.intro_key = wait_chars(runtime, 1); });
    step(runtime, line, [&] { set_window_coords(runtime, 0, 0, 0, 0, 0); });
}
