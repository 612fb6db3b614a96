#pragma once
// The flags that end the program: its end asked for (a key, the window's
// close), the threads that have come to rest for the end, and the exit code.
// Written by one thread and polled by the others; the stop itself is the
// screen's (screen/shutdown_state.h).

#include <atomic>
#include <cstdint>

enum ParkedThread : std::uint32_t { parked_drill = 1, parked_timer = 2 };

struct ProgramEndFlags {
    std::atomic<std::uint8_t> end_requested { 0 };
    std::atomic<std::uint32_t> close_requested { 0 };
    std::atomic<std::uint32_t> parked_threads { 0 };
    std::atomic<std::int32_t> exit_code { 0 };
    // Test harness only: lets a parked drill thread unwind and end instead of
    // sleeping until the process ends.
    std::atomic<bool> release_parked_threads { false };
};
