#include "display/main_loop.h"

#include "display/frame_production.h"
#include "drill/printer_page.h"
#include "input/keyboard.h"
#include "input/traps.h"
#include "platform/break_keys.h"
#include "platform/keyboard_state.h"
#include "runtime.h"

#include <algorithm>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t both_threads_parked = parked_drill | parked_timer;
// How long the shutdown waits for the drill and timer threads to park.
constexpr std::chrono::seconds park_wait_bound { 2 };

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

bool frame_wanted(Runtime& runtime)
{
    return runtime.shutdown.autodisplay.load(std::memory_order_relaxed) != 0
        && runtime.frame_lock.screen_change_lock.load(std::memory_order_acquire) == lock_free && frame_due(runtime);
}

// The desktop's main-loop thread: it blocks on its wake-up between looks,
// and builds at most one frame a display refresh.
class MainLoopThread final : public MainLoopHost {
public:
    explicit MainLoopThread(Runtime& runtime)
        : runtime_(runtime)
    {
    }

    void take_frame(std::uint64_t mark, std::optional<SteadyClock::time_point> wake_at) override
    {
        const SteadyClock::time_point now = SteadyClock::now();
        if (!last_frame_ || now >= *last_frame_ + frame_interval) {
            if (produce_frame(runtime_)) {
                last_frame_ = now;
            }
            return;
        }
        // Drawing goes on faster than the display shows it: the rest of it
        // waits for the next refresh.
        rest(mark, earlier(wake_at, *last_frame_ + frame_interval));
    }

    void rest(std::uint64_t mark, std::optional<SteadyClock::time_point> wake_at) override
    {
        rest_after(runtime_.main_loop_wakeup, mark, wake_at);
    }

    void wait_for_parks() override
    {
        const std::atomic<std::uint32_t>& parked = runtime_.program_end.parked_threads;
        const SteadyClock::time_point give_up_at = SteadyClock::now() + park_wait_bound;
        while (parked.load(std::memory_order_acquire) != both_threads_parked && SteadyClock::now() < give_up_at) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }

    void end_program(int status) override
    {
        // The process's end gives the printer its bounded wait for the page.
        runtime_.platform.process->end_process(status);
    }

private:
    Runtime& runtime_;
    std::optional<SteadyClock::time_point> last_frame_;
};

} // namespace

bool program_to_end(const Runtime& runtime)
{
    return runtime.program_end.close_requested.load(std::memory_order_acquire) != 0
        || runtime.program_end.end_requested.load(std::memory_order_acquire) != 0;
}

std::optional<SteadyClock::time_point> earlier(
    std::optional<SteadyClock::time_point> a, std::optional<SteadyClock::time_point> b)
{
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

void update_lock_keys(Runtime& runtime, const LockToggles& toggles)
{
    follow_toggle(runtime, key_caps_lock, toggles.caps_lock);
    follow_toggle(runtime, key_num_lock, toggles.num_lock);
}

void take_pause_or_scroll_lock(Runtime& runtime, bool scroll_lock, bool with_ctrl, bool pressed)
{
    const PauseBlockKey key = scroll_lock ? PauseBlockKey::scroll_lock : PauseBlockKey::pause;
    const KeyCode code = is_break_press(key, with_ctrl) ? key_break : scroll_lock ? key_scroll_lock : key_pause;
    if (pressed) {
        key_down(runtime, code);
    } else {
        key_up(runtime, code);
    }
}

void request_close(Runtime& runtime)
{
    runtime.program_end.close_requested.fetch_or(1, std::memory_order_release);
    wake_main_loop(runtime.main_loop_wakeup);
}

LoopOutcome main_loop_step(Runtime& runtime, MainLoopHost& host)
{
    MainLoopWakeup& wakeup = runtime.main_loop_wakeup;
    const std::uint64_t mark = wake_count(wakeup);
    if (program_to_end(runtime)) {
        return LoopOutcome::shut_down;
    }
    stand_aside_for_screen_change(runtime);
    std::optional<SteadyClock::time_point> wake_at;
    if (const std::optional<std::chrono::milliseconds> page_due = check_printer_page(runtime)) {
        wake_at = SteadyClock::now() + *page_due;
    }
    if (frame_wanted(runtime)) {
        host.take_frame(mark, wake_at);
        return LoopOutcome::go_on;
    }
    // Nothing to build: rest until a drawing, a stop or the printer page needs us.
    wakeup.waiting_for_page.store(true);
    if (!frame_wanted(runtime)) {
        host.rest(mark, wake_at);
    }
    wakeup.waiting_for_page.store(false);
    return LoopOutcome::go_on;
}

void run_main_loop(Runtime& runtime)
{
    MainLoopThread host(runtime);
    while (main_loop_step(runtime, host) == LoopOutcome::go_on) { }
    shut_down(runtime, host);
}

void ask_to_stop(Runtime& runtime)
{
    runtime.shutdown.stop_requested.store(1, std::memory_order_release);
    runtime.events.pending_event.store(1, std::memory_order_release);
    // A drill resting in a key or time wait looks at the flags at once; one
    // waiting in the error report's box goes on as after its first button.
    wake_drill(runtime.wakeup);
    wake_timer_thread(runtime);
    runtime.platform.message_boxes->withdraw_all_boxes();
}

void shut_down(Runtime& runtime, MainLoopHost& host)
{
    ask_to_stop(runtime);
    // A thread that cannot come to rest (a box whose closing waits on a
    // window thread that the system holds in its end of session) must not
    // keep the page from the printer or the program from ending.
    host.wait_for_parks();
    print_pending_page(runtime);
    host.end_program(runtime.program_end.exit_code.load());
}

void shut_down(Runtime& runtime)
{
    MainLoopThread host(runtime);
    shut_down(runtime, host);
}
