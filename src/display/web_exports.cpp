// The calibro_* functions that the tab's script calls, each reporting one
// event of the browser's and returning once the drill rests again. They
// reach the tab's program through one handle, which the program's entry
// gives them (and which keeps this file in the program: the linker takes
// from a library only what is called).

#include "display/main_loop.h"
#include "display/web_tab.h"
#include "input/box_keys.h"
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
#include <optional>
#include <string>

namespace {

// Null until the program's entry made the tab.
BrowserTab* script_tab = nullptr;

// The tab, while the program in it runs.
BrowserTab* running_tab()
{
    return script_tab != nullptr && script_tab->running() ? script_tab : nullptr;
}

KeyCode code_of_named_key(KeyNames& names, int ctrl)
{
    return key_code_of_browser_key({ .code = names.code.data(), .key = names.key.data(), .ctrl = ctrl != 0 });
}

} // namespace

void expose_to_script(BrowserTab& tab)
{
    script_tab = &tab;
}

extern "C" {

// Where the tab writes a key event's two names before it calls calibro_key_code
// or calibro_box_key: nowhere (a size of 0) before the tab is made.
EMSCRIPTEN_KEEPALIVE char* calibro_key_code_buffer()
{
    return script_tab != nullptr ? script_tab->key_names().code.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE char* calibro_key_name_buffer()
{
    return script_tab != nullptr ? script_tab->key_names().key.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int calibro_key_buffer_size()
{
    return script_tab != nullptr ? static_cast<int>(script_tab->key_names().key.size()) : 0;
}

// The key code of the event whose names the tab wrote: 0 for a key that
// is not the program's, which the tab then leaves to the browser.
EMSCRIPTEN_KEEPALIVE int calibro_key_code(int ctrl)
{
    return script_tab != nullptr ? static_cast<int>(code_of_named_key(script_tab->key_names(), ctrl)) : 0;
}

// A key went down while the message box's dialog was open, its names
// written: 1 when it is a break key, which ends the program from a box too
// (and which the tab then keeps from the browser), 0 for any other.
EMSCRIPTEN_KEEPALIVE int calibro_box_key(int ctrl)
{
    BrowserTab* tab = running_tab();
    if (tab == nullptr) {
        return 0;
    }
    const KeyCode code = code_of_named_key(tab->key_names(), ctrl);
    if (code != key_break) {
        return 0;
    }
    key_down(tab->runtime(), code);
    tab->look_at_work();
    return 1;
}

// A key went down (pressed 1) or up (0), with its key code (0: none) and the
// lock toggles as the event saw them.
EMSCRIPTEN_KEEPALIVE void calibro_key(int pressed, int code, int caps_lock, int num_lock)
{
    BrowserTab* tab = running_tab();
    if (tab == nullptr) {
        return;
    }
    Runtime& runtime = tab->runtime();
    update_lock_keys(runtime, LockToggles { caps_lock != 0, num_lock != 0 });
    if (code != 0) {
        if (pressed != 0) {
            key_down(runtime, static_cast<KeyCode>(code));
        } else {
            key_up(runtime, static_cast<KeyCode>(code));
        }
    }
    tab->look_at_work();
}

// The tab's timer: something is due.
EMSCRIPTEN_KEEPALIVE void calibro_timer()
{
    if (BrowserTab* tab = running_tab()) {
        tab->timer_fired();
    }
}

// The display's next refresh: the frame, when the picture changed, goes on the canvas.
EMSCRIPTEN_KEEPALIVE void calibro_animation_frame()
{
    if (BrowserTab* tab = running_tab()) {
        tab->animation_frame();
    }
}

// The tab was laid out anew: the picture's area in device pixels and the
// windowed picture's whole-number scale.
EMSCRIPTEN_KEEPALIVE void calibro_laid_out(int client_width, int client_height, int scale)
{
    if (BrowserTab* tab = running_tab()) {
        tab->laid_out(client_width, client_height, scale);
    }
}

// The browser left full screen by itself (Escape, its own control, a refusal):
// the window is windowed again, and the next Alt+Enter starts the cycle anew.
EMSCRIPTEN_KEEPALIVE void calibro_full_screen_left()
{
    if (BrowserTab* tab = running_tab()) {
        tab->full_screen_left();
    }
}

// The tab shows its keys on the screen, and keeps them in full screen (1),
// or not (0): there the first full-screen position keeps the picture's
// shape, which stretched to the room the keys leave would be squeezed.
EMSCRIPTEN_KEEPALIVE void calibro_keys_on_screen(int shown)
{
    if (script_tab != nullptr) {
        script_tab->runtime().presentation.aspect_kept_first.store(shown != 0 ? 1 : 0);
    }
}

// Whether the caliper's magnified view is seen in views that ← and → move
// (1) or whole (0): the tab gives a touch screen keys and a swipe for them.
EMSCRIPTEN_KEEPALIVE int calibro_view_moves()
{
    return script_tab != nullptr && script_tab->runtime().drill.caliper.views > 1 ? 1 : 0;
}

// The options the drill runs with, for the tab's settings: the vernier's
// divisions, 256 with a zero error, 512 with explanations, 1024 when the
// link named them (so that they are the teacher's, not the page's to change).
EMSCRIPTEN_KEEPALIVE int calibro_options()
{
    if (script_tab == nullptr) {
        return 0;
    }
    const DrillState& drill = script_tab->runtime().drill;
    return drill.caliper.divisions + (drill.zero_error ? 256 : 0) + (drill.explain ? 512 : 0)
        + (script_tab->link_gave_options() ? 1024 : 0);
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
    return script_tab != nullptr ? script_tab->message_boxes().words().ok.c_str() : "";
}

// The letters the drill's name field still takes, 0 when the drill is not
// in it: the tab gives it no more of a whole word than that.
EMSCRIPTEN_KEEPALIVE int calibro_name_room()
{
    BrowserTab* tab = running_tab();
    return tab != nullptr ? name_field_room(tab->runtime(), tab->name_field()) : 0;
}

// Whether leaving the tab now would lose report lines that were never sent
// to the print dialog.
EMSCRIPTEN_KEEPALIVE int calibro_report_unsent()
{
    BrowserTab* tab = running_tab();
    return tab != nullptr && tab->runtime().print_head.page_dirty.load() != 0 ? 1 : 0;
}

} // extern "C"

// What the tab's message box dialog reports: a key, a button or a close,
// which the program's own box rule (box_answer) turns into the box's
// answer as the desktop's box does, so that the tab knows neither the
// answers nor which key gives which.
namespace {

// The tab, while the program in it runs and its box waits for an answer.
BrowserTab* tab_with_box()
{
    BrowserTab* tab = running_tab();
    return tab != nullptr && tab->message_boxes().box_open() ? tab : nullptr;
}

// Once the box is answered, the drill waiting for it goes on.
void resume_after_answer(BrowserTab& tab)
{
    wake_drill(tab.runtime().wakeup);
    tab.look_at_work();
}

} // namespace

extern "C" {

// A key went down in the dialog: its key code (calibro_key_code's), Alt
// held (1) or not, and the focused button (0 the first).
EMSCRIPTEN_KEEPALIVE void calibro_box_key_pressed(int code, int alt, int focused)
{
    const std::optional<BoxEvent> event = box_event_of_key_code(static_cast<KeyCode>(code), alt != 0);
    BrowserTab* tab = tab_with_box();
    if (event && tab != nullptr && tab->message_boxes().take(*event, static_cast<std::size_t>(focused))) {
        resume_after_answer(*tab);
    }
}

// The dialog's button `index` (0 the first) was pressed.
EMSCRIPTEN_KEEPALIVE void calibro_box_button(int index)
{
    if (BrowserTab* tab = tab_with_box()) {
        tab->message_boxes().press(static_cast<std::size_t>(index));
        resume_after_answer(*tab);
    }
}

// The dialog was closed with no button (a phone's back gesture, the
// browser's own close): 1 when that answered the box (or nothing waits
// for it), 0 when the box still waits for its answer and the tab shows it
// again.
EMSCRIPTEN_KEEPALIVE int calibro_box_closed()
{
    BrowserTab* tab = tab_with_box();
    if (tab == nullptr) {
        return 1;
    }
    if (!tab->message_boxes().take(BoxEvent::close_button, 0)) {
        return 0;
    }
    resume_after_answer(*tab);
    return 1;
}

// Whether the program takes keys from the tab (1): not while its box waits
// for an answer, whose dialog has the keys, nor once it is ending.
EMSCRIPTEN_KEEPALIVE int calibro_takes_keys()
{
    return running_tab() != nullptr && tab_with_box() == nullptr ? 1 : 0;
}

// Whether the key code (calibro_key_code's) is Shift, Ctrl or Alt: the tab
// lets go of those it saw held when it loses the keyboard.
EMSCRIPTEN_KEEPALIVE int calibro_is_modifier_key(int code)
{
    return is_modifier_key(static_cast<KeyCode>(code)) ? 1 : 0;
}

} // extern "C"
