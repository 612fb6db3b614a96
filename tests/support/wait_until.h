#pragma once
// Waiting in a test for what another thread or process makes true.

#include <chrono>
#include <thread>

// Polls `condition` every `poll` until it holds or `timeout` has passed;
// returns whether it held.
template <typename Condition>
[[nodiscard]] bool wait_until(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5),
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
