// The event check after a step: the pause, a stop, a pending error, and the
// key-trap handlers, which run as nested calls of the drill's main routine
// on the drill thread.

#include "input/traps.h"

#include "input/error_report.h"
#include "input/input_runtime.h"

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Takes one press off the first trap that is due and gives its handler.
std::optional<std::int32_t> take_due_key_trap(TrapState& traps)
{
    std::lock_guard lock(traps.key_traps_lock);
    for (std::size_t n = 1; n < traps.key_traps.size(); ++n) {
        KeyTrap& trap = traps.key_traps[n];
        if (trap.handler != 0 && trap.state == trap_on && trap.pending != 0) {
            --trap.pending;
            return trap.handler;
        }
    }
    return std::nullopt;
}

void run_key_trap_handler(InputRuntime& runtime, std::int32_t handler)
{
    // Handler 1 is the drill's exit question; no other handler has code.
    if (handler != 1) {
        return;
    }
    push_return_point(runtime, 0);
    runtime.traps.trap_entry = true;
    if (runtime.drill_main) {
        runtime.drill_main(runtime);
    }
}

void run_timer_traps(InputRuntime& runtime)
{
    // No timer handler has code: running one only takes its pending mark.
    std::lock_guard lock(runtime.traps.timer_traps_lock);
    for (TimerTrap& timer : runtime.traps.timer_traps) {
        if (timer.active != 0 && timer.handler != 0 && timer.state == trap_on && timer.pending != 0) {
            timer.pending = 0;
        }
    }
}

} // namespace

void dispatch_events(InputRuntime& runtime, std::int32_t line)
{
    runtime.events.pending_event.store(0, std::memory_order_relaxed);
    runtime.events.repeat_step = 0;
    // Paused: the key that ends the pause, or a stop, wakes the rest.
    for (;;) {
        const std::uint64_t mark = wake_mark(runtime.wakeup);
        if (runtime.shutdown.stop_requested.load(std::memory_order_acquire) != 0) {
            park_drill_thread(runtime);
        }
        if (!runtime.events.paused.load(std::memory_order_acquire)) {
            break;
        }
        rest_until_woken(runtime.wakeup, mark);
    }
    if (error_pending(runtime.errors)) {
        runtime.error_trap.report_line = line;
        error_report(runtime);
        if (runtime.error_trap.resume_requested) {
            runtime.error_trap.resume_requested = false;
            runtime.events.repeat_step = 1;
        }
        return;
    }
    run_traps(runtime);
}

void run_traps(InputRuntime& runtime)
{
    TrapState& traps = runtime.traps;
    // A nested dispatch made by a running handler's own steps finds the busy
    // flag set and leaves further presses for after that handler.
    while (!runtime.error_trap.in_error_handler && !traps.key_handler_busy) {
        const std::optional<std::int32_t> handler = take_due_key_trap(traps);
        if (!handler) {
            break;
        }
        traps.key_handler_busy = true;
        run_key_trap_handler(runtime, *handler);
        traps.key_handler_busy = false;
    }
    if (runtime.error_trap.in_error_handler) {
        return;
    }
    run_timer_traps(runtime);
}
