#pragma once
// Flags that reach the drill from other threads, and the way a waiting drill
// rests without spinning: a key press, a trap, an error or a stop wakes it.

#include "screen/wakeup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

struct DrillWakeup : Wakeup {
    // Whether the drill rests now. A rest reports itself: under the mutex it
    // notes the wake-up count it rests past and notifies `rested`, on which a
    // test harness waits to learn that the drill rests with nothing to do.
    std::atomic<bool> resting { false };
    std::uint64_t resting_past = 0;
    std::condition_variable rested;
};

// Wakes a drill thread resting in rest_until_woken.
void wake_drill(DrillWakeup& wakeup);
// How often the drill has been woken so far. A wait takes it before it looks
// for a key, so that a key arriving between the look and the rest ends the rest.
[[nodiscard]] std::uint64_t wake_mark(DrillWakeup& wakeup);
// Rests at most `limit`, returning at once when woken since `mark` was taken.
void rest_until_woken(DrillWakeup& wakeup, std::uint64_t mark, std::chrono::microseconds limit);
// Rests until woken since `mark` was taken, however long that takes: for a
// wait that only a key, a trap, the end of the pause or a stop can end,
// every one of which wakes the drill.
void rest_until_woken(DrillWakeup& wakeup, std::uint64_t mark);
// Rests at most `limit`, returning early when woken after the call began.
void rest_until_woken(DrillWakeup& wakeup, std::chrono::microseconds limit);

struct EventFlags {
    std::atomic<std::int32_t> pending_event { 0 };
    std::int32_t repeat_step = 0; // drill thread only
    std::atomic<bool> paused { false };
};
