// After a wrong answer, when the drill explains: the reading's magnified
// view again with the main-scale mark left of the vernier's zero in light
// red and the coinciding vernier line in yellow, the reading spelled out
// (and the zero error taken off it), and the kind of mistake the answer
// looks like, when it looks like one.

#include "drill/drill.h"
#include "drill/error_kinds.h"
#include "drill/steps.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <cmath>

namespace {

constexpr std::int32_t explanation_line = 30;
constexpr std::int32_t main_mark_colour = 12;
constexpr std::int32_t coinciding_colour = 14;

// A number as a student writes it: "0.05", not ".05".
ByteString plain_number(float value)
{
    ByteString text = trim_left(format_number(value));
    if (text.starts_with(".")) {
        text.insert(0, "0");
    } else if (text.starts_with("-.")) {
        text.insert(1, "0");
    }
    return text;
}

int coinciding_line(const DrillState& d)
{
    return static_cast<int>(std::lround(d.fraction * static_cast<float>(d.caliper.divisions)));
}

void mark_line(DrillRuntime& runtime, float x, float top, float bottom, std::int32_t colour)
{
    step(runtime, explanation_line,
        [&] { draw_line(runtime, x, top, x, bottom, colour, line_only, 0, first_point_given | line_color_given); });
}

void draw_explanation_view(DrillRuntime& runtime, const ByteString& mistake)
{
    DrillState& d = runtime.drill;
    const Caliper& caliper = d.caliper;
    draw_magnified_view(runtime);
    const float view_px = caliper.millimetre_px * caliper.view_step_mm * d.view;
    // Each mark as tall as the longest tick of its scale, so that it shows
    // beside the white ones.
    mark_line(
        runtime, 10 + caliper.millimetre_px * d.units - view_px, d.scale_top + 60, d.scale_top + 140, main_mark_colour);
    mark_line(runtime, d.zero_x + caliper.division_px * static_cast<float>(coinciding_line(d)), d.scale_top + 140,
        d.scale_top + 200, coinciding_colour);
    if (!mistake.empty()) {
        step(runtime, explanation_line, [&] { locate_cursor(runtime, 2, 1); });
        print_staying(runtime, explanation_line, mistake);
    }
}

} // namespace

void explain_reading(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const Caliper& caliper = d.caliper;
    const std::int32_t line = explanation_line;
    const float whole_mm = 10 * d.tens + d.units;
    const float reading = ((d.tens * 10) + d.units) + d.fraction;
    const float zero_error = zero_error_mm(caliper);
    const int counts = coinciding_line(d);
    AnswerFacts facts;
    facts.typed = static_cast<double>(d.answer_value);
    facts.right = static_cast<double>(reading) - static_cast<double>(zero_error);
    facts.whole_mm = static_cast<double>(whole_mm);
    facts.line = counts;
    facts.zero_error = static_cast<double>(zero_error);
    const std::optional<ErrorKind> kind = kind_of_error(caliper, facts);
    const ByteString mistake = kind ? ByteString(sentence_of(*kind)) : ByteString();

    d.view_name = "spiegazione della lettura";
    step(runtime, line, [&] { clear_screen(runtime); });
    step(runtime, line, [&] { d.view = 0; });
    print_line(runtime, line, "      SPIEGAZIONE DELLA LETTURA  (RISPOSTA DATA: " + d.typed_text + ")");
    draw_explanation_view(runtime, mistake);
    step(runtime, line, [&] { locate_cursor(runtime, as_integer(d.label_row + 13), 1); });
    print_line(runtime, line,
        "LETTURA: " + plain_number(whole_mm) + " MM + " + plain_number(static_cast<float>(counts)) + " x "
            + plain_number(caliper.least_count) + " MM = " + plain_number(reading) + " MM  (COINCIDE LA LINEA "
            + plain_number(static_cast<float>(counts)) + " DEL NONIO)");
    if (zero_error != 0) {
        print_line(runtime, line,
            "MISURA: " + plain_number(reading) + " MM - (" + plain_number(zero_error)
                + " MM) = " + plain_number(measure_less_zero_error(caliper, d.tens, d.units, d.fraction)) + " MM");
    }
    step(runtime, line, [&] { locate_cursor(runtime, as_integer(d.label_row + 15), 1); });
    print_staying(runtime, line, "PREMI UN TASTO PER CONTINUARE...");
    wait_on_the_view(runtime, line, [&] { draw_explanation_view(runtime, mistake); });
}
