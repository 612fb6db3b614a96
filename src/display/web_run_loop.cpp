// The tab's run loop. Nothing polls. A changed picture asks for one
// animation frame; the earliest due time (the drill's rest, the printer
// page's ten quiet seconds, a timer trap) is the tab's one timer. A tab
// that waits for a key does nothing.

#include "display/frame_production.h"
#include "display/main_loop.h"
#include "display/presentation_logic.h"
#include "display/program.h"
#include "display/startup.h"
#include "display/web_tab.h"
#include "drill/printer_page.h"
#include "input/traps.h"

#include <emscripten.h>

#include <cstdlib>
#include <functional>
#include <memory>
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
EM_JS(char*, tab_language, (), {
    return allocateUTF8(CalibroTab.language());
});
EM_JS(void, show_program_ended, (int status), {
    CalibroTab.ended(status);
});
// clang-format on

// A stopping drill comes to its park within a few steps; one that does not
// after this many wake-ups is left where it rests.
constexpr int stop_resumes = 1000;

void resume_drill(BrowserTab& tab)
{
    tab.drill.resume();
    tab.drill_gone = tab.drill_gone || tab.drill.finished();
}

bool drill_wants_to_run(const BrowserTab& tab)
{
    if (tab.drill_gone) {
        return false;
    }
    const DrillWakeup& wakeup = tab.runtime.wakeup;
    if (!rests_unwoken(wakeup)) {
        return true;
    }
    return tab.drill_due && SteadyClock::now() >= *tab.drill_due;
}

void run_drill_until_it_rests(BrowserTab& tab)
{
    while (drill_wants_to_run(tab)) {
        resume_drill(tab);
    }
}

// The shutdown as the main loop makes it, with the drill on the tab's own
// thread: asked to stop and resumed until it parks, then the pending printer
// page is printed and the tab shows the end.
void shut_down(BrowserTab& tab)
{
    Runtime& runtime = tab.runtime;
    tab.stopping = true;
    ask_to_stop(runtime);
    for (int resumes = 0;
         resumes < stop_resumes && !tab.drill_gone && (runtime.program_end.parked_threads.load() & parked_drill) == 0;
         ++resumes) {
        wake_drill(runtime.wakeup);
        run_drill_until_it_rests(tab);
    }
    print_pending_page(runtime);
    if (!tab.ended) {
        tab.ended = true;
        show_program_ended(runtime.program_end.exit_code.load());
    }
}

// A message box rests the drill until the tab's dialog is answered; the
// answer wakes it.
bool wait_for_answer(BrowserTab& tab, const std::function<bool()>& answered)
{
    if (!tab.drill.on_fiber()) {
        return false;
    }
    for (;;) {
        const std::uint64_t mark = wake_mark(tab.runtime.wakeup);
        if (answered()) {
            return true;
        }
        rest_until_woken(tab.runtime.wakeup, mark);
    }
}

std::unique_ptr<WebMessageBoxes> make_message_boxes(BrowserTab& tab)
{
    char* language = tab_language();
    auto boxes = std::make_unique<WebMessageBoxes>(
        language, [&tab](const std::function<bool()>& answered) { return wait_for_answer(tab, answered); });
    std::free(language);
    return boxes;
}

} // namespace

class TabHandBack final : public DrillHandBack {
public:
    explicit TabHandBack(BrowserTab& tab)
        : tab_(tab)
    {
    }
    void hand_back(std::optional<SteadyClock::time_point> due) override
    {
        tab_.drill_due = due;
        tab_.drill.hand_back();
    }

private:
    BrowserTab& tab_;
};

// The program cannot close its tab: the end of the program is the ended
// state, and a drill that ends it never runs again.
class TabProcess final : public ProcessControl {
public:
    explicit TabProcess(BrowserTab& tab)
        : tab_(tab)
    {
    }
    [[noreturn]] void end_process(int status) override
    {
        tab_.ended = true;
        show_program_ended(status);
        if (tab_.drill.on_fiber()) {
            tab_.drill_gone = true;
            for (;;) {
                tab_.drill.hand_back();
            }
        }
        // Off the drill nothing of the program's may run on: unwind to the tab.
        emscripten_exit_with_live_runtime();
    }

private:
    BrowserTab& tab_;
};

BrowserTab* the_tab = nullptr;

BrowserTab::BrowserTab(Runtime& owner)
    : runtime(owner)
    , drill([this] { run_drill_thread(runtime); })
    , message_boxes(make_message_boxes(*this))
    , process(std::make_unique<TabProcess>(*this))
    , hand_back(std::make_unique<TabHandBack>(*this))
{
}

BrowserTab::~BrowserTab() = default;

void look_at_work(BrowserTab& tab)
{
    Runtime& runtime = tab.runtime;
    if (tab.ended) {
        return;
    }
    run_drill_until_it_rests(tab);
    if (!tab.stopping && program_to_end(runtime)) {
        shut_down(tab);
    }
    if (tab.ended) {
        cancel_tab_timer();
        tab.timer_due.reset();
        return;
    }
    apply_full_screen_request(tab);
    const SteadyClock::time_point now = SteadyClock::now();
    // The drill rests and was not woken: only its due time brings it back.
    std::optional<SteadyClock::time_point> due = tab.drill_gone ? std::nullopt : tab.drill_due;
    if (const auto printer_due = check_printer_page(runtime)) {
        due = earlier(due, now + *printer_due);
    }
    if (const auto trap_due = look_at_timer_traps(runtime)) {
        due = earlier(due, now + *trap_due);
    }
    if (due != tab.timer_due) {
        tab.timer_due = due;
        if (due) {
            set_tab_timer(std::chrono::duration<double, std::milli>(*due - now).count());
        } else {
            cancel_tab_timer();
        }
    }
    if (!tab.frame_asked && runtime.shutdown.autodisplay.load() != 0 && frame_due(runtime)) {
        tab.frame_asked = true;
        ask_for_animation_frame();
    }
}

void start_run_loop()
{
    // The browser's event loop runs the program from here on, starting with
    // the drill at once. Not from the program's main: leaving it unwinds
    // through JavaScript, which must not happen while a fiber swap is under way.
    set_tab_timer(0);
}
