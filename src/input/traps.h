#pragma once
// The event check after every step of the drill, key and timer traps, and
// the return stack of subroutine calls.

#include <chrono>
#include <cstdint>
#include <optional>

struct InputRuntime;

enum TrapAction : std::int32_t { trap_action_on = 1, trap_action_off = 2, trap_action_stop = 3, trap_action_free = 4 };

// Sets the start-up key codes of the key traps and the main timer entry.
void reset_traps(InputRuntime& runtime);

void set_key_trap(InputRuntime& runtime, std::int32_t n, std::int32_t handler, std::uint64_t argument);
void switch_key_trap(InputRuntime& runtime, std::int32_t n, std::int32_t action);
// Window thread: whether a key trap takes this press.
[[nodiscard]] bool take_key_trap(InputRuntime& runtime, std::uint32_t code);
void switch_timer_trap(InputRuntime& runtime, std::int32_t n, std::int32_t action, bool n_given);

void dispatch_events(InputRuntime& runtime, std::int32_t line);
// Key handler 1 pushes return point 0, sets trap_entry and calls
// runtime.drill_main, which clears trap_entry, runs the exit question and
// returns after popping the 0.
void run_traps(InputRuntime& runtime);

void push_return_point(InputRuntime& runtime, std::uint32_t point);
// Raises 3 and gives 0 when the stack is empty.
[[nodiscard]] std::uint32_t pop_return_point(InputRuntime& runtime);

// Marks the drill thread parked and sleeps until the process ends.
[[noreturn]] void park_drill_thread(InputRuntime& runtime);

// Thrown out of park_drill_thread only when program_end.release_parked_threads
// is set: the test harness's way to end the thread it runs the drill on.
// The program never sets it, so no exception leaves an operation there.
struct DrillThreadReleased { };

// The timer thread's loop: rests until a bound trap is due, marks it, and
// returns after it has marked itself parked once a stop is requested.
void run_timer_thread(InputRuntime& runtime);
// What one pass of the timer thread does, for a program without that thread:
// marks the bound timer traps that are due and gives how long until the next
// one is, nothing when none is bound and switched on.
[[nodiscard]] std::optional<std::chrono::milliseconds> look_at_timer_traps(InputRuntime& runtime);
// Makes the timer thread look at its table and the stop flag again: after a
// change of the table, a stop, or a move of a test's clock.
void wake_timer_thread(InputRuntime& runtime);
