#include "display/main_loop.h"

#include "display/frame_production.h"
#include "drill/printer_page.h"
#include "input/keyboard.h"
#include "platform/keyboard_state.h"
#include "runtime.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr std::uint32_t both_threads_parked = parked_drill | parked_timer;

void follow_toggle(Runtime& runtime, KeyCode code, bool on)
{
    if (on == key_is_held(runtime, code)) {
        return;
    }
    if (on) {
        key_down(runtime, code);
    } else {
        key_up(runtime, code);
    }
}

void sleep_milliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

void update_lock_keys(Runtime& runtime, const LockToggles& toggles)
{
    follow_toggle(runtime, key_caps_lock, toggles.caps_lock);
    follow_toggle(runtime, key_num_lock, toggles.num_lock);
}

CycleOutcome main_loop_cycle(Runtime& runtime, std::int32_t& parity, KeyboardStateReader* lock_keys)
{
    if (runtime.shutdown.end_requested.load(std::memory_order_acquire) != 0) {
        return CycleOutcome::shut_down;
    }
    parity ^= 1;
    check_printer_page(runtime);
    if (parity == 1) {
        if (runtime.shutdown.autodisplay.load(std::memory_order_relaxed) != 0) {
            produce_frame(runtime);
        }
    } else if (lock_keys != nullptr) {
        if (const auto toggles = lock_keys->lock_toggles()) {
            update_lock_keys(runtime, *toggles);
        }
    }
    return CycleOutcome::go_on;
}

void run_main_loop(Runtime& runtime, KeyboardStateReader* lock_keys)
{
    std::int32_t parity = 0;
    for (;;) {
        if (runtime.shutdown.close_requested.load(std::memory_order_acquire) != 0) {
            break;
        }
        sleep_milliseconds(15);
        sleep_milliseconds(1);
        if (main_loop_cycle(runtime, parity, lock_keys) == CycleOutcome::shut_down) {
            break;
        }
    }
    shut_down(runtime);
}

void shut_down(Runtime& runtime)
{
    ShutdownFlags& shutdown = runtime.shutdown;
    shutdown.stop_requested.store(1, std::memory_order_release);
    runtime.events.pending_event.store(1, std::memory_order_release);
    // A drill resting in a key or time wait looks at the flags at once; one
    // waiting in the error report's box goes on as after its first button.
    wake_drill(runtime.wakeup);
    runtime.platform.message_boxes->withdraw_all_boxes();
    while (shutdown.parked_threads.load(std::memory_order_acquire) != both_threads_parked) {
        sleep_milliseconds(16);
    }
    print_pending_page(runtime);
    runtime.platform.process->end_process(shutdown.exit_code.load());
}
