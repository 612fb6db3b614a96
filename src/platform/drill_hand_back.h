#pragma once
// How the drill rests when it shares its thread with whoever wakes it. On a
// desktop the drill has a thread of its own, which blocks in a rest until a
// key, a due time or a stop wakes it: no hand-back. In the browser there is
// only the page's thread, and a fuzz target runs the drill on a fiber of its
// own thread: there a rest hands the thread back to the page (or the test),
// which resumes the drill once it has been woken or its rest is due.

#include <chrono>
#include <optional>

class DrillHandBack {
public:
    virtual ~DrillHandBack() = default;
    // On the drill, outside any lock: gives the thread back and returns when
    // the drill is resumed. `due` is when the rest ends by itself; nothing
    // when only a wake-up ends it.
    virtual void hand_back(std::optional<std::chrono::steady_clock::time_point> due) = 0;
};
