// The key-trap and timer-trap tables: their start-up codes, binding and
// switching. The key-trap table is shared with the window thread's
// take_key_trap, so every access goes through key_traps_lock.

#include "input/traps.h"

#include "input/input_runtime.h"

#include <atomic>

namespace {

// The drill nests a handful of calls and handlers; the stack doubles when full,
// so a small start costs nothing and spares every fresh run 64 KiB to clear.
constexpr std::size_t return_stack_start_capacity = 64;

// Expects a freshly cleared table. Entries left at code 0 match no press, because key_down turns
// code 0 into key_character_zero before it asks take_key_trap.
void set_trap_codes(TrapState& traps)
{
    for (std::size_t n = 1; n <= 10; ++n) {
        // n = 1 gives 0x3B00 and n = 10 gives 0x4400, the codes key_code_of_special_key returns
        // for those keys.
        traps.key_traps[n].code = static_cast<std::uint32_t>(0x3A00 + 0x100 * n); // F1..F10
    }
    traps.key_traps[11] = { .code = 0x4800, .alt_code = 100264 }; // Up
    traps.key_traps[12] = { .code = 0x4B00, .alt_code = 100260 }; // Left
    traps.key_traps[13] = { .code = 0x4D00, .alt_code = 100262 }; // Right
    traps.key_traps[14] = { .code = 0x5000, .alt_code = 100258 }; // Down
    traps.key_traps[30].code = 0x8500; // F11
    traps.key_traps[31].code = 0x8600; // F12
}

// The caller holds key_traps_lock.
void apply_key_action(KeyTrap& trap, std::int32_t action, std::atomic<std::int32_t>& pending_event)
{
    switch (action) {
    case trap_action_on:
        trap.state = trap_on;
        // Presses counted while the trap was stopped raise the event flag again now that they may
        // run.
        if (trap.pending != 0) {
            pending_event.store(1, std::memory_order_release);
        }
        break;
    case trap_action_off:
        trap.state = trap_off;
        // Forgets waiting presses; take_key_trap passes over the trap from here on, so its key can
        // reach the keyboard buffer.
        trap.pending = 0;
        break;
    case trap_action_stop:
        trap.state = trap_stopped;
        // Keeps to the one press a stopped trap remembers: 3 waiting become 1, 0 stays 0.
        if (trap.pending > 1) {
            trap.pending = 1;
        }
        break;
    default:
        break;
    }
}

} // namespace

void reset_traps(InputRuntime& runtime)
{
    TrapState& traps = runtime.traps;
    {
        std::lock_guard lock(traps.key_traps_lock);
        traps.key_traps = {};
        set_trap_codes(traps);
    }
    {
        std::lock_guard lock(traps.timer_traps_lock);
        // Entry 0 exists from the start, so switch_timer_trap accepts n = 0, but with handler 0 it
        // never comes due.
        traps.timer_traps.assign(1, TimerTrap { .active = 1 });
    }
    traps.key_handler_busy = false;
    traps.trap_entry = false;
    // Filled rather than reserved, since push_return_point measures its room by size().
    traps.return_stack.assign(return_stack_start_capacity, 0);
    traps.return_count = 0;
}

void set_key_trap(InputRuntime& runtime, std::int32_t n, std::int32_t handler, std::uint64_t argument)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    if (n < 1 || n > 31) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    std::lock_guard lock(runtime.traps.key_traps_lock);
    KeyTrap& trap = runtime.traps.key_traps[static_cast<std::size_t>(n)];
    // Presses counted for the former handler must not run the new one. The on, off or stopped
    // state stays as it was.
    trap.pending = 0;
    trap.argument = argument;
    trap.handler = handler;
}

void switch_key_trap(InputRuntime& runtime, std::int32_t n, std::int32_t action)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    // Here 0 is valid and means the whole table; trap_action_free is refused, being for timers
    // only.
    if (n < 0 || n > 31 || action < trap_action_on || action > trap_action_stop) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    std::lock_guard lock(runtime.traps.key_traps_lock);
    if (n == 0) {
        for (KeyTrap& trap : runtime.traps.key_traps) {
            apply_key_action(trap, action, runtime.events.pending_event);
        }
    } else {
        apply_key_action(runtime.traps.key_traps[static_cast<std::size_t>(n)], action, runtime.events.pending_event);
    }
}

void switch_timer_trap(InputRuntime& runtime, std::int32_t n, std::int32_t action, bool n_given)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    if (!n_given) {
        n = 0;
    }
    std::unique_lock lock(runtime.traps.timer_traps_lock);
    std::vector<TimerTrap>& timers = runtime.traps.timer_traps;
    // The range tests come first, so a negative or too large n never indexes the table.
    const bool valid
        = n >= 0 && static_cast<std::size_t>(n) < timers.size() && timers[static_cast<std::size_t>(n)].active != 0;
    if (!valid || action < trap_action_on || action > trap_action_free || (action == trap_action_free && n == 0)) {
        // Lets raise_error run without the table locked.
        lock.unlock();
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    TimerTrap& timer = timers[static_cast<std::size_t>(n)];
    switch (action) {
    case trap_action_on:
        timer.state = trap_on;
        break;
    case trap_action_off:
        timer.state = trap_off;
        timer.pending = 0;
        timer.last_firing = 0.0;
        break;
    case trap_action_stop:
        // A stopped timer is still marked when due: mark_due_timer_traps skips trap_off, not
        // trap_stopped.
        timer.state = trap_stopped;
        break;
    // Clearing active makes n invalid here, while the table keeps its size and the other timers
    // their numbers.
    default: // free: the entry may be taken again
        timer = TimerTrap {};
        break;
    }
    // The timer thread may be resting on a time worked out from the old table, or with no limit at
    // all.
    runtime.traps.timer_traps_changed.notify_all();
}
