/*
 * Puts threads to rest on a condition variable and wakes them through a generation number kept
 * under the same mutex. A caller takes the number as its mark, looks for work, then rests until
 * the number differs from the mark. The drill's variants also report their rest to a harness.
 */
#include "screen/wakeup.h"

void wake(Wakeup& wakeup)
{
    {
        std::lock_guard lock(wakeup.mutex);
        ++wakeup.generation;
    }
    // Notified once the mutex is free, so that a woken thread does not block on it straight away.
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
    // Checked before the first block too: with mark 4 and generation already 5 the rest returns at
    // once.
    const auto woken = [&] { return wakeup.generation != mark; };
    if (deadline) {
        wakeup.condition.wait_until(lock, *deadline, woken);
    } else {
        wakeup.condition.wait(lock, woken);
    }
}

void wake_drill(DrillWakeup& wakeup)
{
    wake(wakeup);
}

std::uint64_t wake_mark(DrillWakeup& wakeup)
{
    return wake_count(wakeup);
}

namespace {

void rest(DrillWakeup& wakeup, std::uint64_t mark, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::unique_lock lock(wakeup.mutex);
    wakeup.resting.store(true, std::memory_order_relaxed);
    wakeup.resting_past = mark;
    wakeup.rested.notify_all();
    const auto woken = [&] { return wakeup.generation != mark; };
    if (wakeup.hand_back) {
        while (!woken() && (!deadline || std::chrono::steady_clock::now() < *deadline)) {
            // The mutex is let go while the thread is handed back, since wake and wake_count need
            // it and would otherwise block.
            lock.unlock();
            wakeup.hand_back->hand_back(deadline);
            lock.lock();
        }
    } else if (deadline) {
        wakeup.condition.wait_until(lock, *deadline, woken);
    } else {
        wakeup.condition.wait(lock, woken);
    }
    wakeup.resting.store(false, std::memory_order_relaxed);
}

} // namespace

void rest_until_woken(DrillWakeup& wakeup, std::uint64_t mark, std::chrono::microseconds limit)
{
    rest(wakeup, mark, std::chrono::steady_clock::now() + limit);
}

void rest_until_woken(DrillWakeup& wakeup, std::uint64_t mark)
{
    rest(wakeup, mark, std::nullopt);
}

void rest_until_woken(DrillWakeup& wakeup, std::chrono::microseconds limit)
{
    // Taking the mark here means that earlier wake-ups do not end this rest.
    rest_until_woken(wakeup, wake_mark(wakeup), limit);
}

void rest_for_clock(DrillWakeup& wakeup, const Clock& clock, std::uint64_t mark, std::chrono::microseconds look_again)
{
    if (clock.moves_on_its_own()) {
        rest_until_woken(wakeup, mark, look_again);
    } else {
        rest_until_woken(wakeup, mark);
    }
}
