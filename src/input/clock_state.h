#pragma once
// The random generator's state and the clock's base, fixed at start-up.

#include <cstdint>

struct ClockState {
    std::uint32_t random_seed = 0x50000; // 24 significant bits
    std::uint32_t start_clock = 0;       // process milliseconds at the start instant
    std::uint32_t start_ms = 0;          // local time of day of the start instant, in milliseconds
};
