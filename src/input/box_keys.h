#pragma once
// The program's key codes that answer a message box it shows itself with
// its own keys (the browser tab's dialog), as the X11 box's keys answer
// it: what each key means goes to box_answer, which says the answer.

#include "input/keyboard.h"
#include "platform/box_answer.h"

#include <optional>

// Nothing for a key that means nothing to a box. `alt`: Alt was held.
[[nodiscard]] std::optional<BoxEvent> box_event_of_key_code(KeyCode code, bool alt);
