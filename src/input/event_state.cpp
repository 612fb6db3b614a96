#include "input/event_state.h"

void wake_drill(DrillWakeup& wakeup)
{
    {
        std::lock_guard lock(wakeup.mutex);
        ++wakeup.generation;
    }
    wakeup.condition.notify_all();
}

std::uint64_t wake_mark(DrillWakeup& wakeup)
{
    std::lock_guard lock(wakeup.mutex);
    return wakeup.generation;
}

void rest_until_woken(DrillWakeup& wakeup, std::uint64_t mark, std::chrono::microseconds limit)
{
    wakeup.rests.fetch_add(1, std::memory_order_relaxed);
    std::unique_lock lock(wakeup.mutex);
    wakeup.condition.wait_for(lock, limit, [&] { return wakeup.generation != mark; });
}

void rest_until_woken(DrillWakeup& wakeup, std::chrono::microseconds limit)
{
    rest_until_woken(wakeup, wake_mark(wakeup), limit);
}
