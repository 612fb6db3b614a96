#pragma once
// The main-loop thread: a 16 ms cycle that makes a frame every second cycle,
// gives the printer page its ten-second rule, polls the lock keys, and
// shuts the program down once it is to end.

#include <cstdint>

struct Runtime;
struct LockToggles;
class KeyboardStateReader;

// Runs the cycle until the program is to end, then shuts down. Returns only
// where ending the process returns (a test's process double).
void run_main_loop(Runtime& runtime, KeyboardStateReader* lock_keys);

enum class CycleOutcome { go_on, shut_down };

// One cycle after its sleep: the end check, the parity, the printer page,
// then a frame (parity 1) or the lock keys (parity 0).
[[nodiscard]] CycleOutcome main_loop_cycle(Runtime& runtime, std::int32_t& parity, KeyboardStateReader* lock_keys);

// Feeds a change of the Caps Lock or Num Lock toggle to key_down (on) or
// key_up (off); the held keys remember the toggles.
void update_lock_keys(Runtime& runtime, const LockToggles& toggles);

// Stops the drill and timer threads, waits until both are parked, prints a
// pending printer page and ends the process with exit_code.
void shut_down(Runtime& runtime);
