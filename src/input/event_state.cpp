/*
 * Wraps the wake-up primitives so that each rest is counted once and its limit becomes a
 * steady-clock deadline, which wall-clock changes don't move.
 */
#include "input/event_state.h"

void wake_drill(DrillWakeup& wakeup)
{
    wake(wakeup);
}

std::uint64_t wake_mark(DrillWakeup& wakeup)
{
    return wake_count(wakeup);
}

void rest_until_woken(DrillWakeup& wakeup, std::uint64_t mark, std::chrono::microseconds limit)
{
    wakeup.rests.fetch_add(1, std::memory_order_relaxed);
    rest_after(wakeup, mark, std::chrono::steady_clock::now() + limit);
}

void rest_until_woken(DrillWakeup& wakeup, std::chrono::microseconds limit)
{
    rest_until_woken(wakeup, wake_mark(wakeup), limit);
}
