// One reading: the caliper closed, opened at a random measure, magnified;
// the student's answer, its confirmation and the verdict.

#include "drill/drill.h"
#include "drill/steps.h"
#include "input/clock_random.h"
#include "input/key_input.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <cmath>

namespace {

void show_caliper(Runtime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 10;
    step(runtime, line, [&] { d.origin_x = 10; });
    step(runtime, line, [&] { d.origin_y = 20; });
    draw_overview_frame(runtime, 26);
    step(runtime, line, [&] { d.opening_px = 0; });
    draw_overview_jaw(runtime, false);
    timed_pause(runtime, 1);
    step(runtime, line, [&] { clear_screen(runtime); });

    draw_overview_frame(runtime, 12);
    // The tick loop above left `tick` at 111.
    step(runtime, line, [&] { seed_random(runtime, timer_seconds(runtime)); });
    step(runtime, line, [&] {
        const float product = (1 + d.tick) * (next_random(runtime) * 80);
        d.units = static_cast<float>(integer_part(product / (3 + d.tick)));
    });
    step(runtime, line, [&] { d.opening_px = 4 * d.units; });
    step(runtime, line, [&] { d.tens = static_cast<float>(integer_part(d.units / 10)); });
    step(runtime, line, [&] { d.units = d.units - 10 * d.tens; });
    draw_overview_jaw(runtime, true);
    timed_pause(runtime, 2);
    step(runtime, line, [&] { clear_screen(runtime); });

    numbered_line(runtime, 10);
    step(runtime, line, [&] {
        d.fraction = static_cast<float>(integer_part(20 * next_random(runtime)) / 20.0);
    });
    print_item(runtime, line, "      LETT. IMPOSTATE:");
    print_number_item(runtime, line, d.readings_total);
    print_item(runtime, line, ByteString(" --->  LETTURA n") + '\xA7');
    print_number_item(runtime, line, d.reading);
    print_item(runtime, line, " ERRORI >>");
    print_number_item(runtime, line, d.wrong_count);
    print_item(runtime, line, "<<");
    end_printed_line(runtime, line);
    draw_magnified_view(runtime);
}

void take_answer(Runtime& runtime)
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
    step(runtime, 15, [&] { d.last_key = wait_chars(runtime, 1); });
    if (test_step(runtime, 15, [&] { return first_code(runtime, d.last_key) == 8; })) {
        if (test_step(runtime, 15, [&] { return d.typed_text.empty(); })) {
            goto line_15;
        }
        step(runtime, 15, [&] {
            d.typed_text = left_part(d.typed_text, static_cast<std::int64_t>(d.typed_text.size()) - 1);
        });
        step(runtime, 15, [&] {
            locate_cursor(runtime, answer_row(), as_integer(45 + static_cast<float>(d.typed_text.size())));
        });
        print_line(runtime, 15, d.blank_field);
    }
    if (test_step(runtime, 15, [&] { return d.last_key == char_string(runtime, 13); })) {
        goto line_25;
    }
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
    if (!test_step(runtime, 38, [&] { return d.typed_text.size() > 4; })) {
        goto line_15;
    }

line_25:
    numbered_line(runtime, 25);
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
    if (test_step(runtime, 26, [&] { return to_upper(d.reply_key) == "N"; })) {
        goto line_14;
    }
    goto line_26;
}

// The verdict, in 32-bit floats as the drill's numbers are, so that an answer
// at the edge is judged as the drill's own arithmetic gives it: right within
// 0.01 mm.
void judge_answer(Runtime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 30;
    numbered_line(runtime, line);
    step(runtime, line, [&] { d.right_text = format_number(((d.tens * 10) + d.units) + d.fraction); });
    step(runtime, line, [&] { d.answer_value = static_cast<float>(parse_number(d.typed_text)); });
    step(runtime, line, [&] {
        if (ByteString* entry = list_entry(runtime, d.right_measures, d.reading)) {
            *entry = d.right_text;
        }
    });
    if (test_step(runtime, line,
                  [&] { return std::fabs(((d.answer_value - d.units) - d.fraction) - 10 * d.tens) < 0.01F; })) {
        step(runtime, line, [&] { set_color(runtime, 8, 0, 0, foreground_given); });
        step(runtime, line, [&] { d.right_count = d.right_count + 1; });
        step(runtime, line, [&] {
            if (ByteString* entry = list_entry(runtime, d.right_answers, d.right_count)) {
                *entry = d.typed_text;
                d.right_answer_reading[static_cast<std::size_t>(as_integer(d.right_count))] = d.reading;
            }
        });
        print_line(runtime, line, "***  RISPOSTA ESATTA !! ***");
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
    step(runtime, line, [&] { clear_screen(runtime); });
}

} // namespace

void one_reading(Runtime& runtime)
{
    show_caliper(runtime);
    take_answer(runtime);
    judge_answer(runtime);
}
