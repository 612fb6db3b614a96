#pragma once
// How the main-loop thread sleeps while nothing it acts on changes, and how
// the other threads wake it: a drawing that changed the visible page, a
// stop, a printed line, a mode change that needs frame production to stand
// aside, a frame that must be built anew.
//
// Rare events always wake it (wake_main_loop). Drawing is frequent, so a
// change of the visible page wakes it only while it waits for one
// (`waiting_for_page`); otherwise it finds the change when it looks next.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

struct MainLoopWakeup {
    std::mutex mutex;
    std::condition_variable condition;
    std::uint64_t generation = 0;
    // Set by the main loop, sequentially consistent with the page's change
    // count: a drawing that misses the flag is seen by the loop's next look.
    std::atomic<bool> waiting_for_page { false };
};

// Wakes the main loop if it rests, or makes its next rest return at once.
void wake_main_loop(MainLoopWakeup& wakeup);
// The wake-ups so far: taken before the main loop looks at its work, so that
// anything signalled after the look ends the rest that follows it.
[[nodiscard]] std::uint64_t main_loop_mark(MainLoopWakeup& wakeup);
// Rests until woken after `mark`, or until `deadline` when one is given.
void rest_main_loop(MainLoopWakeup& wakeup, std::uint64_t mark,
    std::optional<std::chrono::steady_clock::time_point> deadline);
