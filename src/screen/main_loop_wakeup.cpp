/*
 * Uses a generation counter so that a wake-up sent between taking the mark and resting is not
 * lost.
 */
#include "screen/main_loop_wakeup.h"

void wake_main_loop(MainLoopWakeup& wakeup)
{
    {
        std::lock_guard lock(wakeup.mutex);
        ++wakeup.generation;
    }
    wakeup.condition.notify_all();
}

std::uint64_t main_loop_mark(MainLoopWakeup& wakeup)
{
    std::lock_guard lock(wakeup.mutex);
    return wakeup.generation;
}

void rest_main_loop(MainLoopWakeup& wakeup, std::uint64_t mark,
    std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::unique_lock lock(wakeup.mutex);
    // Also filters spurious wake-ups; a mark that is already outdated returns without sleeping.
    const auto woken = [&] { return wakeup.generation != mark; };
    if (deadline) {
        wakeup.condition.wait_until(lock, *deadline, woken);
    } else {
        wakeup.condition.wait(lock, woken);
    }
}
