// Drives the running drill with arbitrary key streams and clock moves.
//
// An input is a list of two-byte operations (operation, argument); the low
// four bits of the operation choose what happens:
//   0..4  a character event c = argument, with the toolkit modifiers in
//         bits 4..6 of the operation, pressed and released
//   5     a key the drill acts on: "SsNn+-.0123456789", Enter, Backspace, "x"
//   6     a special-key event with toolkit key number = argument
//   7     a modifier pressed and held (argument picks which of the six)
//   8     a key released: a modifier, or any key the window delivers
//   9     Num Lock, Caps Lock or Scroll Lock pressed and released
//   10    Pause pressed and released
//   11    Alt+Enter
//   12    a stop key: Break, Alt+F4 or Ctrl+Scroll Lock; the input ends there
//   13    a burst of 16 to 46 presses of one drill key without waiting
//   14    the clock moved on
//   15    a drill key held down with auto-repeat, then released
// After each operation the drill must come back to a wait within a bounded
// time, show no error box, and keep its counters and indices in range.
//
// The bookkeeping is followed too: every verdict is noted as the drill makes
// it (the reading, the typed answer, the measure), and must be shown as
// such; the statistics, on the screen and in the drill's lists, and a printed
// report must hold exactly the verdicts of their series, in order, each
// answer beside its own measure, and the count of errors must be the count
// of wrong verdicts.

#include "drill_harness.h"
#include "input/keyboard.h"
#include "reading_support.h"
#include "screen/print_page.h"
#include "screen/screen_mode.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr auto rest_limit = std::chrono::seconds(10);
constexpr std::size_t longest_input = 512;

constexpr std::array<KeyCode, 6> modifier_keys
    = { key_left_shift, key_right_shift, key_left_ctrl, key_right_ctrl, key_left_alt, key_right_alt };
constexpr std::array<KeyCode, 3> lock_keys = { key_num_lock, key_caps_lock, key_scroll_lock };
constexpr std::array<KeyCode, 21> drill_keys
    = { 'S', 's', 'N', 'n', '+', '-', '.', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 13, 8, 'x', 0x3B00 };
constexpr std::array<std::uint32_t, 10> clock_moves = { 1, 10, 55, 100, 499, 500, 1000, 4999, 5000, 60000 };

[[noreturn]] void fail(const std::string& what, std::size_t operation)
{
    std::fprintf(stderr, "drill_fuzz: after operation %zu: %s\n", operation, what.c_str());
    std::abort();
}

// True once the drill rests at a wait with every key taken; keys that wait
// behind a timed wait move the clock on, as a student's waiting would. A
// paused drill waits for the next key; an ended one waits for nothing.
bool wait_for_rest(DrillHarness& harness)
{
    return harness.runtime->events.paused || harness.settle(rest_limit);
}

bool whole_in(float value, float low, float high)
{
    return value >= low && value <= high && std::floor(value) == value;
}

// The verdicts of the series under way, noted by the step observer as the
// drill makes them, read while the drill rests.
struct Verdict {
    float reading = 0;
    std::string answer;
    std::string measure;
    bool right = false;
};

struct Ledger {
    std::vector<Verdict> verdicts;
    float right_count = 0;
    float wrong_count = 0;
    std::int32_t last_line = 0;
    // The last verdict, still to be found on the screen; dropped when the
    // drill leaves the verdict's line first (the exit question clears it).
    bool verdict_to_see = false;
    // The statistics on view are still to be checked: set when the drill
    // comes to their line.
    bool statistics_to_check = false;
    // A report was printed since the ledger last looked at the printer
    // page, with these verdicts (the next series may have begun since).
    bool report_to_read = false;
    std::vector<Verdict> reported;
    std::string failure;
};

void note_step(Ledger& ledger, const DrillRuntime& runtime, std::int32_t line)
{
    const DrillState& d = runtime.drill;
    if (line != ledger.last_line) {
        if (line == 1024 && !ledger.report_to_read) {
            ledger.report_to_read = true;
            ledger.reported = ledger.verdicts;
        }
        if (line != 30) {
            ledger.verdict_to_see = false;
        }
        ledger.statistics_to_check = line == 100;
        ledger.last_line = line;
    }
    if (d.right_count == ledger.right_count && d.wrong_count == ledger.wrong_count) {
        return;
    }
    if (d.right_count == ledger.right_count + 1 && d.wrong_count == ledger.wrong_count) {
        ledger.verdicts.push_back({ d.reading, d.typed_text, d.right_text, true });
        ledger.verdict_to_see = true;
    } else if (d.wrong_count == ledger.wrong_count + 1 && d.right_count == ledger.right_count) {
        ledger.verdicts.push_back({ d.reading, d.typed_text, d.right_text, false });
        ledger.verdict_to_see = true;
    } else if ((d.right_count == 0 || d.right_count == ledger.right_count)
        && (d.wrong_count == 0 || d.wrong_count == ledger.wrong_count)) {
        // A new series clears the counters, one after the other.
        if (d.right_count == 0 && d.wrong_count == 0) {
            ledger.verdicts.clear();
        }
    } else if (ledger.failure.empty()) {
        ledger.failure = "the counters moved from " + std::to_string(ledger.right_count) + " right, "
            + std::to_string(ledger.wrong_count) + " wrong to " + std::to_string(d.right_count) + ", "
            + std::to_string(d.wrong_count) + " in one step";
    }
    ledger.right_count = d.right_count;
    ledger.wrong_count = d.wrong_count;
}

// The rows of a page as one text, a row after the other.
std::string page_text(const ScreenImage& page, std::uint8_t background, int rows)
{
    std::string text;
    for (int row = 1; row <= rows; ++row) {
        text += row_text(page, row, background);
    }
    return text;
}

// Whether the entries "answer»measure" of the verdicts of one kind follow
// each other in `text` from `from` on; moves `from` past the last.
bool holds_in_order(const std::string& text, std::size_t& from, const std::vector<Verdict>& verdicts, bool right,
    const std::string& mark)
{
    for (const Verdict& v : verdicts) {
        if (v.right != right) {
            continue;
        }
        const std::size_t at = text.find(mark + v.answer + '\xAF' + v.measure, from);
        if (at == std::string::npos) {
            return false;
        }
        from = at + 1;
    }
    return true;
}

std::size_t wrong_verdicts(const std::vector<Verdict>& verdicts)
{
    return static_cast<std::size_t>(
        std::count_if(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return !v.right; }));
}

// The number printed after `label` in `text`, or -1.
long number_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos) {
        return -1;
    }
    return std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

// The checks of the bookkeeping, made while the drill rests.
std::string check_bookkeeping(Ledger& ledger, DrillHarness& harness)
{
    Runtime& runtime = *harness.runtime;
    const DrillState& d = runtime.drill;
    if (!ledger.failure.empty()) {
        return ledger.failure;
    }
    if (ledger.verdict_to_see && ledger.last_line == 30) {
        ledger.verdict_to_see = false;
        const Verdict& v = ledger.verdicts.back();
        // Right within 0.01 mm: an answer this near must be right, one this far wrong.
        const double off = std::fabs(std::strtod(v.answer.c_str(), nullptr) - std::strtod(v.measure.c_str(), nullptr));
        if ((off < 0.005 && !v.right) || (off > 0.015 && v.right)) {
            return "the answer " + v.answer + " to the measure " + v.measure + " was judged "
                + (v.right ? "right" : "wrong");
        }
        const std::string screen = page_text(*visible_image(runtime), 0, 25);
        const std::string shown = v.right ? std::string("***  RISPOSTA ESATTA !! ***")
                                          : "*** RISPOSTA ERRATA *** : LA MISURA E'" + v.measure;
        if (screen.find(shown) == std::string::npos) {
            return "the verdict \"" + shown + "\" is not on the screen";
        }
    }
    if (ledger.statistics_to_check && d.readings_total > 0) {
        // The statistics: waiting for the print question, or for a key
        // after a screenful of the lists.
        std::size_t right = 0;
        for (const Verdict& v : ledger.verdicts) {
            if (v.right) {
                ++right;
                const std::size_t i = right;
                const std::size_t reading = static_cast<std::size_t>(d.right_answer_reading.at(i));
                if (d.right_answers.at(i) != v.answer || d.right_measures.at(reading) != v.measure) {
                    return "right answer " + std::to_string(i) + " is " + d.right_answers.at(i) + " for "
                        + d.right_measures.at(reading) + ", not " + v.answer + " for " + v.measure;
                }
            }
        }
        const std::size_t wrong = wrong_verdicts(ledger.verdicts);
        for (std::size_t i = 1, seen = 0; i <= ledger.verdicts.size(); ++i) {
            const Verdict& v = ledger.verdicts[i - 1];
            if (v.right) {
                continue;
            }
            ++seen;
            const std::size_t reading = static_cast<std::size_t>(d.wrong_answer_reading.at(seen));
            if (d.wrong_answers.at(seen) != v.answer || d.right_measures.at(reading) != v.measure) {
                return "wrong answer " + std::to_string(seen) + " is " + d.wrong_answers.at(seen) + " for "
                    + d.right_measures.at(reading) + ", not " + v.answer + " for " + v.measure;
            }
        }
        if (d.right_count != static_cast<float>(right) || d.wrong_count != static_cast<float>(wrong)) {
            return "the statistics count " + std::to_string(d.right_count) + " right and "
                + std::to_string(d.wrong_count) + " wrong of " + std::to_string(ledger.verdicts.size()) + " verdicts";
        }
        // Once the print question is up, the screen is whole and is read once.
        const std::string screen = page_text(*visible_image(runtime), 0, 25);
        if (screen.find("STAMPARE I RISULTATI?") != std::string::npos) {
            ledger.statistics_to_check = false;
        }
        if (ledger.verdicts.size() == static_cast<std::size_t>(d.readings_total)
            && screen.find("STAMPARE I RISULTATI?") != std::string::npos) {
            std::size_t from = 0;
            if (number_after(screen, "NUMERO ERRORI:") != static_cast<long>(wrong)
                || !holds_in_order(screen, from, ledger.verdicts, true, "")
                || !holds_in_order(screen, from, ledger.verdicts, false, "")) {
                return "the statistics on the screen do not hold the series' verdicts";
            }
        }
    }
    if (ledger.report_to_read && ledger.last_line != 1024 && runtime.printer.printer_page != nullptr) {
        ledger.report_to_read = false;
        // The report's head on the page; a report that began a new page is not read.
        const std::string paper = page_text(*runtime.printer.printer_page, paper_white, 60);
        const std::size_t head = paper.rfind("NUMERO LETTURE:");
        if (head != std::string::npos && harness.platform.printer.pages().empty()) {
            std::size_t from = head;
            if (number_after(paper.substr(head), "NUMERO ERRORI:") != static_cast<long>(wrong_verdicts(ledger.reported))
                || !holds_in_order(paper, from, ledger.reported, true, "")
                || !holds_in_order(paper, from, ledger.reported, false, "\x0E")) {
                return "the printed report does not hold the series' verdicts";
            }
        }
    }
    return {};
}

void check_drill(DrillHarness& harness, Ledger& ledger, std::size_t operation)
{
    if (!wait_for_rest(harness)) {
        fail("the drill did not come back to a wait", operation);
    }
    if (harness.process_ended != -1) {
        fail("the process was ended with status " + std::to_string(harness.process_ended.load()), operation);
    }
    if (!harness.platform.message_boxes.shown().empty()) {
        const RecordedMessageBox box = harness.platform.message_boxes.shown().front();
        fail("a message box was shown: " + box.caption + ": " + box.text, operation);
    }
    if (harness.runtime->program_end.end_requested != 0 || harness.runtime->events.paused) {
        return;
    }
    // The drill's variables, read while it rests: it runs on a fiber of this
    // thread, and only inside settle().
    const DrillState& d = harness.runtime->drill;
    std::string wrong;
    if (!whole_in(d.readings_total, 0, 50) || std::fmod(d.readings_total, 10.0F) != 0)
        wrong += " readings_total " + std::to_string(d.readings_total);
    if (!whole_in(d.right_count, 0, d.readings_total) || !whole_in(d.wrong_count, 0, d.readings_total)
        || d.right_count + d.wrong_count > d.readings_total)
        wrong += " right_count " + std::to_string(d.right_count) + " wrong_count " + std::to_string(d.wrong_count);
    if (!whole_in(d.reading, 0, d.readings_total + 1))
        wrong += " reading " + std::to_string(d.reading);
    if (!whole_in(d.choice, 1, 5))
        wrong += " choice " + std::to_string(d.choice);
    // The name takes keys while it has at most 20 bytes, and an extended key is two.
    if (d.typed_text.size() > 22)
        wrong += " typed_text of " + std::to_string(d.typed_text.size()) + " bytes";
    if (!wrong.empty()) {
        fail("out of range:" + wrong, operation);
    }
    if (const std::string failure = check_bookkeeping(ledger, harness); !failure.empty()) {
        fail(failure, operation);
    }
}

void press(DrillHarness& harness, KeyCode code)
{
    key_down(*harness.runtime, code);
    key_up(*harness.runtime, code);
}

// The opening animation waits 10 ms of clock time between its frames.
void skip_opening_animation(DrillHarness& harness, Ledger& ledger)
{
    for (int frame = 0; frame <= 16; ++frame) {
        check_drill(harness, ledger, 0);
        harness.platform.clock.advance(20);
    }
    check_drill(harness, ledger, 0);
}

// Returns false when the operation was a stop key, which ends the input.
bool run_operation(DrillHarness& harness, std::uint8_t operation, std::uint8_t argument)
{
    Runtime& runtime = *harness.runtime;
    switch (operation & 15) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        press(harness, key_code_of_character(argument, (operation >> 4) & 7));
        break;
    case 5:
        press(harness, drill_keys[argument % drill_keys.size()]);
        break;
    case 6:
        if (const KeyCode code = key_code_of_special_key(argument); code != 0) {
            press(harness, code);
        }
        break;
    case 7:
        key_down(runtime, modifier_keys[argument % modifier_keys.size()]);
        break;
    case 8:
        if (argument < 128) {
            key_up(runtime, modifier_keys[argument % modifier_keys.size()]);
        } else {
            key_up(runtime, drill_keys[argument % drill_keys.size()]);
        }
        break;
    case 9:
        press(harness, lock_keys[argument % lock_keys.size()]);
        break;
    case 10:
        press(harness, key_pause);
        break;
    case 11:
        key_down(runtime, key_left_alt);
        press(harness, 13);
        key_up(runtime, key_left_alt);
        break;
    case 12:
        switch (argument % 3) {
        case 0:
            key_down(runtime, key_break);
            break;
        case 1:
            key_down(runtime, key_right_alt);
            key_down(runtime, key_f4);
            break;
        default:
            key_down(runtime, key_left_ctrl);
            key_down(runtime, key_scroll_lock);
            break;
        }
        if (runtime.program_end.end_requested == 0) {
            fail("a stop key did not ask for the end", 0);
        }
        return false;
    case 13:
        for (int i = 0; i < 16 + (argument >> 3); ++i) {
            press(harness, drill_keys[argument % drill_keys.size()]);
        }
        break;
    case 14:
        harness.platform.clock.advance(clock_moves[argument % clock_moves.size()]);
        break;
    case 15: {
        const KeyCode code = drill_keys[argument % drill_keys.size()];
        for (int i = 0; i <= (argument >> 3); ++i) {
            key_down(runtime, code);
        }
        key_up(runtime, code);
        break;
    }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > longest_input) {
        return -1;
    }
    const std::span<const std::uint8_t> input(data, size);
    Ledger ledger; // outlives the drill thread, which the harness ends
    DrillHarness harness;
    harness.runtime->step_observer
        = [&ledger](DrillRuntime& runtime, std::int32_t line) { note_step(ledger, runtime, line); };
    harness.start_here();
    skip_opening_animation(harness, ledger);
    for (std::size_t i = 0; i + 1 < input.size(); i += 2) {
        const bool goes_on = run_operation(harness, input[i], input[i + 1]);
        check_drill(harness, ledger, i / 2 + 1);
        if (!goes_on || harness.runtime->program_end.end_requested != 0) {
            break;
        }
    }
    return 0;
}
