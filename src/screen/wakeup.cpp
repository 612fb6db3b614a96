#include "screen/wakeup.h"

void wake(Wakeup& wakeup)
{
    {
        std::lock_guard lock(wakeup.mutex);
        ++wakeup.generation;
    }
    wakeup.condition.notify_all();
}

std::uint64_t wake_count(Wakeup& wakeup)
{
    std::lock_guard lock(wakeup.mutex);
    return wakeup.generation;
}

void rest_after(Wakeup& wakeup, std::uint64_t mark, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::unique_lock lock(wakeup.mutex);
    const auto woken = [&] { return wakeup.generation != mark; };
    if (deadline) {
        wakeup.condition.wait_until(lock, *deadline, woken);
    } else {
        wakeup.condition.wait(lock, woken);
    }
}
