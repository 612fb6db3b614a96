// The ends of the drill and timer threads: both mark themselves in
// parked_threads, which the shutdown waits on. The drill thread then sleeps
// until the process ends; the timer thread returns.

#include "input/traps.h"

#include "runtime.h"

#include <chrono>
#include <thread>

void park_drill_thread(Runtime& runtime)
{
    runtime.shutdown.parked_threads.fetch_or(parked_drill, std::memory_order_acq_rel);
    for (;;) {
        // The only way out, and only for a test harness that must end the
        // thread it runs the drill on; the program itself never sets it.
        if (runtime.shutdown.release_parked_threads.load(std::memory_order_acquire)) {
            throw DrillThreadReleased{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

namespace {

void mark_due_timer_traps(Runtime& runtime)
{
    std::lock_guard lock(runtime.traps.timer_traps_lock);
    bool marked = false;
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
    }
    if (marked) {
        runtime.events.pending_event.store(1, std::memory_order_release);
    }
}

} // namespace

void run_timer_thread(Runtime& runtime)
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mark_due_timer_traps(runtime);
        if (runtime.shutdown.stop_requested.load(std::memory_order_acquire) != 0) {
            runtime.shutdown.parked_threads.fetch_or(parked_timer, std::memory_order_acq_rel);
            return;
        }
    }
}
