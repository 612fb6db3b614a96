// One reading: the caliper closed, opened at a random measure, magnified;
// the student's answer, its confirmation and the verdict.

#include "drill/drill.h"
#include "drill/steps.h"
#include "input/clock_random.h"
#include "input/key_input.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <cmath>

namespace {

const ByteString zero_error_rule = "LA MISURA E' LA LETTURA MENO L'ERRORE DI ZERO";

// The vernier's place as tens, units and fraction from a count of least
// counts; below zero the tens go negative and the rest stays a positive
// reading on from them (-0.3 mm: -10 + 9.7).
void place_vernier_at(DrillState& d, double counts)
{
    const double divisions = static_cast<double>(d.caliper.divisions);
    // Rounding down, not towards zero, keeps units and fraction from going negative. With 10
    // divisions, -3 counts give whole_mm -1, tens -1, units 9 and fraction 0.7, which add up to
    // -0.3.
    const double whole_mm = std::floor(counts / divisions);
    d.tens = static_cast<float>(std::floor(whole_mm / 10));
    d.units = static_cast<float>(whole_mm - 10 * static_cast<double>(d.tens));
    d.fraction = static_cast<float>((counts - whole_mm * divisions) / divisions);
}

// The reading's zero error: a whole number of least counts up to half a
// millimetre, either way about as often. Drawn before the closed caliper,
// which shows it, from where the last reading left the generator.
void draw_zero_error(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 10;
    step(runtime, line, [&] {
        const float most = static_cast<float>(d.caliper.zero_error_max_counts);
        // Adding 1 keeps the error off zero: with a maximum of 5, a draw of 0.5 gives 1 + 2 = 3
        // counts.
        d.caliper.zero_error_counts = static_cast<float>(1 + integer_part(most * next_random(runtime)));
    });
    // The sign takes a second number from the generator, still before show_caliper seeds it again
    // for the opening.
    if (test_step(runtime, line, [&] { return next_random(runtime) < 0.5F; })) {
        step(runtime, line, [&] { d.caliper.zero_error_counts = -d.caliper.zero_error_counts; });
    }
}

// The closed caliper magnified, which the student reads first.
void show_zero_error(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 10;
    d.view_name = "calibro chiuso ingrandito";
    draw_closed_zero_error_view(runtime);
    wait_on_the_view(runtime, line, [&] { draw_magnified_view(runtime); });
    step(runtime, line, [&] { clear_screen(runtime); });
}

// Leads the student from the closed caliper to the magnified reading. It leaves tens, units,
// fraction and view set, and take_answer, judge_answer and the redraws all work from them.
void show_caliper(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 10;
    if (d.zero_error) {
        draw_zero_error(runtime);
    }
    d.view_name = "calibro chiuso";
    step(runtime, line, [&] { d.origin_x = 10; });
    step(runtime, line, [&] { d.origin_y = 20; });
    draw_overview_frame(runtime, 26);
    // The last reading left its own opening here, so it must go back to 0 before the closed jaw is
    // drawn.
    step(runtime, line, [&] { d.opening_px = 0; });
    draw_overview_jaw(runtime, false);
    // Ends after five seconds or at a key. The number picks the return point and the step lines
    // the pause uses, 1 for the closed caliper and 2 for the open one.
    timed_pause(runtime, 1);
    step(runtime, line, [&] { clear_screen(runtime); });
    if (d.zero_error) {
        show_zero_error(runtime);
    }

    d.view_name = "calibro aperto";
    draw_overview_frame(runtime, 12);
    // The tick loop above left `tick` at 111.
    step(runtime, line,
        [&] { seed_random(runtime, runtime.opening_seed ? runtime.opening_seed(runtime) : timer_seconds(runtime)); });
    // With tick at 111 this is 112 * 80 / 114, about 78.6, times the draw, so a draw of 0.5 gives
    // 39 whole millimetres. Another final tick would change the range of the openings.
    step(runtime, line, [&] {
        const float product = (1 + d.tick) * (next_random(runtime) * 80);
        d.units = static_cast<float>(integer_part(product / (3 + d.tick)));
    });
    // Must come while units still holds all the whole millimetres: 39 gives 156 pixels, and the
    // next two steps split it into tens 3 and units 9.
    step(runtime, line, [&] { d.opening_px = 4 * d.units; });
    step(runtime, line, [&] { d.tens = static_cast<float>(integer_part(d.units / 10)); });
    step(runtime, line, [&] { d.units = d.units - 10 * d.tens; });
    draw_overview_jaw(runtime, true);
    timed_pause(runtime, 2);
    step(runtime, line, [&] { clear_screen(runtime); });

    d.view_name = "scala principale e nonio ingranditi";
    numbered_line(runtime, 10);
    step(runtime, line, [&] {
        const float divisions = static_cast<float>(d.caliper.divisions);
        // A whole number of divisions, so that one vernier line coincides exactly: with 20
        // divisions a draw of 0.5 gives 10 / 20 = 0.5.
        d.fraction
            = static_cast<float>(integer_part(divisions * next_random(runtime)) / static_cast<double>(divisions));
        d.view = 0;
    });
    if (d.zero_error) {
        // The vernier reads the measure plus the zero error.
        step(runtime, line, [&] {
            const double divisions = static_cast<double>(d.caliper.divisions);
            // Works in whole least counts, and the rounding undoes the float error of the
            // fraction. With 20 divisions, 39.5 mm is 790 counts; an error of -3 makes 787, which
            // is placed as 30 + 9 + 0.35. From here on tens, units and fraction hold the reading,
            // no longer the measure.
            const double measure_counts = (10 * static_cast<double>(d.tens) + static_cast<double>(d.units)) * divisions
                + std::round(static_cast<double>(d.fraction) * divisions);
            place_vernier_at(d, measure_counts + static_cast<double>(d.caliper.zero_error_counts));
        });
    }
    print_item(runtime, line, "      LETT. IMPOSTATE:");
    print_number_item(runtime, line, d.readings_total);
    print_item(runtime, line, ByteString(" --->  LETTURA n") + '\xA7');
    print_number_item(runtime, line, d.reading);
    print_item(runtime, line, " ERRORI >>");
    print_number_item(runtime, line, d.wrong_count);
    print_item(runtime, line, "<<");
    end_printed_line(runtime, line);
    draw_reading_view(runtime);
}

// The reading's view after a move, with the answer field as it was and the
// cursor where the confirmation expects it.
void redraw_answer_view(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 15;
    // The view is drawn first and the field afterwards, from typed_text, so moving the view loses
    // none of the characters typed so far.
    draw_reading_view(runtime);
    const auto answer_row = as_integer(d.label_row + 13);
    step(runtime, line, [&] { locate_cursor(runtime, answer_row, 45); });
    print_line(runtime, line, d.blank_field);
    step(runtime, line, [&] { locate_cursor(runtime, answer_row, 45); });
    print_line(runtime, line, d.typed_text);
}

// Collects the answer key by key in typed_text and returns once it is confirmed with S. Label 14
// starts again with an empty field, 15 takes a key, 38 appends it, 25 asks for confirmation and 26
// waits for the reply.
void take_answer(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const auto answer_row = [&] { return as_integer(d.label_row + 13); };
    step(runtime, 10, [&] { locate_cursor(runtime, answer_row(), 4); });
    print_staying(runtime, 10, "  ***** INSERIRE RISPOSTA *****  MISURA:");

line_14:
    numbered_line(runtime, 14);
    step(runtime, 14, [&] { locate_cursor(runtime, answer_row(), 45); });
    print_line(runtime, 14, d.blank_field);
    step(runtime, 14, [&] { d.typed_text.clear(); });

line_15:
    numbered_line(runtime, 15);
    if (d.caliper.views > 1) {
        // True means the key went to moving the view, so another one is awaited; otherwise
        // last_key is handled below.
        if (take_key_or_move_view(runtime, 15, [&] { redraw_answer_view(runtime); })) {
            goto line_15;
        }
    } else {
        step(runtime, 15, [&] { d.last_key = wait_chars(runtime, 1); });
    }
    // Where the decimal separator is a comma, keyboards and keypads type
    // one: the measure takes it as its point.
    step(runtime, 15, [&] {
        if (d.last_key == ",") {
            d.last_key = ".";
        }
    });
    // After shortening the text, a backspace runs on through the tests below and is sent back to
    // line_15 by the last one, as it is no number.
    if (test_step(runtime, 15, [&] { return first_code(runtime, d.last_key) == 8; })) {
        if (test_step(runtime, 15, [&] { return d.typed_text.empty(); })) {
            goto line_15;
        }
        step(runtime, 15,
            [&] { d.typed_text = left_part(d.typed_text, static_cast<std::int64_t>(d.typed_text.size()) - 1); });
        // The column is that of the character just removed: "123" becomes "12" and the blanks
        // start at 47, leaving the rest of the text on screen.
        step(runtime, 15,
            [&] { locate_cursor(runtime, answer_row(), as_integer(45 + static_cast<float>(d.typed_text.size()))); });
        print_line(runtime, 15, d.blank_field);
    }
    // Enter has to be caught before the number test, which would drop it as a key without a value.
    if (test_step(runtime, 15, [&] { return d.last_key == char_string(runtime, 13); })) {
        goto line_25;
    }
    // Zero and the point need tests of their own, because their numeric value is 0, the same as
    // that of a key that is no number. The digits 1 to 9 pass the last test and fall into line_38.
    if (test_step(runtime, 15, [&] { return first_code(runtime, d.last_key) == 48; })) {
        goto line_38;
    }
    if (test_step(runtime, 15, [&] { return first_code(runtime, d.last_key) == 46; })) {
        goto line_38;
    }
    if (test_step(runtime, 15, [&] { return parse_number(d.last_key) == 0; })) {
        goto line_15;
    }

line_38:
    numbered_line(runtime, 38);
    step(runtime, 38, [&] { d.typed_text += d.last_key; });
    step(runtime, 38, [&] { locate_cursor(runtime, answer_row(), 45); });
    print_line(runtime, 38, d.typed_text);
    // The fifth character, as in "12.35", goes on to the confirmation without waiting for Enter.
    if (!test_step(runtime, 38, [&] { return d.typed_text.size() > 4; })) {
        goto line_15;
    }

line_25:
    numbered_line(runtime, 25);
    // Enter on an empty field asks nothing and goes back for a key, so a confirmed answer has at
    // least one character.
    if (test_step(runtime, 25, [&] { return d.typed_text.empty(); })) {
        goto line_15;
    }
    print_staying(runtime, 25, " CONFERMI ? [S/N] ");

line_26:
    numbered_line(runtime, 26);
    step(runtime, 26, [&] { d.reply_key = wait_chars(runtime, 1); });
    if (test_step(runtime, 26, [&] { return to_upper(d.reply_key) == "S"; })) {
        return;
    }
    // N drops the whole answer and starts the field afresh; a key other than S or N is passed over
    // and the question stays up.
    if (test_step(runtime, 26, [&] { return to_upper(d.reply_key) == "N"; })) {
        goto line_14;
    }
    goto line_26;
}

// The verdict, in 32-bit floats as the drill's numbers are, so that an answer
// at the edge is judged as the drill's own arithmetic gives it: right within
// 0.01 mm.
void judge_answer(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 30;
    numbered_line(runtime, line);
    // With a zero error the measure is the reading less the error.
    step(runtime, line,
        [&] { d.right_text = format_number(measure_less_zero_error(d.caliper, d.tens, d.units, d.fraction)); });
    step(runtime, line, [&] { d.answer_value = static_cast<float>(parse_number(d.typed_text)); });
    // Measures are stored by reading number, unlike the answers below, which are stored by their
    // own counts. Without an entry for the number, nothing is stored.
    step(runtime, line, [&] {
        if (ByteString* entry = list_entry(runtime, d.right_measures, d.reading)) {
            *entry = d.right_text;
        }
    });
    const bool right = test_step(runtime, line, [&] {
        // Subtracting units, fraction and tens leaves the answer less the reading, and adding the
        // zero error makes it the answer less the measure. For 39.5 typed at reading 39.35 with
        // error -0.15, that is 0.15 - 0.15 = 0. A difference equal to the tolerance counts as
        // wrong.
        return std::fabs((((d.answer_value - d.units) - d.fraction) - 10 * d.tens) + zero_error_mm(d.caliper))
            < d.caliper.tolerance;
    });
    // The host is told before the counts and answer lists change, so at this moment they still
    // stand as the previous reading left them.
    tell_host(runtime, verdict_event(d.typed_text, d.right_text, right));
    if (right) {
        step(runtime, line, [&] { set_color(runtime, 8, 0, 0, foreground_given); });
        // Raised before it is used as an index, so the first right answer goes to entry 1.
        step(runtime, line, [&] { d.right_count = d.right_count + 1; });
        step(runtime, line, [&] {
            if (ByteString* entry = list_entry(runtime, d.right_answers, d.right_count)) {
                *entry = d.typed_text;
                // Ties the answer back to its reading: if the second right answer comes at reading
                // 5, entry 2 holds the text and this holds 5. It is written just when list_entry
                // has given an entry, which keeps the two lists in step.
                d.right_answer_reading[static_cast<std::size_t>(as_integer(d.right_count))] = d.reading;
            }
        });
        print_line(runtime, line, "***  RISPOSTA ESATTA !! ***");
        // Puts back the colour changed for the verdict, so that the prompt and later text are not
        // printed in it.
        step(runtime, line, [&] { set_color(runtime, 15, 0, 0, foreground_given); });
    } else {
        print_item(runtime, line, "*** RISPOSTA ERRATA *** : LA MISURA E'");
        print_item(runtime, line, d.right_text);
        end_printed_line(runtime, line);
        step(runtime, line, [&] { d.wrong_count = d.wrong_count + 1; });
        step(runtime, line, [&] {
            if (ByteString* entry = list_entry(runtime, d.wrong_answers, d.wrong_count)) {
                *entry = d.typed_text;
                d.wrong_answer_reading[static_cast<std::size_t>(as_integer(d.wrong_count))] = d.reading;
            }
        });
    }
    print_staying(runtime, line, "PREMI UN TASTO PER CONTINUARE...");
    step(runtime, line, [&] { d.last_key = wait_chars(runtime, 1); });
    // Must run before the next reading, since the explanation is built from this one's typed text,
    // answer value and vernier position.
    if (d.explain && !right) {
        explain_reading(runtime);
    }
    step(runtime, line, [&] { clear_screen(runtime); });
}

} // namespace

void draw_closed_zero_error_view(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 10;
    step(runtime, line, [&] { d.view = 0; });
    // Tens, units and fraction hold the zero error alone for this view, as a closed caliper
    // measures 0. Nothing of a reading survives here; show_caliper sets all three again when it
    // opens the caliper.
    step(runtime, line, [&] { place_vernier_at(d, static_cast<double>(d.caliper.zero_error_counts)); });
    print_line(runtime, line, "      CALIBRO CHIUSO: LO ZERO DEL NONIO NON E' SULLO ZERO DELLA SCALA");
    draw_magnified_view(runtime);
    step(runtime, line, [&] { locate_cursor(runtime, as_integer(d.label_row + 13), 1); });
    print_line(runtime, line, "  A BECCHI CHIUSI IL NONIO LEGGE L'ERRORE DI ZERO (NEGATIVO SE A SINISTRA).");
    print_line(runtime, line, "  " + zero_error_rule + ".");
    print_staying(runtime, line, "PREMI UN TASTO PER CONTINUARE...");
}

void draw_reading_view(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    draw_magnified_view(runtime);
    // The rule is printed with each drawing of the view, the first one and those after a move, so
    // it stays in sight while the student answers.
    if (d.zero_error) {
        step(runtime, 10, [&] { locate_cursor(runtime, 2, 1); });
        print_staying(runtime, 10, "ERRORE DI ZERO: " + zero_error_rule);
    }
}

// The order is fixed: the answer is typed on the view show_caliper leaves on screen and judged
// against the position it set. The caller's loop keeps the number in d.reading, which the heading
// shows and the lists are indexed by.
void one_reading(DrillRuntime& runtime)
{
    tell_host(runtime, drill_event(DrillEventKind::reading_started));
    show_caliper(runtime);
    take_answer(runtime);
    judge_answer(runtime);
}
