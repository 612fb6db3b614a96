#pragma once
// Which answer a message box takes from what the user did, apart from the
// window system that reported it. As in Windows' own box, Escape, Alt+F4 and
// the close button close an OK box (answering OK) and leave a Yes/No box
// open: only its buttons (or their letters) answer it.

#include "platform/message_box.h"

#include <optional>

enum class BoxEvent {
    escape,
    enter, // Enter or Space: the focused button
    alt_f4,
    close_button,
    yes_key, // Y, or the Italian S
    no_key,
    window_destroyed, // the window went away under the box
};

// Nothing when the event leaves the box open.
[[nodiscard]] std::optional<MessageBoxResult> box_answer(
    BoxEvent event, MessageBoxButtons buttons, MessageBoxResult focused);

// The letters a Yes/No box takes for its buttons, in either case: Y or the
// Italian S for Yes, N for No; nothing for any other character.
[[nodiscard]] std::optional<BoxEvent> box_event_of_letter(char letter);
