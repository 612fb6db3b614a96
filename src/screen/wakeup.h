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

#include "platform/clock.h"
#include "platform/drill_hand_back.h"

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

// The drill thread rests on one when it waits: a key press, a trap, an error
// or a stop wakes it.
struct DrillWakeup : Wakeup {
    // Whether the drill rests now. A rest reports itself: under the mutex it
    // notes the wake-up count it rests past and notifies `rested`, on which a
    // test harness waits to learn that the drill rests with nothing to do.
    std::atomic<bool> resting { false };
    std::uint64_t resting_past = 0;
    std::condition_variable rested;
    // Null where the drill has a thread of its own, which blocks in its
    // rests. Otherwise a rest hands the thread back, again and again, until it
    // is woken or its deadline has passed. Chosen with the platform's
    // services at start-up (PlatformServices::hand_back).
    DrillHandBack* hand_back = nullptr;
};

// Whether the drill rests and nothing has woken it since its rest began.
// Under the mutex, or on the thread the drill's fiber hands back to.
[[nodiscard]] inline bool rests_unwoken(const DrillWakeup& wakeup)
{
    return wakeup.resting.load(std::memory_order_relaxed) && wakeup.generation == wakeup.resting_past;
}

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
// Rests in a wait for the clock to reach a time, past the wake-up `mark`:
// on a clock that moves on its own at most `look_again`, after which the
// wait looks at it again; on one that moves only when it is moved, until
// woken, since whoever moves it wakes the drill. A key, a trap or a stop
// ends either rest at once.
void rest_for_clock(DrillWakeup& wakeup, const Clock& clock, std::uint64_t mark, std::chrono::microseconds look_again);

struct MainLoopWakeup : Wakeup {
    // Set by the main loop, sequentially consistent with the page's change
    // count: a drawing that misses the flag is seen by the loop's next look.
    std::atomic<bool> waiting_for_page { false };
};

inline void wake_main_loop(MainLoopWakeup& wakeup)
{
    wake(wakeup);
}
