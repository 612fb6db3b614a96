// A key press that fires a key trap, counted on the window thread for the
// drill thread's dispatcher to run later.

#include "input/traps.h"

#include "input/input_runtime.h"

bool take_key_trap(InputRuntime& runtime, std::uint32_t code)
{
    {
        std::lock_guard lock(runtime.traps.key_traps_lock);
        KeyTrap* taker = nullptr;
        for (KeyTrap& trap : runtime.traps.key_traps) {
            const bool armed = trap.state == trap_on || trap.state == trap_stopped;
            if (armed && trap.handler != 0 && (trap.code == code || trap.alt_code == code)) {
                taker = &trap;
                break;
            }
        }
        if (taker == nullptr)
            return false;
        // A stopped trap remembers one press, however many arrive.
        taker->pending = taker->state == trap_on ? static_cast<std::uint8_t>(taker->pending + 1) : std::uint8_t { 1 };
    }
    runtime.events.pending_event.store(1, std::memory_order_release);
    wake_drill(runtime.wakeup);
    return true;
}
