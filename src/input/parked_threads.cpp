// The ends of the drill and timer threads: both mark themselves in
// parked_threads, which the shutdown waits on. The drill thread then rests
// until the process ends; the timer thread returns.

#include "input/traps.h"

#include "input/input_runtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

void park_drill_thread(InputRuntime& runtime)
{
    runtime.program_end.parked_threads.fetch_or(parked_drill, std::memory_order_acq_rel);
    for (;;) {
        const std::uint64_t mark = wake_mark(runtime.wakeup);
        // The only way out, and only for a test harness that must end the
        // thread it runs the drill on (and wakes it); the program itself
        // never sets it.
        if (runtime.program_end.release_parked_threads.load(std::memory_order_acquire)) {
            throw DrillThreadReleased {};
        }
        rest_until_woken(runtime.wakeup, mark);
    }
}

namespace {

// Marks the traps that are due, with the table locked. Returns how long until
// the next bound trap is due, nothing when none is bound and switched on.
std::optional<std::chrono::milliseconds> mark_due_timer_traps(InputRuntime& runtime)
{
    bool marked = false;
    std::optional<double> next_due;
    double now = -1.0; // read the clock only when a bound trap needs it
    for (TimerTrap& timer : runtime.traps.timer_traps) {
        if (timer.active == 0 || timer.handler == 0 || timer.state == trap_off) {
            continue;
        }
        if (now < 0.0) {
            now = runtime.platform.clock->process_milliseconds() / 1000.0;
        }
        if (now - timer.last_firing >= timer.interval_seconds) {
            timer.last_firing = now;
            timer.pending = 1;
            marked = true;
        }
        const double due_in = timer.last_firing + timer.interval_seconds - now;
        next_due = next_due ? std::min(*next_due, due_in) : due_in;
    }
    if (marked) {
        runtime.events.pending_event.store(1, std::memory_order_release);
    }
    if (!next_due) {
        return std::nullopt;
    }
    // At least a millisecond, the clock's step.
    return std::chrono::milliseconds(
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(*next_due * 1000.0))));
}

} // namespace

void run_timer_thread(InputRuntime& runtime)
{
    std::unique_lock lock(runtime.traps.timer_traps_lock);
    while (runtime.shutdown.stop_requested.load(std::memory_order_acquire) == 0) {
        if (const auto due_in = mark_due_timer_traps(runtime)) {
            runtime.traps.timer_traps_changed.wait_for(lock, *due_in);
        } else {
            runtime.traps.timer_traps_changed.wait(lock);
        }
    }
    lock.unlock();
    runtime.program_end.parked_threads.fetch_or(parked_timer, std::memory_order_acq_rel);
}

std::optional<std::chrono::milliseconds> look_at_timer_traps(InputRuntime& runtime)
{
    std::lock_guard lock(runtime.traps.timer_traps_lock);
    return mark_due_timer_traps(runtime);
}

void wake_timer_thread(InputRuntime& runtime)
{
    // Taken so that a wake between the thread's look and its rest is not lost.
    {
        std::lock_guard lock(runtime.traps.timer_traps_lock);
    }
    runtime.traps.timer_traps_changed.notify_all();
}
