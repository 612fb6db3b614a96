#pragma once
// Key traps, timer traps and the return stack of subroutine calls.
//
// The key-trap table is read and written by the window thread (a press that
// fires a trap) and the drill thread (binding, switching, running); both go
// through `key_traps_lock`. The return stack and the busy flag belong to the
// drill thread.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

enum TrapSwitchState : std::uint8_t { trap_off = 0, trap_on = 1, trap_stopped = 2 };

struct KeyTrap {
    std::int32_t handler = 0; // 0 unbound
    std::uint64_t argument = 0;
    std::uint8_t state = trap_off;
    std::uint8_t pending = 0;
    std::uint32_t code = 0;
    std::uint32_t alt_code = 0;
};

struct TimerTrap {
    std::uint8_t active = 0;
    std::int32_t handler = 0;
    std::uint64_t argument = 0;
    std::uint8_t state = trap_off;
    std::uint8_t pending = 0;
    double interval_seconds = 0.0;
    double last_firing = 0.0;
};

struct TrapState {
    std::mutex key_traps_lock;
    std::array<KeyTrap, 32> key_traps {};
    std::mutex timer_traps_lock;
    std::vector<TimerTrap> timer_traps;
    // The timer thread rests on it until a trap is due; a change of the
    // table or a stop wakes it.
    std::condition_variable timer_traps_changed;
    bool key_handler_busy = false;
    // Set before the drill's main routine is entered to run key-trap handler 1.
    bool trap_entry = false;
    // The return points; grows by doubling when full.
    std::vector<std::uint32_t> return_stack;
    std::size_t return_count = 0;
};
