// Everything of the program that the tab reaches: its entry, which makes
// the tab's program, and the calibro_* functions that the tab's script calls,
// each reporting one event of the browser's and returning once the drill
// rests again. (The entry keeps this file in the program: the linker takes
// from a library only what is called.)

#include "display/frame_production.h"
#include "display/main_loop.h"
#include "display/presentation_logic.h"
#include "display/program.h"
#include "display/startup.h"
#include "display/web_tab.h"
#include "drill/drill_options.h"
#include "input/browser_keys.h"
#include "input/keyboard.h"
#include "platform/cp437.h"
#include "platform/keyboard_state.h"
#include "screen/errors.h"
#include "screen/screen_pages.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// clang-format off
EM_JS(char*, tab_file_name, (), {
    return allocateUTF8(CalibroTab.fileName());
});

EM_JS(char*, tab_link_query, (), {
    return allocateUTF8(CalibroTab.linkQuery());
});

EM_JS(void, tab_link_refused, (const char* refused), {
    CalibroTab.linkRefused(UTF8ToString(refused));
});

EM_JS(void, tab_drill_event, (int kind, const char* typed, const char* right_measure, const char* student_name,
                                 int right, int right_count, int wrong_count), {
    CalibroTab.drillEvent({
        kind : kind,
        typed : UTF8ToString(typed),
        rightMeasure : UTF8ToString(right_measure),
        studentName : UTF8ToString(student_name),
        right : right !== 0,
        rightCount : right_count,
        wrongCount : wrong_count
    });
});
// clang-format on

// The drill's events, as the tab's drillEvent numbers them (DrillEventKind's order).
void tell_tab(const DrillEvent& event)
{
    const std::string typed = utf8_of_cp437(event.typed);
    const std::string right_measure = utf8_of_cp437(event.right_measure);
    const std::string student_name = utf8_of_cp437(event.student_name);
    tab_drill_event(static_cast<int>(event.kind), typed.c_str(), right_measure.c_str(), student_name.c_str(),
        event.right ? 1 : 0, event.right_count, event.wrong_count);
}

// Whether the page's link named any of the drill's options.
bool link_gave_options = false;

// The key event's two names, which the tab writes here before it calls calibro_key.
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

// The key code of the event whose names the tab wrote: 0 for a key that
// is not the program's, which the tab then leaves to the browser.
EMSCRIPTEN_KEEPALIVE int calibro_key_code(int ctrl)
{
    return static_cast<int>(
        key_code_of_browser_key({ .code = key_code_name.data(), .key = key_name.data(), .ctrl = ctrl != 0 }));
}

// A key went down while the message box's dialog was open, its names
// written: 1 when it is a break key, which ends the program from a box too
// (and which the tab then keeps from the browser), 0 for any other.
EMSCRIPTEN_KEEPALIVE int calibro_box_key(int ctrl)
{
    if (the_tab == nullptr || the_tab->ended) {
        return 0;
    }
    const KeyCode code
        = key_code_of_browser_key({ .code = key_code_name.data(), .key = key_name.data(), .ctrl = ctrl != 0 });
    if (code != key_break) {
        return 0;
    }
    key_down(the_tab->runtime, code);
    look_at_work(*the_tab);
    return 1;
}

// A key went down (pressed 1) or up (0), with its key code (0: none) and the
// lock toggles as the event saw them.
EMSCRIPTEN_KEEPALIVE void calibro_key(int pressed, int code, int caps_lock, int num_lock)
{
    if (the_tab == nullptr || the_tab->ended) {
        return;
    }
    Runtime& runtime = the_tab->runtime;
    update_lock_keys(runtime, LockToggles { caps_lock != 0, num_lock != 0 });
    if (code != 0) {
        if (pressed != 0) {
            key_down(runtime, static_cast<KeyCode>(code));
        } else {
            key_up(runtime, static_cast<KeyCode>(code));
        }
    }
    look_at_work(*the_tab);
}

// The tab's timer: something is due.
EMSCRIPTEN_KEEPALIVE void calibro_timer()
{
    if (the_tab == nullptr) {
        return;
    }
    the_tab->timer_due.reset();
    look_at_work(*the_tab);
}

// The display's next refresh: the frame, when the picture changed, goes on the canvas.
EMSCRIPTEN_KEEPALIVE void calibro_animation_frame()
{
    if (the_tab == nullptr || the_tab->ended) {
        return;
    }
    BrowserTab& tab = *the_tab;
    tab.frame_asked = false;
    if (tab.runtime.shutdown.autodisplay.load() != 0) {
        (void)produce_frame(tab.runtime);
    }
    present(tab);
    tell_screen_text(tab);
    look_at_work(tab);
}

// The tab was laid out anew: the picture's area in device pixels and the
// windowed picture's whole-number scale.
EMSCRIPTEN_KEEPALIVE void calibro_laid_out(int client_width, int client_height, int scale)
{
    if (the_tab == nullptr || the_tab->ended) {
        return;
    }
    the_tab->scale = std::max(1, scale);
    note_window_resized(the_tab->runtime.presentation, client_width, client_height);
    present(*the_tab);
}

// The browser left full screen by itself (Escape, its own control, a refusal):
// the window is windowed again, and the next Alt+Enter starts the cycle anew.
EMSCRIPTEN_KEEPALIVE void calibro_full_screen_left()
{
    if (the_tab == nullptr || the_tab->ended) {
        return;
    }
    PresentationState& presentation = the_tab->runtime.presentation;
    presentation.fullscreen_mode = windowed;
    presentation.fullscreen_request.store(no_fullscreen_request);
    presentation.smooth_scaling.store(0);
    present(*the_tab);
}

// The tab shows its keys on the screen, and keeps them in full screen (1),
// or not (0): there the first full-screen position keeps the picture's
// shape, which stretched to the room the keys leave would be squeezed.
EMSCRIPTEN_KEEPALIVE void calibro_keys_on_screen(int shown)
{
    if (the_tab == nullptr) {
        return;
    }
    the_tab->runtime.presentation.aspect_kept_first.store(shown != 0 ? 1 : 0);
}

// Whether the caliper's magnified view is seen in views that ← and → move
// (1) or whole (0): the tab gives a touch screen keys and a swipe for them.
EMSCRIPTEN_KEEPALIVE int calibro_view_moves()
{
    return the_tab != nullptr && the_tab->runtime.drill.caliper.views > 1 ? 1 : 0;
}

// The options the drill runs with, for the tab's settings: the vernier's
// divisions, 256 with a zero error, 512 with explanations, 1024 when the
// link named them (so that they are the teacher's, not the page's to change).
EMSCRIPTEN_KEEPALIVE int calibro_options()
{
    if (the_tab == nullptr) {
        return 0;
    }
    const DrillState& drill = the_tab->runtime.drill;
    return drill.caliper.divisions + (drill.zero_error ? 256 : 0) + (drill.explain ? 512 : 0)
        + (link_gave_options ? 1024 : 0);
}

// The drill's picture, whose whole multiples the windowed tab shows.
EMSCRIPTEN_KEEPALIVE int calibro_picture_width()
{
    return mode9_width;
}

EMSCRIPTEN_KEEPALIVE int calibro_picture_height()
{
    return mode9_height;
}

// The critical error's box that the tab shows by itself when a WebAssembly
// trap of an integer division ended the program, in UTF-8. The tab reads it
// at start-up, while the program can still be called.
EMSCRIPTEN_KEEPALIVE const char* calibro_trap_box_caption()
{
    static const std::string caption(critical_message(division_by_zero_error).caption);
    return caption.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* calibro_trap_box_text()
{
    static const std::string text = utf8_lines_of_cp437(critical_message(division_by_zero_error).text);
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* calibro_trap_box_button()
{
    return the_tab != nullptr ? the_tab->message_boxes->words().ok.c_str() : "";
}

// The letters the drill's name field still takes, 0 when the drill is not
// in it: the tab gives it no more of a whole word than that.
EMSCRIPTEN_KEEPALIVE int calibro_name_room()
{
    if (the_tab == nullptr || the_tab->ended) {
        return 0;
    }
    return name_field_room(the_tab->runtime, the_tab->name_field);
}

// Whether leaving the tab now would lose report lines that were never sent
// to the print dialog.
EMSCRIPTEN_KEEPALIVE int calibro_report_unsent()
{
    return the_tab != nullptr && !the_tab->ended && the_tab->runtime.print_head.page_dirty.load() != 0 ? 1 : 0;
}

} // extern "C"

void run_program(int& /*argc*/, char** /*argv*/, const std::function<void(Runtime&)>& prepare, StartPosition start)
{
    // Lives as long as the tab.
    auto& runtime = *new Runtime;
    auto& tab = *new BrowserTab(runtime);
    the_tab = &tab;
    runtime.platform = { .message_boxes = tab.message_boxes.get(),
        .clock = &tab.clock,
        .printer = &tab.printer,
        .process = tab.process.get(),
        .hand_back = tab.hand_back.get() };
    // In UTF-8, as the tab names its file and the boxes' captions take it.
    char* file_name = tab_file_name();
    runtime.program_name = file_name;
    std::free(file_name);
    // The page's link sets the drill's options as the desktop's command
    // line does; a malformed one keeps the drill from starting, as a
    // refused argument does there.
    char* query = tab_link_query();
    const DrillOptionsReading link = read_link_options(query);
    std::free(query);
    if (!link.complaint.empty()) {
        tab_link_refused(link.refused.c_str());
        emscripten_exit_with_live_runtime();
    }

    runtime.drill_event_observer = tell_tab;
    start_up(runtime, nullptr, nullptr);
    press_fullscreen_key(runtime, static_cast<int>(start));
    if (prepare) {
        prepare(runtime);
    }
    apply_drill_options(runtime.drill, link.options);
    link_gave_options = link.given;
    watch_name_field(runtime, tab.name_field);
    start_run_loop();
    emscripten_exit_with_live_runtime();
}
