// What the tab's message box dialog reports to the program: a key, a button
// or a close, which the program's own box rule (box_answer) turns into the
// box's answer as the desktop's box does, so that the tab knows neither the
// answers nor which key gives which.

#include "display/web_tab.h"
#include "input/box_keys.h"
#include "input/keyboard.h"
#include "screen/wakeup.h"

#include <emscripten.h>

#include <cstddef>
#include <optional>

namespace {

// Once the box is answered, the drill waiting for it goes on.
void resume_after_answer(BrowserTab& tab)
{
    wake_drill(tab.runtime.wakeup);
    look_at_work(tab);
}

bool box_waits(const BrowserTab* tab)
{
    return tab != nullptr && !tab->ended && tab->message_boxes && tab->message_boxes->box_open();
}

} // namespace

extern "C" {

// A key went down in the dialog: its key code (calibro_key_code's), Alt
// held (1) or not, and the focused button (0 the first).
EMSCRIPTEN_KEEPALIVE void calibro_box_key_pressed(int code, int alt, int focused)
{
    const std::optional<BoxEvent> event = box_event_of_key_code(static_cast<KeyCode>(code), alt != 0);
    if (event && box_waits(the_tab) && the_tab->message_boxes->take(*event, static_cast<std::size_t>(focused))) {
        resume_after_answer(*the_tab);
    }
}

// The dialog's button `index` (0 the first) was pressed.
EMSCRIPTEN_KEEPALIVE void calibro_box_button(int index)
{
    if (!box_waits(the_tab)) {
        return;
    }
    the_tab->message_boxes->press(static_cast<std::size_t>(index));
    resume_after_answer(*the_tab);
}

// The dialog was closed with no button (a phone's back gesture, the
// browser's own close): 1 when that answered the box, 0 when the box still
// waits for its answer and the tab shows it again.
EMSCRIPTEN_KEEPALIVE int calibro_box_closed()
{
    if (!box_waits(the_tab)) {
        return 1;
    }
    if (!the_tab->message_boxes->take(BoxEvent::close_button, 0)) {
        return 0;
    }
    resume_after_answer(*the_tab);
    return 1;
}

// Whether the program takes keys from the tab (1): not while its box waits
// for an answer, whose dialog has the keys, nor once it ended.
EMSCRIPTEN_KEEPALIVE int calibro_takes_keys()
{
    return the_tab != nullptr && !the_tab->ended && !box_waits(the_tab) ? 1 : 0;
}

// Whether the key code (calibro_key_code's) is Shift, Ctrl or Alt: the tab
// lets go of those it saw held when it loses the keyboard.
EMSCRIPTEN_KEEPALIVE int calibro_is_modifier_key(int code)
{
    return is_modifier_key(static_cast<KeyCode>(code)) ? 1 : 0;
}

} // extern "C"
