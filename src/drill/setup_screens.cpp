// The screens that open every run: the title, the student's name with its
// confirmation, and the choice of how many readings to practise.

#include "drill/drill.h"
#include "drill/steps.h"
#include "input/clock_random.h"
#include "input/key_input.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

namespace {

// Takes the student from the title to a chosen number of readings, passing the state along in
// runtime.drill. The screens run in a fixed order: the title zeroes the answer counts and waits
// for a key, the next builds the name in typed_text and copies it to student_name once confirmed,
// and the last turns a choice from 1 to 5 into readings_total. Their actions go through step and
// test_step, so pending events are handled between them and an action that raised an error can run
// again by itself.
const ByteString count_confirmation = ByteString(" PER CONFERMARE PREMI  ") + '\xAF' + " S " + '\xAE' + " ";

void title_screen(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 1026;
    d.view_name = "titolo dell'esercitazione";
    numbered_line(runtime, line);
    // The statistics read their lists from 1 up to these two counts, so zeroing them is enough to
    // make both lists count as empty.
    step(runtime, line, [&] { d.wrong_count = 0; });
    step(runtime, line, [&] { d.right_count = 0; });
    step(runtime, line, [&] { clear_screen(runtime); });
    for (int i = 0; i < 3; ++i) {
        end_printed_line(runtime, line);
    }
    print_line(runtime, line, "         PROGRAMMA ESERITAZIONI LETTURE CALIBRO VENTESIMALE");
    end_printed_line(runtime, line);
    end_printed_line(runtime, line);
    print_line(runtime, line, "                         by Tarvenolistra");
    end_printed_line(runtime, line);
    end_printed_line(runtime, line);
    print_line(runtime, line, "                        VERSIONE 06/01/96");
    print_line(runtime, line, "   ");
    end_printed_line(runtime, line);
    print_line(runtime, line, "                   PER  TERMINARE PREMERE  F1");
    // wait_start still holds the start of the drill's last pause, so this wait is usually over at once.
    wait_for_clock(
        runtime, line, [&] { return seconds_since(runtime, d.wait_start) < 0.5; }, std::chrono::milliseconds(1));
    // A key already held in last_key ends this loop without a poll. The name screen reads a new
    // key over the one that ends it.
    while (test_step(runtime, line, [&] { return d.last_key.empty(); })) {
        poll_key(runtime, line, d.last_key, KeyWait::key_only);
    }
    step(runtime, line, [&] { clear_screen(runtime); });
}

void name_screen(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const auto row = [&] { return as_integer(d.form_row); };
    d.view_name = "nome dell'alunno";
    // The prompt has 12 characters, so starting it 12 columns to the left makes it end just before
    // form_col, where the typed name begins.
    step(runtime, 1026, [&] { locate_cursor(runtime, row(), as_integer(d.form_col - 12)); });
    print_staying(runtime, 1026, "NOME ALUNNO:");
    tell_host(runtime, drill_event(DrillEventKind::name_asked));

line_144:
    numbered_line(runtime, 144);
    // Reached at the start and again after the answer N: the field on screen and typed_text are
    // emptied together, so that they keep agreeing.
    step(runtime, 144, [&] { locate_cursor(runtime, row(), as_integer(d.form_col)); });
    print_line(runtime, 144, d.blank_field);
    step(runtime, 144, [&] { d.typed_text.clear(); });

line_145:
    numbered_line(runtime, 145);
    poll_key(runtime, name_key_line, d.last_key, KeyWait::key_only);
    step(runtime, 145, [&] { d.last_key = to_upper(d.last_key); });
    if (test_step(runtime, 145, [&] { return d.last_key.empty(); })) {
        goto line_145;
    }
    // Backspace, code 8, is caught before the append below so that it never enters the name. With
    // "ROSSI" typed it leaves "ROSS", puts the cursor at form_col + 4 and prints blanks from
    // there; on an empty name it does nothing.
    if (test_step(runtime, 145, [&] { return first_code(runtime, d.last_key) == 8; })) {
        if (test_step(runtime, 145, [&] { return !d.typed_text.empty(); })) {
            step(runtime, 145,
                [&] { d.typed_text = left_part(d.typed_text, static_cast<std::int64_t>(d.typed_text.size()) - 1); });
            step(runtime, 145, [&] {
                locate_cursor(runtime, row(), as_integer(d.form_col + static_cast<float>(d.typed_text.size())));
            });
            print_line(runtime, 145, d.blank_field);
        }
        goto line_145;
    }
    // Enter, code 13, skips this block. Any other key is appended and the whole name printed again
    // from form_col; once it has name_field_letters characters, the confirmation follows without
    // Enter.
    if (test_step(runtime, 145, [&] { return d.last_key != char_string(runtime, 13); })) {
        numbered_line(runtime, 238);
        step(runtime, 238, [&] { d.typed_text += d.last_key; });
        step(runtime, 238, [&] { locate_cursor(runtime, row(), as_integer(d.form_col)); });
        print_line(runtime, 238, d.typed_text);
        if (test_step(runtime, 238, [&] { return d.typed_text.size() < name_field_letters; })) {
            goto line_145;
        }
    }

    numbered_line(runtime, 225);
    // Enter alone goes back to the key wait, so an empty name can't be confirmed.
    if (test_step(runtime, 225, [&] { return d.typed_text.empty(); })) {
        goto line_145;
    }
    print_staying(runtime, 225, " CONFERMI ? [S/N] ");

line_226:
    numbered_line(runtime, 226);
    // The answer goes into reply_key, apart from the typing in last_key. Anything but S or N, in
    // either case, just waits for another character.
    step(runtime, 226, [&] { d.reply_key = wait_chars(runtime, 1); });
    if (test_step(runtime, 226, [&] { return to_upper(d.reply_key) == "S"; })) {
        numbered_line(runtime, 230);
        step(runtime, 230, [&] { d.student_name = d.typed_text; });
        return;
    }
    if (test_step(runtime, 226, [&] { return to_upper(d.reply_key) == "N"; })) {
        goto line_144;
    }
    goto line_226;
}

// Moves the marker under the chosen count: the new one is drawn before the old one is blanked.
void move_marker(DrillRuntime& runtime, std::int32_t line, const ByteString& blank)
{
    DrillState& d = runtime.drill;
    const auto marker_row = [&] { return as_integer(d.form_row + 5); };
    // The labels start 11 columns apart, six for a label and five for the gap, and the digits sit
    // two columns in. Choice 1 gives form_col + 2, choice 5 gives form_col + 46.
    step(runtime, line, [&] { locate_cursor(runtime, marker_row(), as_integer(d.form_col - 9 + 11 * d.choice)); });
    print_line(runtime, line, "^^");
    step(runtime, line, [&] { locate_cursor(runtime, marker_row(), as_integer(d.form_col - 9 + 11 * d.prev_choice)); });
    print_line(runtime, line, blank);
    // Set last, because the blanking above needs the old position. Old and new marker lie at least
    // 11 columns apart, so blanks of 5 or 8 characters don't touch the new one.
    step(runtime, line, [&] { d.prev_choice = d.choice; });
}

void count_screen(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 230;
    d.view_name = "scelta del numero di letture";
    step(runtime, line, [&] { clear_screen(runtime); });
    step(runtime, line, [&] { locate_cursor(runtime, as_integer(d.form_row + 1), as_integer(d.form_col - 4)); });
    print_line(runtime, line,
        ByteString("NUMERO LETTURE  ") + '\xAF' + " - " + '\xAE' + " per diminuire  " + '\xAF' + " + " + '\xAE'
            + " per aumentare");
    step(runtime, line, [&] { locate_cursor(runtime, as_integer(d.form_row + 8), as_integer(d.form_col)); });
    print_staying(runtime, line, count_confirmation);
    step(runtime, line, [&] { locate_cursor(runtime, as_integer(d.form_row + 4), as_integer(d.form_col)); });
    step(runtime, line, [&] { d.choice = 1; });
    step(runtime, line, [&] { d.prev_choice = 1; });
    print_line(runtime, line, "[ 10 ]     [ 20 ]     [ 30 ]     [ 40 ]     [ 50 ]");
    step(runtime, line, [&] { locate_cursor(runtime, as_integer(d.form_row + 5), as_integer(d.form_col + 2)); });
    print_line(runtime, line, "^^");
    step(runtime, line, [&] { d.choice = 1; });
    step(runtime, line, [&] { d.prev_choice = 1; });
    goto line_149;

line_148:
    numbered_line(runtime, 148);
    step(runtime, 148, [&] { d.label_shift = d.label_shift + 1; });
    step(runtime, 148, [&] { d.last_key = wait_chars(runtime, 1); });

line_149:
    numbered_line(runtime, 149);
    if (test_step(runtime, 149, [&] { return d.last_key == "+"; })) {
        step(runtime, 149, [&] { d.choice = d.choice + 1; });
        // Past the last label the choice wraps: 5 + 1 = 6 becomes 1. The "-" branch does the
        // reverse, from 0 to 5.
        if (test_step(runtime, 149, [&] { return d.choice > 5; })) {
            step(runtime, 149, [&] { d.choice = 1; });
        }
        move_marker(runtime, 149, "     ");
    }
    if (test_step(runtime, 149, [&] { return d.last_key == "-"; })) {
        step(runtime, 149, [&] { d.choice = d.choice - 1; });
        if (test_step(runtime, 149, [&] { return d.choice < 1; })) {
            step(runtime, 149, [&] { d.choice = 5; });
        }
        move_marker(runtime, 149, "        ");
    }
    step(runtime, 149, [&] { locate_cursor(runtime, as_integer(d.form_row + 8), as_integer(d.form_col)); });
    print_staying(runtime, 149, count_confirmation);
    if (!test_step(runtime, 149, [&] { return to_upper(d.last_key) == "S"; })) {
        goto line_148;
    }

    numbered_line(runtime, 5);
    print_number_item(runtime, 5, d.choice);
    end_printed_line(runtime, 5);
    // Choice 3 gives 30 readings, the number on the third label.
    step(runtime, 5, [&] { d.readings_total = 10 * d.choice; });
    step(runtime, 5, [&] { clear_screen(runtime); });
}

} // namespace

void title_name_and_count_screens(DrillRuntime& runtime)
{
    title_screen(runtime);
    name_screen(runtime);
    count_screen(runtime);
}
