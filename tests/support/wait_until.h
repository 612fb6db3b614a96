#pragma once
// Waiting in a test for what another thread or process makes true, and the
// time limits such waits and the real-window tests' timings are held to.

#include <chrono>
#include <thread>

// How many times longer than in a normal build a test lets the program take
// to answer: the build sets it (tests/CMakeLists.txt), 1 but under a
// sanitizer, whose program runs several times slower. The Windows and web
// test builds, never sanitized, leave it at 1.
#ifdef CALIBRO_TIME_LIMIT_FACTOR
inline constexpr int time_limit_factor = CALIBRO_TIME_LIMIT_FACTOR;
#else
inline constexpr int time_limit_factor = 1;
#endif

// A time limit for the program's answer, as this build allows it.
template <typename Rep, typename Period>
[[nodiscard]] constexpr std::chrono::duration<Rep, Period> scaled(std::chrono::duration<Rep, Period> limit)
{
    return limit * time_limit_factor;
}

// Polls `condition` every `poll` until it holds or `timeout` has passed;
// returns whether it held.
template <typename Condition>
[[nodiscard]] bool wait_until(Condition condition, std::chrono::milliseconds timeout = scaled(std::chrono::seconds(5)),
    std::chrono::milliseconds poll = std::chrono::milliseconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
}
