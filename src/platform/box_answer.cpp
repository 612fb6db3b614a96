/*
 * Turns what happened at a box into its answer: box_event_of_letter makes an event of a typed
 * letter, and box_answer weighs an event against the buttons shown. Neither keeps state, so the
 * caller tracks the focus.
 */
#include "platform/box_answer.h"

std::optional<MessageBoxResult> box_answer(BoxEvent event, MessageBoxButtons buttons, MessageBoxResult focused)
{
    const bool yes_no = buttons == MessageBoxButtons::yes_no;
    switch (event) {
    case BoxEvent::enter:
        // Passed back unchecked, so focused must be a button this box has.
        return focused;
    case BoxEvent::escape:
    case BoxEvent::alt_f4:
    case BoxEvent::close_button:
        if (yes_no) {
            return std::nullopt;
        }
        return MessageBoxResult::ok;
    case BoxEvent::yes_key:
        if (yes_no) {
            return MessageBoxResult::yes;
        }
        // An OK box ignores letters.
        return std::nullopt;
    case BoxEvent::no_key:
        if (yes_no) {
            return MessageBoxResult::no;
        }
        return std::nullopt;
    case BoxEvent::window_destroyed:
        // Nobody can answer any more: the safer of the two, as if closed.
        return yes_no ? MessageBoxResult::no : MessageBoxResult::ok;
    }
    return std::nullopt;
}

std::optional<BoxEvent> box_event_of_letter(char letter)
{
    switch (letter) {
    case 'y':
    case 'Y':
    case 's': // the Italian "si"
    case 'S':
        return BoxEvent::yes_key;
    case 'n':
    case 'N':
        return BoxEvent::no_key;
    default:
        return std::nullopt;
    }
}
