/*
 * Maps key symbols to box answers and focus steps, without any state. Letters are left to
 * box_event_of_letter, and keys with no meaning give nullopt or 0.
 */
#include "platform/x11_box_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

std::optional<BoxEvent> box_event_of_key(unsigned long keysym, unsigned int state)
{
    switch (keysym) {
    case XK_F4:
        if ((state & Mod1Mask) != 0) {
            return BoxEvent::alt_f4;
        }
        return std::nullopt;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
    case XK_KP_Space:
        return BoxEvent::enter;
    case XK_Escape:
        return BoxEvent::escape;
    // The range check comes first because the cast would cut a larger key symbol down to some
    // unrelated character.
    default:
        // Latin-1 keysyms are their characters.
        return keysym < 0x100 ? box_event_of_letter(static_cast<char>(keysym)) : std::nullopt;
    }
}

int focus_step_of_key(unsigned long keysym, unsigned int state)
{
    switch (keysym) {
    case XK_Tab:
        return (state & ShiftMask) != 0 ? -1 : 1;
    // X usually reports Shift+Tab as this separate symbol, so it steps back without a look at the
    // modifiers.
    case XK_ISO_Left_Tab:
    case XK_Left:
    case XK_Up:
        return -1;
    case XK_Right:
    case XK_Down:
        return 1;
    default:
        return 0;
    }
}
