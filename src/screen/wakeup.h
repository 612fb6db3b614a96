#pragma once
// A thread's rest that other threads can end: a count of wake-ups under a
// mutex. The resting thread takes the count before it looks for work, so
// that a wake-up given after the look ends the rest that follows it.
//
// The main loop rests on one: a drawing that changed the visible page, a
// stop, a printed line, a mode change that needs frame production to stand
// aside, a frame that must be built anew wake it. Rare events always wake it
// (wake_main_loop); drawing is frequent, so a change of the visible page wakes
// it only while it waits for one (`waiting_for_page`), and otherwise it finds
// the change when it looks next.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

struct Wakeup {
    std::mutex mutex;
    std::condition_variable condition;
    std::uint64_t generation = 0;
};

void wake(Wakeup& wakeup);
// The wake-ups so far.
[[nodiscard]] std::uint64_t wake_count(Wakeup& wakeup);
// Rests until woken after `mark` was taken, or until `deadline` when one is given.
void rest_after(Wakeup& wakeup, std::uint64_t mark, std::optional<std::chrono::steady_clock::time_point> deadline);

struct MainLoopWakeup : Wakeup {
    // Set by the main loop, sequentially consistent with the page's change
    // count: a drawing that misses the flag is seen by the loop's next look.
    std::atomic<bool> waiting_for_page { false };
};

inline void wake_main_loop(MainLoopWakeup& wakeup)
{
    wake(wakeup);
}
