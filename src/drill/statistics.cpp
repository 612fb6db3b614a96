// The end of a run: the statistics, the printed report; and the drill's two
// handlers, the exit question (F1) and the error handler.

#include "drill/drill.h"
#include "drill/printer_page.h"
#include "drill/steps.h"
#include "input/error_report.h"
#include "input/key_input.h"
#include "input/program_end.h"
#include "platform/round_results.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <algorithm>

namespace {

// Closes a run by showing its results, handing them to the results keeper and the host, and
// printing them if the student asks. Right and wrong answers sit in two lists counted from 1, each
// with a parallel array that gives the reading an answer belongs to; that number finds the correct
// measure in right_measures. Screen and paper use the same headings and the same lookups but lay
// out their lines separately. The exit question and the error handler at the end stand apart from
// this path and can interrupt it between steps.
const ByteString heading = "       *******************   STATISTICHE  *********************";
const ByteString name_label = "                          NOME:";
const ByteString right_heading = "                  RISPOSTE ESATTE:";
const ByteString wrong_heading = "                   RISPOSTE ERRATE:";
// Stands between an answer and its correct measure, on screen and on paper.
const ByteString measure_mark(1, '\xAF');

// Under the name, where the plain drill leaves the line empty: the caliper
// and the options of the run when they are not the plain drill's.
bool names_the_caliper(const DrillState& d)
{
    // One departure is enough: the default caliper is still named when the zero error or the
    // explanations are on.
    return !is_default_caliper(d.caliper) || d.zero_error || d.explain;
}

// The caliper and its options in words, for the results' line and file.
ByteString caliper_words(const DrillState& d)
{
    // The number is trimmed so that no leading blank comes between "1/" and the divisions. With 20
    // divisions and both options on, the result is "NONIO 1/20, ERRORE DI ZERO, SPIEGAZIONI".
    return "NONIO 1/" + trim_left(format_number(static_cast<float>(d.caliper.divisions)))
        + (d.zero_error ? ", ERRORE DI ZERO" : "") + (d.explain ? ", SPIEGAZIONI" : "");
}

ByteString caliper_line(const DrillState& d)
{
    return "                       CALIBRO: " + caliper_words(d);
}

// A list entry's text, empty where the index is outside the list (the error
// is raised by list_entry).
ByteString entry_text(DrillRuntime& runtime, DrillList& list, float index)
{
    const ByteString* entry = list_entry(runtime, list, index);
    return entry != nullptr ? *entry : ByteString();
}

// The correct measure printed beside the i-th answer of a list: the measure
// of the reading that answer belongs to.
ByteString measure_of_answer(DrillRuntime& runtime, const std::array<float, drill_list_size>& readings, float index)
{
    DrillState& d = runtime.drill;
    const std::int32_t i = as_integer(index);
    // Checked here because `readings` is indexed directly below; the reading number found there
    // gets its own check in list_entry.
    if (i < 0 || i >= drill_list_size) {
        raise_error(runtime, subscript_out_of_range_error);
        return {};
    }
    // Two lookups in a row: if the second answer in the list belongs to reading 5, readings[2] is
    // 5 and the result is right_measures[5].
    return entry_text(runtime, d.right_measures, readings[static_cast<std::size_t>(i)]);
}

void answer_list_on_screen(DrillRuntime& runtime, DrillList& answers,
    const std::array<float, drill_list_size>& readings, float count, float answer_colour)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 100;
    counted_loop(runtime, line, d.loop_index, 1, count, 1, [&] {
        // The line count goes up at entries 4, 8, 12 and so on. It isn't set back between the two
        // lists, so the wrong answers go on from the count the right ones reached.
        if (test_step(runtime, line, [&] { return remainder_of(d.loop_index, 4) == 0; })) {
            step(runtime, line, [&] { d.list_lines = d.list_lines + 1; });
        }
        if (test_step(runtime, line, [&] { return d.list_lines == 20; })) {
            step(runtime, line, [&] { d.last_key = wait_chars(runtime, 1); });
            step(runtime, line, [&] { locate_cursor(runtime, 7, 1); });
        }
        step(runtime, line, [&] { set_color(runtime, as_integer(answer_colour), 0, 0, foreground_given); });
        ByteString answer;
        // Fetched in a step of its own, so an index error is dealt with before the text is
        // printed. If the step runs again, it simply overwrites `answer`.
        step(runtime, line, [&] { answer = entry_text(runtime, answers, d.loop_index); });
        print_staying(runtime, line, answer);
        // The mark and the measure are in colour 15 in both lists; only the answer takes the
        // caller's colour, 7 for right answers and 15 for wrong ones.
        step(runtime, line, [&] { set_color(runtime, 15, 0, 0, foreground_given); });
        print_staying(runtime, line, measure_mark);
        ByteString measure;
        step(runtime, line, [&] { measure = measure_of_answer(runtime, readings, d.loop_index); });
        print_staying(runtime, line, measure);
        // Moves on to the next print zone, so that entries of different lengths still line up in
        // columns.
        step(runtime, line, [&] { print_zone_tab(runtime); });
    });
}

void statistics_screen(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 100;
    d.view_name = "statistiche delle letture";
    numbered_line(runtime, line);
    step(runtime, line, [&] { clear_screen(runtime); });
    print_line(runtime, line, heading);
    end_printed_line(runtime, line);
    print_item(runtime, line, "NUMERO LETTURE:");
    print_number_item(runtime, line, d.readings_total);
    print_item(runtime, line, "    NUMERO ERRORI:");
    print_number_item(runtime, line, d.wrong_count);
    end_printed_line(runtime, line);
    print_item(runtime, line, name_label);
    print_item(runtime, line, d.student_name);
    end_printed_line(runtime, line);
    // The line is ended below in either case, so a plain run shows an empty line here.
    if (names_the_caliper(d)) {
        print_item(runtime, line, caliper_line(d));
    }
    end_printed_line(runtime, line);
    // Fixes the top of the lists at row 7 whatever was printed above; answer_list_on_screen goes
    // back to the same row after its pause.
    step(runtime, line, [&] { locate_cursor(runtime, 7, 1); });
    print_line(runtime, line, right_heading);
    answer_list_on_screen(runtime, d.right_answers, d.right_answer_reading, d.right_count, 7);
    end_printed_line(runtime, line);
    print_line(runtime, line, wrong_heading);
    answer_list_on_screen(runtime, d.wrong_answers, d.wrong_answer_reading, d.wrong_count, 15);
    end_printed_line(runtime, line);
    end_printed_line(runtime, line);
    // Only the question is shown here; statistics_and_report reads the reply.
    print_line(runtime, line, "     STAMPARE I RISULTATI?   [S/N]");
}

// The answer given to reading `reading` in one of the answer lists, if it is there.
const ByteString* answer_to_reading(
    const DrillList& answers, const std::array<float, drill_list_size>& readings, float count, std::int32_t reading)
{
    // Entry 0 is not used, so the highest valid index is drill_list_size - 1, and a larger count
    // is cut to it.
    const std::int32_t last = std::min(as_integer(count), drill_list_size - 1);
    for (std::int32_t i = 1; i <= last; ++i) {
        if (as_integer(readings[static_cast<std::size_t>(i)]) == reading) {
            // The first match wins. The pointer leads into the caller's list, so it must not
            // outlive that list; round_results copies the text at once.
            return &answers[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

RoundResults round_results(const DrillState& d)
{
    RoundResults round;
    round.student = d.student_name;
    round.options = caliper_words(d);
    round.readings = as_integer(d.readings_total);
    round.errors = as_integer(d.wrong_count);
    // The same cap keeps the direct indexing of right_measures inside the list, since no error is
    // raised on this path. A larger readings_total still goes into round.readings in full, with
    // fewer rows.
    for (std::int32_t reading = 1; reading <= std::min(round.readings, drill_list_size - 1); ++reading) {
        ReadingResult row;
        row.number = reading;
        row.right_measure = d.right_measures[static_cast<std::size_t>(reading)];
        // The right answers are searched first, so they win if both lists hold the reading. A
        // reading found in neither still gets its row, with number and measure but no answer
        // filled in.
        if (const ByteString* right
            = answer_to_reading(d.right_answers, d.right_answer_reading, d.right_count, reading)) {
            row.answer = *right;
            row.right = true;
        } else if (const ByteString* wrong
            = answer_to_reading(d.wrong_answers, d.wrong_answer_reading, d.wrong_count, reading)) {
            row.answer = *wrong;
        }
        round.rows.push_back(std::move(row));
    }
    return round;
}

// Each item of a printed line goes out on its own; a number is its printed
// form and one space.
void printed(DrillRuntime& runtime, std::int32_t line, const ByteString& text)
{
    // One item to a step means that after a printer error the repeated step sends this item again,
    // not the whole line or report.
    step(runtime, line, [&] { printer_print(runtime, text, false); });
}

void printed_end_of_line(DrillRuntime& runtime, std::int32_t line)
{
    step(runtime, line, [&] { printer_print(runtime, ByteString(), true); });
}

void printed_number(DrillRuntime& runtime, std::int32_t line, float value)
{
    step(runtime, line, [&] { printer_print(runtime, format_number(value) + " ", false); });
}

void answer_list_on_paper(DrillRuntime& runtime, DrillList& answers, const std::array<float, drill_list_size>& readings,
    float count, std::int32_t per_line, const ByteString& mark)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 1024;
    counted_loop(runtime, line, d.loop_index, 1, count, 1, [&] {
        // The break comes before the entry whose index is a multiple of per_line, so the first
        // line is one entry shorter: with 6 per line it holds entries 1 to 5, the next 6 to 11.
        if (test_step(runtime, line, [&] { return remainder_of(d.loop_index, static_cast<float>(per_line)) == 0; })) {
            printed_end_of_line(runtime, line);
        }
        // The mark goes out before every entry, not once a line. Right answers pass an empty one,
        // and the test saves sending an empty item for them.
        if (!mark.empty()) {
            printed(runtime, line, mark);
        }
        ByteString answer;
        step(runtime, line, [&] { answer = entry_text(runtime, answers, d.loop_index); });
        printed(runtime, line, answer);
        printed(runtime, line, measure_mark);
        ByteString measure;
        step(runtime, line, [&] { measure = measure_of_answer(runtime, readings, d.loop_index); });
        printed(runtime, line, measure);
        step(runtime, line, [&] { printer_zone_tab(runtime); });
    });
}

void printed_report(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 1024;
    numbered_line(runtime, line);
    printed(runtime, line, heading);
    printed_end_of_line(runtime, line);
    printed_end_of_line(runtime, line);
    printed(runtime, line, "NUMERO LETTURE:");
    printed_number(runtime, line, d.readings_total);
    printed(runtime, line, "    NUMERO ERRORI:");
    printed_number(runtime, line, d.wrong_count);
    printed_end_of_line(runtime, line);
    printed(runtime, line, name_label);
    printed(runtime, line, d.student_name);
    printed_end_of_line(runtime, line);
    if (names_the_caliper(d)) {
        printed(runtime, line, caliper_line(d));
    }
    printed_end_of_line(runtime, line);
    printed(runtime, line, right_heading);
    printed_end_of_line(runtime, line);
    // Right answers go six to a line without a mark, the wrong ones further down four to a line
    // with one.
    answer_list_on_paper(runtime, d.right_answers, d.right_answer_reading, d.right_count, 6, ByteString());
    printed_end_of_line(runtime, line);
    printed(runtime, line, wrong_heading);
    printed_end_of_line(runtime, line);
    answer_list_on_paper(runtime, d.wrong_answers, d.wrong_answer_reading, d.wrong_count, 4, ByteString(1, '\x0E'));
    printed_end_of_line(runtime, line);
    printed_end_of_line(runtime, line);
}

} // namespace

void statistics_and_report(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    statistics_screen(runtime);
    // Handed over at once: the keeper writes the file on a thread of its own.
    step(runtime, 100, [&] {
        // Done before the print question, so the round is handed over whichever way the student
        // answers. With no keeper set, the step does nothing.
        if (runtime.platform.results != nullptr) {
            runtime.platform.results->keep_round(round_results(d));
        }
    });
    tell_host(runtime, round_ended_event(d.student_name, as_integer(d.right_count), as_integer(d.wrong_count)));
    for (;;) {
        numbered_line(runtime, 1025);
        // Keys other than S and N are passed over without a message. Both answers return to the
        // caller; S prints the report first.
        step(runtime, 1025, [&] { d.last_key = wait_chars(runtime, 1); });
        if (test_step(runtime, 1025, [&] { return to_upper(d.last_key) == "S"; })) {
            printed_report(runtime);
            return;
        }
        if (test_step(runtime, 1025, [&] { return to_upper(d.last_key) == "N"; })) {
            return;
        }
    }
}

void exit_question(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 2000;
    d.view_name = "domanda di uscita";
    numbered_line(runtime, line);
    step(runtime, line, [&] { clear_screen(runtime); });
    for (int i = 0; i < 3; ++i) {
        end_printed_line(runtime, line);
    }
    print_line(runtime, line, "                       VOUI VERAMENTE USCIRE ? ([S/N]");
    for (;;) {
        numbered_line(runtime, 127);
        // Reads into reply_key, so last_key keeps what the interrupted screen had in it. An empty
        // poll matches neither letter and goes round again.
        poll_key(runtime, 127, d.reply_key, KeyWait::key_only);
        if (test_step(runtime, 127, [&] { return to_upper(d.reply_key) == "S"; })) {
            step(runtime, 127, [&] { end_program(runtime); });
        }
        if (test_step(runtime, 127, [&] { return to_upper(d.reply_key) == "N"; })) {
            // N takes one return point off before leaving; a bare return would leave it in place.
            step(runtime, 127, [&] { (void)pop_return_point(runtime); });
            return;
        }
    }
}

void drill_error_handler(DrillRuntime& runtime)
{
    const std::int32_t line = 12345;
    numbered_line(runtime, line);
    const std::int32_t number = runtime.error_trap.error_number;
    // These two numbers bring up the printer notice. Any other error shows nothing and goes
    // straight to the resume.
    if (test_step(runtime, line, [&] { return number == 27 || number == 24; })) {
        runtime.drill.view_name = "avviso della stampante";
        print_line(runtime, line, "       STAMPANTE NON COLLEGATA O CARTA ESURITA:");
        end_printed_line(runtime, line);
        end_printed_line(runtime, line);
        print_line(runtime, line, "       PROVVEDERE E PREMERE UN TASTO PER CONTINUARE");
        // Holds the resume back until the student has seen to the printer, as the failed step
        // would otherwise be tried again at once.
        step(runtime, line, [&] { (void)wait_chars(runtime, 1); });
    }
    // Resuming makes the step that raised the error run again from its beginning, so a report
    // stopped by the printer goes on with the item that failed.
    step(runtime, line, [&] { resume_after_error(runtime); });
}
