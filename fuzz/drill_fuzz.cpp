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

#include "drill_harness.h"
#include "input/keyboard.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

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

void check_drill(DrillHarness& harness, std::size_t operation)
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
    if (harness.runtime->shutdown.end_requested != 0 || harness.runtime->events.paused) {
        return;
    }
    // The drill's variables, read while it rests: holding the lock its rest
    // waits on keeps it from leaving the rest while we read.
    std::lock_guard lock(harness.runtime->wakeup.mutex);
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
}

void press(DrillHarness& harness, KeyCode code)
{
    key_down(*harness.runtime, code);
    key_up(*harness.runtime, code);
}

// The opening animation waits 10 ms of clock time between its frames.
void skip_opening_animation(DrillHarness& harness)
{
    for (int frame = 0; frame <= 16; ++frame) {
        check_drill(harness, 0);
        harness.platform.clock.advance(20);
    }
    check_drill(harness, 0);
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
        if (runtime.shutdown.end_requested == 0) {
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
    DrillHarness harness;
    harness.start();
    skip_opening_animation(harness);
    for (std::size_t i = 0; i + 1 < input.size(); i += 2) {
        const bool goes_on = run_operation(harness, input[i], input[i + 1]);
        check_drill(harness, i / 2 + 1);
        if (!goes_on || harness.runtime->shutdown.end_requested != 0) {
            break;
        }
    }
    return 0;
}
