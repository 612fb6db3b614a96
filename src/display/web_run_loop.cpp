// The tab's run loop: the main loop's step and shutdown, as on the desktop,
// with the tab's ways of waiting. Nothing polls. A changed picture asks for
// one animation frame; the earliest due time (the drill's rest, the printer
// page's ten quiet seconds, a timer trap) is the tab's one timer. A tab that
// waits for a key does nothing.

#include "display/frame_production.h"
#include "display/main_loop.h"
#include "display/web_tab.h"
#include "input/traps.h"

#include <emscripten.h>

#include <functional>
#include <optional>

namespace {

using SteadyClock = std::chrono::steady_clock;

// clang-format off
EM_JS(void, set_tab_timer, (double milliseconds), {
    CalibroTab.setTimer(milliseconds);
});
EM_JS(void, cancel_tab_timer, (), {
    CalibroTab.cancelTimer();
});
EM_JS(void, ask_for_animation_frame, (), {
    CalibroTab.askForFrame();
});
EM_JS(void, show_program_ended, (int status), {
    CalibroTab.ended(status);
});
// clang-format on

// A stopping drill comes to its park within a few steps; one that does not
// after this many wake-ups is left where it rests.
constexpr int stop_resumes = 1000;

} // namespace

bool BrowserTab::drill_wants_to_run() const
{
    if (drill_gone_) {
        return false;
    }
    if (!rests_unwoken(runtime_.wakeup)) {
        return true;
    }
    return drill_due_ && SteadyClock::now() >= *drill_due_;
}

void BrowserTab::run_drill_until_it_rests()
{
    while (drill_wants_to_run()) {
        drill_.resume();
        drill_gone_ = drill_gone_ || drill_.finished();
    }
}

void BrowserTab::look_at_work()
{
    if (life_ != Life::running) {
        return;
    }
    run_drill_until_it_rests();
    // The drill may have ended the program itself.
    if (life_ != Life::running) {
        return;
    }
    if (main_loop_step(runtime_, *this) == LoopOutcome::shut_down) {
        life_ = Life::stopping;
        shut_down(runtime_, *this);
        return;
    }
    apply_full_screen_request(runtime_.presentation);
}

void BrowserTab::start_run_loop()
{
    // The browser's event loop runs the program from here on, starting with
    // the drill at once. Not from the program's main: leaving it unwinds
    // through JavaScript, which must not happen while a fiber swap is under way.
    set_tab_timer(0);
}

void BrowserTab::timer_fired()
{
    timer_due_.reset();
    look_at_work();
}

void BrowserTab::animation_frame()
{
    if (life_ != Life::running) {
        return;
    }
    frame_asked_ = false;
    if (runtime_.shutdown.autodisplay.load() != 0) {
        (void)produce_frame(runtime_);
    }
    present(runtime_, canvas_);
    tell_screen_text(runtime_, text_told_);
    look_at_work();
}

// The display's refresh paces the frames: one is asked for, and built when it comes.
void BrowserTab::take_frame(std::uint64_t mark, std::optional<SteadyClock::time_point> wake_at)
{
    if (!frame_asked_) {
        frame_asked_ = true;
        ask_for_animation_frame();
    }
    rest(mark, wake_at);
}

// On the one thread nothing can wake the tab between the look and here:
// every wake-up comes with a call of the tab's, which looks again.
void BrowserTab::rest(std::uint64_t /*mark*/, std::optional<SteadyClock::time_point> wake_at)
{
    // What the desktop's drill and timer threads wait for by themselves,
    // the tab's timer waits for too: the drill's rest and the timer traps.
    const SteadyClock::time_point now = SteadyClock::now();
    std::optional<SteadyClock::time_point> due = earlier(wake_at, drill_gone_ ? std::nullopt : drill_due_);
    if (const auto trap_due = look_at_timer_traps(runtime_)) {
        due = earlier(due, now + *trap_due);
    }
    if (due == timer_due_) {
        return;
    }
    timer_due_ = due;
    if (due) {
        set_tab_timer(std::chrono::duration<double, std::milli>(*due - now).count());
    } else {
        cancel_tab_timer();
    }
}

// The drill parks on the tab's own thread: resumed until it does. The tab
// has no timer thread to park.
void BrowserTab::wait_for_parks()
{
    const std::atomic<std::uint32_t>& parked = runtime_.program_end.parked_threads;
    for (int resumes = 0; resumes < stop_resumes && !drill_gone_ && (parked.load() & parked_drill) == 0; ++resumes) {
        wake_drill(runtime_.wakeup);
        run_drill_until_it_rests();
    }
}

// The program cannot close its tab: the end of the program is the ended
// state, and a drill that ends it never runs again.
void BrowserTab::end_program(int status)
{
    end(status);
}

void BrowserTab::end(int status)
{
    if (life_ == Life::ended) {
        return;
    }
    life_ = Life::ended;
    timer_due_.reset();
    cancel_tab_timer();
    show_program_ended(status);
}

void BrowserTab::end_process(int status)
{
    end(status);
    if (drill_.on_fiber()) {
        drill_gone_ = true;
        for (;;) {
            drill_.hand_back();
        }
    }
    // Off the drill nothing of the program's may run on: unwind to the tab.
    emscripten_exit_with_live_runtime();
}

void BrowserTab::hand_back(std::optional<SteadyClock::time_point> due)
{
    drill_due_ = due;
    drill_.hand_back();
}

// A message box rests the drill until the tab's dialog is answered; the
// answer wakes it.
bool BrowserTab::wait_for_answer(const std::function<bool()>& answered)
{
    if (!drill_.on_fiber()) {
        return false;
    }
    for (;;) {
        const std::uint64_t mark = wake_mark(runtime_.wakeup);
        if (answered()) {
            return true;
        }
        rest_until_woken(runtime_.wakeup, mark);
    }
}
