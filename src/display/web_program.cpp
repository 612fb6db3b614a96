// The program in a browser page. There is one thread, the page's, and the
// browser's event loop drives it: a key, a due time, an animation frame or a
// dialog's answer calls in here, and every call returns once the drill rests
// again. The drill runs on a fiber of its own; where the desktop drill blocks
// its thread in a rest, this one hands the page's thread back and is resumed
// here once it was woken or its rest is due.
//
// Nothing polls. A changed page asks for one animation frame; the earliest
// due time (the drill's rest, the printer page's ten quiet seconds, a timer
// trap) is the page's one timer. A page that waits for a key does nothing.

#include "display/program.h"

#include "display/frame_production.h"
#include "display/main_loop.h"
#include "display/presentation_logic.h"
#include "display/startup.h"
#include "drill/printer_page.h"
#include "input/browser_keys.h"
#include "input/traps.h"
#include "platform/keyboard_state.h"
#include "platform/system_clock.h"
#include "platform/web_fiber.h"
#include "platform/web_message_box.h"
#include "platform/web_printer.h"
#include "runtime.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using SteadyClock = std::chrono::steady_clock;

// clang-format off
EM_JS(void, set_page_timer, (double milliseconds), {
    CalibroPage.setTimer(milliseconds);
});
EM_JS(void, cancel_page_timer, (), {
    CalibroPage.cancelTimer();
});
EM_JS(void, ask_for_animation_frame, (), {
    CalibroPage.askForFrame();
});
EM_JS(void, draw_on_canvas, (const std::uint8_t* rgba, int width, int height, int changed, int full_screen,
                             int smoothing, int left, int top, int area_width, int area_height), {
    CalibroPage.draw(rgba ? HEAPU8.subarray(rgba, rgba + width * height * 4) : null, width, height,
                     full_screen !== 0, smoothing !== 0, left, top, area_width, area_height);
});
EM_JS(void, enter_browser_full_screen, (), {
    CalibroPage.enterFullScreen();
});
EM_JS(void, leave_browser_full_screen, (), {
    CalibroPage.leaveFullScreen();
});
EM_JS(void, show_program_ended, (int status), {
    CalibroPage.ended(status);
});
EM_JS(char*, page_file_name, (), {
    return allocateUTF8(CalibroPage.fileName());
});
// clang-format on

// A stopping drill comes to its park within a few steps; one that does not
// after this many wake-ups is left where it rests.
constexpr int stop_resumes = 1000;

class PageHandBack;
class PageProcess;

struct Page {
    explicit Page(Runtime& owner)
        : runtime(owner)
    {
    }
    Runtime& runtime;
    // The drill's main routine never returns.
    WebFiber drill { [this] { run_drill_thread(runtime); } };
    // The drill will never run again: it ended the program, or it returned.
    bool drill_gone = false;
    // When the resting drill's rest ends by itself.
    std::optional<SteadyClock::time_point> drill_due;
    bool stopping = false;
    bool ended = false;
    bool frame_asked = false;
    std::optional<SteadyClock::time_point> timer_due;
    // The windowed picture's whole-number scale, as the page laid it out.
    int scale = 1;
    // The frame on the canvas as red, green, blue, alpha bytes.
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<WebMessageBoxes> message_boxes;
    std::unique_ptr<PageProcess> process;
    std::unique_ptr<PageHandBack> hand_back;
    SystemClock clock;
    WebPrinter printer;
};

// The page's calls come from JavaScript, which has no other way to reach it.
Page* the_page = nullptr;

void resume_drill(Page& page)
{
    page.drill.resume();
    page.drill_gone = page.drill_gone || page.drill.finished();
}

class PageHandBack final : public DrillHandBack {
public:
    explicit PageHandBack(Page& page)
        : page_(page)
    {
    }
    void hand_back(std::optional<SteadyClock::time_point> due) override
    {
        page_.drill_due = due;
        page_.drill.hand_back();
    }

private:
    Page& page_;
};

// The page cannot end its tab: the end of the program is the ended state,
// and a drill that ends it never runs again.
class PageProcess final : public ProcessControl {
public:
    explicit PageProcess(Page& page)
        : page_(page)
    {
    }
    [[noreturn]] void end_process(int status) override
    {
        page_.ended = true;
        show_program_ended(status);
        if (page_.drill.on_fiber()) {
            page_.drill_gone = true;
            for (;;) {
                page_.drill.hand_back();
            }
        }
        // Off the drill nothing of the program's may run on: unwind to the page.
        emscripten_exit_with_live_runtime();
    }

private:
    Page& page_;
};

bool drill_wants_to_run(const Page& page)
{
    if (page.drill_gone) {
        return false;
    }
    const DrillWakeup& wakeup = page.runtime.wakeup;
    if (!rests_unwoken(wakeup)) {
        return true;
    }
    return page.drill_due && SteadyClock::now() >= *page.drill_due;
}

void run_drill_until_it_rests(Page& page)
{
    while (drill_wants_to_run(page)) {
        resume_drill(page);
    }
}

// The shutdown as the main loop makes it, with the drill on the page's own
// thread: asked to stop and resumed until it parks, then the pending page
// is printed and the page shows the end.
void shut_down_page(Page& page)
{
    Runtime& runtime = page.runtime;
    page.stopping = true;
    ask_to_stop(runtime);
    for (int resumes = 0;
         resumes < stop_resumes && !page.drill_gone && (runtime.shutdown.parked_threads.load() & parked_drill) == 0;
         ++resumes) {
        wake_drill(runtime.wakeup);
        run_drill_until_it_rests(page);
    }
    print_pending_page(runtime);
    if (!page.ended) {
        page.ended = true;
        show_program_ended(runtime.shutdown.exit_code.load());
    }
}

void apply_full_screen_request(Page& page)
{
    PresentationState& presentation = page.runtime.presentation;
    const std::int32_t request = presentation.fullscreen_request.exchange(no_fullscreen_request);
    if (request == no_fullscreen_request) {
        return;
    }
    const bool was_windowed = presentation.fullscreen_mode == windowed;
    presentation.fullscreen_mode = request;
    if (request == windowed) {
        leave_browser_full_screen();
    } else if (was_windowed) {
        // Inside the key's own event, as the browser asks of full screen.
        enter_browser_full_screen();
    }
}

// After every call from the page: the drill runs until it rests, the end is
// made when asked for, and the next frame and the next due time are set.
void look_at_work(Page& page)
{
    Runtime& runtime = page.runtime;
    if (page.ended) {
        return;
    }
    run_drill_until_it_rests(page);
    if (!page.stopping && program_to_end(runtime)) {
        shut_down_page(page);
    }
    if (page.ended) {
        cancel_page_timer();
        page.timer_due.reset();
        return;
    }
    apply_full_screen_request(page);
    const SteadyClock::time_point now = SteadyClock::now();
    // The drill rests and was not woken: only its due time brings it back.
    std::optional<SteadyClock::time_point> due = page.drill_gone ? std::nullopt : page.drill_due;
    if (const auto printer_due = check_printer_page(runtime)) {
        due = earlier(due, now + *printer_due);
    }
    if (const auto trap_due = look_at_timer_traps(runtime)) {
        due = earlier(due, now + *trap_due);
    }
    if (due != page.timer_due) {
        page.timer_due = due;
        if (due) {
            set_page_timer(std::chrono::duration<double, std::milli>(*due - now).count());
        } else {
            cancel_page_timer();
        }
    }
    if (!page.frame_asked && runtime.shutdown.autodisplay.load() != 0 && frame_due(runtime)) {
        page.frame_asked = true;
        ask_for_animation_frame();
    }
}

void present(Page& page)
{
    Runtime& runtime = page.runtime;
    const SlotChoice choice = runtime.events.paused.load() ? slot_on_screen_now(runtime) : take_newest_frame(runtime);
    if (choice.slot < 0) {
        return;
    }
    const FrameSlot& slot = runtime.frames.frame_ring[static_cast<std::size_t>(choice.slot)];
    const std::size_t count = static_cast<std::size_t>(slot.width) * static_cast<std::size_t>(slot.height);
    const bool changed = choice.changed || page.rgba.size() != count * 4;
    if (changed) {
        page.rgba.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t colour = slot.pixels[i];
            page.rgba[i * 4] = static_cast<std::uint8_t>(colour >> 16);
            page.rgba[i * 4 + 1] = static_cast<std::uint8_t>(colour >> 8);
            page.rgba[i * 4 + 2] = static_cast<std::uint8_t>(colour);
            page.rgba[i * 4 + 3] = static_cast<std::uint8_t>(colour >> 24);
        }
    }
    const PresentationState& presentation = runtime.presentation;
    const bool full_screen = presentation.fullscreen_mode != windowed;
    DestinationRectangle destination;
    if (full_screen) {
        destination = destination_rectangle(slot.width, slot.height, presentation.client_width,
            presentation.client_height, presentation.fullscreen_mode, presentation.smooth_scaling.load() != 0);
    } else {
        destination.area = { 0, 0, slot.width * page.scale - 1, slot.height * page.scale - 1 };
    }
    const WindowRectangle& area = destination.area;
    draw_on_canvas(page.rgba.data(), slot.width, slot.height, changed ? 1 : 0, full_screen ? 1 : 0,
        destination.smoothing ? 1 : 0, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1);
    if (runtime.frame_shown_observer) {
        runtime.frame_shown_observer(runtime, slot.page_change);
    }
}

// A message box rests the drill until the page's dialog is answered; the
// answer wakes it.
bool wait_for_answer(Page& page, const std::function<bool()>& answered)
{
    if (!page.drill.on_fiber()) {
        return false;
    }
    for (;;) {
        const std::uint64_t mark = wake_mark(page.runtime.wakeup);
        if (answered()) {
            return true;
        }
        rest_until_woken(page.runtime.wakeup, mark);
    }
}

// The key event's two names, which the page writes here before it calls calibro_key.
std::array<char, 64> key_code_name {};
std::array<char, 64> key_name {};

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* calibro_key_code_buffer()
{
    return key_code_name.data();
}

EMSCRIPTEN_KEEPALIVE char* calibro_key_name_buffer()
{
    return key_name.data();
}

EMSCRIPTEN_KEEPALIVE int calibro_key_buffer_size()
{
    return static_cast<int>(key_name.size());
}

// The key code of the event whose names the page wrote: 0 for a key that
// is not the program's, which the page then leaves to the browser.
EMSCRIPTEN_KEEPALIVE int calibro_key_code(int ctrl)
{
    return static_cast<int>(
        key_code_of_browser_key({ .code = key_code_name.data(), .key = key_name.data(), .ctrl = ctrl != 0 }));
}

// A key went down (pressed 1) or up (0), with its key code (0: none) and the
// lock toggles as the event saw them.
EMSCRIPTEN_KEEPALIVE void calibro_key(int pressed, int code, int caps_lock, int num_lock)
{
    if (the_page == nullptr || the_page->ended) {
        return;
    }
    Runtime& runtime = the_page->runtime;
    update_lock_keys(runtime, LockToggles { caps_lock != 0, num_lock != 0 });
    if (code != 0) {
        if (pressed != 0) {
            key_down(runtime, static_cast<KeyCode>(code));
        } else {
            key_up(runtime, static_cast<KeyCode>(code));
        }
    }
    look_at_work(*the_page);
}

// The page's timer: something is due.
EMSCRIPTEN_KEEPALIVE void calibro_timer()
{
    if (the_page == nullptr) {
        return;
    }
    the_page->timer_due.reset();
    look_at_work(*the_page);
}

// The display's next refresh: the frame, when the page changed, goes on the canvas.
EMSCRIPTEN_KEEPALIVE void calibro_animation_frame()
{
    if (the_page == nullptr || the_page->ended) {
        return;
    }
    Page& page = *the_page;
    page.frame_asked = false;
    if (page.runtime.shutdown.autodisplay.load() != 0) {
        (void)produce_frame(page.runtime);
    }
    present(page);
    look_at_work(page);
}

// The page was laid out anew: the picture's area in device pixels and the
// windowed picture's whole-number scale.
EMSCRIPTEN_KEEPALIVE void calibro_laid_out(int client_width, int client_height, int scale)
{
    if (the_page == nullptr || the_page->ended) {
        return;
    }
    the_page->scale = std::max(1, scale);
    note_window_resized(the_page->runtime.presentation, client_width, client_height);
    present(*the_page);
}

// The browser left full screen by itself (Escape, its own control, a refusal):
// the window is windowed again, and the next Alt+Enter starts the cycle anew.
EMSCRIPTEN_KEEPALIVE void calibro_full_screen_left()
{
    if (the_page == nullptr || the_page->ended) {
        return;
    }
    PresentationState& presentation = the_page->runtime.presentation;
    presentation.fullscreen_mode = windowed;
    presentation.fullscreen_request.store(no_fullscreen_request);
    presentation.smooth_scaling.store(0);
    present(*the_page);
}

// The message box's dialog was answered: 0 OK, 1 Yes, 2 No.
EMSCRIPTEN_KEEPALIVE void calibro_box_answered(int answer)
{
    if (the_page == nullptr || !the_page->message_boxes) {
        return;
    }
    constexpr std::array answers { MessageBoxResult::ok, MessageBoxResult::yes, MessageBoxResult::no };
    the_page->message_boxes->answer(answers[static_cast<std::size_t>(std::clamp(answer, 0, 2))]);
    wake_drill(the_page->runtime.wakeup);
    look_at_work(*the_page);
}

// Whether leaving the page now would lose report lines that were never sent
// to the print dialog.
EMSCRIPTEN_KEEPALIVE int calibro_report_unsent()
{
    return the_page != nullptr && !the_page->ended && the_page->runtime.printer.page_dirty.load() != 0 ? 1 : 0;
}

} // extern "C"

void run_program(int& /*argc*/, char** /*argv*/, const std::function<void(Runtime&)>& prepare, StartPosition start)
{
    // Lives as long as the page.
    auto& runtime = *new Runtime;
    auto& page = *new Page(runtime);
    the_page = &page;
    page.hand_back = std::make_unique<PageHandBack>(page);
    page.process = std::make_unique<PageProcess>(page);
    page.message_boxes = std::make_unique<WebMessageBoxes>(
        [&page](const std::function<bool()>& answered) { return wait_for_answer(page, answered); });
    runtime.platform = { .message_boxes = page.message_boxes.get(),
        .clock = &page.clock,
        .printer = &page.printer,
        .process = page.process.get(),
        .hand_back = page.hand_back.get() };
    char* file_name = page_file_name();
    runtime.program_name = file_name;
    std::free(file_name);

    start_up(runtime, nullptr, nullptr);
    press_fullscreen_key(runtime, static_cast<int>(start));
    if (prepare) {
        prepare(runtime);
    }
    // The page's event loop runs the program from here on, starting with
    // the drill at once. Not from here: leaving main unwinds through
    // JavaScript, which must not happen while a fiber swap is under way.
    set_page_timer(0);
    emscripten_exit_with_live_runtime();
}
