#pragma once
// The flags that end the program and keep frames coming. Written by one
// thread and polled by the others.

#include <atomic>
#include <cstdint>

enum ParkedThread : std::uint32_t { parked_drill = 1, parked_timer = 2 };

struct ShutdownFlags {
    std::atomic<std::uint8_t> end_requested { 0 };
    std::atomic<std::uint32_t> close_requested { 0 };
    std::atomic<std::uint8_t> stop_requested { 0 };
    std::atomic<std::uint32_t> parked_threads { 0 };
    std::atomic<std::int32_t> exit_code { 0 };
    std::atomic<std::int32_t> main_loop_started { 0 };
    std::atomic<std::int32_t> autodisplay { 1 };
    // Test harness only: lets a parked drill thread unwind and end instead of
    // sleeping until the process ends.
    std::atomic<bool> release_parked_threads { false };
};
