/*
 * Turns a key code into a box event: F4 counts only with Alt, and codes below 0x80 without their
 * own case are tried as letters.
 */
#include "input/box_keys.h"

std::optional<BoxEvent> box_event_of_key_code(KeyCode code, bool alt)
{
    switch (code) {
    case key_f4:
        if (alt) {
            return BoxEvent::alt_f4;
        }
        return std::nullopt;
    case 13:
    case ' ':
        return BoxEvent::enter;
    case 27:
        return BoxEvent::escape;
    default:
        return code < 0x80 ? box_event_of_letter(static_cast<char>(code)) : std::nullopt;
    }
}
