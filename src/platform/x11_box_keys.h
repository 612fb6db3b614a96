#pragma once
// The message box's keys, from the X key symbol and the modifier state of a
// key press: the answering keys, and the keys that move the focus between
// the buttons.

#include "platform/box_answer.h"

#include <optional>

[[nodiscard]] std::optional<BoxEvent> box_event_of_key(unsigned long keysym, unsigned int state);

// -1 to the previous button, 1 to the next, 0 for a key that does not move it.
[[nodiscard]] int focus_step_of_key(unsigned long keysym, unsigned int state);
