#include "drill/drill.h"

#include "drill/steps.h"
#include "input/clock_random.h"
#include "input/key_input.h"
#include "platform/floating_point.h"
#include "screen/byte_string.h"
#include "screen/screen_mode.h"

namespace {

void start_up(DrillRuntime& runtime)
{
    DrillState& d = runtime.drill;
    const std::int32_t line = 1;
    step(runtime, line, [&] { switch_timer_trap(runtime, 0, trap_action_on, false); });
    step(runtime, line, [&] { clear_screen(runtime); });
    step(runtime, line, [&] { runtime.error_trap.error_handler = 1; });
    step(runtime, line, [&] { switch_key_trap(runtime, 1, trap_action_on); });
    step(runtime, line, [&] { set_key_trap(runtime, 1, 1, 0); });
    step(runtime, line, [&] { d.screen_mode = 9; });
    step(runtime, line, [&] { set_screen_mode(runtime, as_integer(d.screen_mode), 0, 0, 0, 0, mode_given); });
    step(runtime, line, [&] { d.object_colour = 9; });
    step(runtime, line, [&] { d.outline_colour = 2; });
    step(runtime, line, [&] { d.scale_top = 80; });
    step(runtime, line, [&] { d.label_row = 9; });
    step(runtime, line, [&] { d.form_row = 5; });
    step(runtime, line, [&] { d.form_col = 15; });
    step(runtime, line, [&] { d.blank_field = spaces(30); });
    step(runtime, line, [&] { d.readings_total = 0; });
    step(runtime, line, [&] { d.choice = 1; });
    step(runtime, line, [&] { d.prev_choice = 0; });
    opening_animation(runtime);
}

} // namespace

void timed_pause(DrillRuntime& runtime, unsigned return_point)
{
    DrillState& d = runtime.drill;
    const std::int32_t first = return_point == 1 ? 1000 : 1001;
    const std::int32_t last = return_point == 1 ? 1003 : 1004;
    step(runtime, first, [&] { push_return_point(runtime, return_point); });
    numbered_line(runtime, first);
    step(runtime, first, [&] { d.wait_start = static_cast<float>(timer_seconds(runtime)); });
    for (;;) {
        // Taken before the look at the clock, so that a move of the clock
        // after the look ends the poll's rest. A clock that moves only when
        // it is moved wakes the drill once per move, and when F1 is taken
        // in the loop's test the exit question's own rests use up that
        // wake-up: a mark taken after the question would rest past a pause
        // that is over.
        const std::uint64_t mark = wake_mark(runtime.wakeup);
        if (!test_step(runtime, first, [&] { return seconds_since(runtime, d.wait_start) < 5.0; })) {
            break;
        }
        poll_key(runtime, first, d.last_key, KeyWait::key_or_clock, mark);
        if (test_step(runtime, first, [&] { return !d.last_key.empty(); })) {
            break;
        }
    }
    numbered_line(runtime, last);
    step(runtime, last, [&] { d.last_key = " "; });
    step(runtime, last, [&] { (void)pop_return_point(runtime); });
}

void drill_main(DrillRuntime& runtime)
{
    use_extended_precision_floating_point();
    install_arithmetic_fault_handler(runtime);
    if (runtime.error_trap.error_entry) {
        runtime.error_trap.error_entry = false;
        drill_error_handler(runtime);
        return;
    }
    if (runtime.traps.trap_entry) {
        runtime.traps.trap_entry = false;
        exit_question(runtime);
        return;
    }
    start_up(runtime);
    for (;;) {
        title_name_and_count_screens(runtime);
        counted_loop(runtime, 1026, runtime.drill.reading, 1.0, runtime.drill.readings_total, 1.0,
            [&] { one_reading(runtime); });
        statistics_and_report(runtime);
    }
}

void install_drill(DrillRuntime& runtime)
{
    // Input enters the drill with its own record, which is this one's.
    runtime.drill_main = [](InputRuntime& input) { drill_main(static_cast<DrillRuntime&>(input)); };
}
