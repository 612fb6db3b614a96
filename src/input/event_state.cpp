#include "input/event_state.h"

void wake_drill(DrillWakeup& wakeup)
{
    {
        std::lock_guard lock(wakeup.mutex);
        ++wakeup.generation;
    }
    wakeup.condition.notify_all();
}

void rest_until_woken(DrillWakeup& wakeup, std::chrono::microseconds limit)
{
    wakeup.rests.fetch_add(1, std::memory_order_relaxed);
    std::unique_lock lock(wakeup.mutex);
    const std::uint64_t seen = wakeup.generation;
    wakeup.condition.wait_for(lock, limit, [&] { return wakeup.generation != seen; });
}
