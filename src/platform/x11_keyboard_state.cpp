/*
 * Reads the lock toggles and a few keys at the moment of asking, by querying the server rather
 * than following events. A snapshot takes the toggles first and the key bitmap second over the
 * same connection; a connection lost at either step gives no value instead of a partly filled one.
 */
#include "platform/x11_keyboard_state.h"

#include "platform/x11_connection.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

// The server's keymap has one bit a keycode, lowest bit first: keycode 78 is bit 6 of byte 9. A
// symbol that is on no key has keycode 0 and counts as up.
bool key_down_in(Display* display, const char (&keys)[32], KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace

X11KeyboardState::X11KeyboardState()
    : display_(std::make_unique<PrivateDisplay>())
{
}

// Defined here, where PrivateDisplay is a complete type, as the unique_ptr's deleter needs.
X11KeyboardState::~X11KeyboardState() = default;

std::optional<LockToggles> X11KeyboardState::lock_toggles()
{
    if (!*display_ || display_->lost()) {
        return std::nullopt;
    }
    XkbStateRec state {};
    if (XkbGetState(display_->get(), XkbUseCoreKbd, &state) != Success || display_->lost()) {
        return std::nullopt;
    }
    const unsigned locked = state.locked_mods;
    return LockToggles { (locked & LockMask) != 0, (locked & num_lock_modifier_mask(display_->get())) != 0 };
}

std::optional<KeyboardSnapshot> X11KeyboardState::keyboard_snapshot()
{
    const std::optional<LockToggles> toggles = lock_toggles();
    if (!toggles) {
        return std::nullopt;
    }
    char keys[32] {};
    Display* display = display_->get();
    XQueryKeymap(display, keys);
    if (display_->lost()) {
        return std::nullopt;
    }
    KeyboardSnapshot snapshot;
    snapshot.scroll_lock_down = key_down_in(display, keys, XK_Scroll_Lock);
    snapshot.left_shift_down = key_down_in(display, keys, XK_Shift_L);
    snapshot.right_shift_down = key_down_in(display, keys, XK_Shift_R);
    snapshot.left_ctrl_down = key_down_in(display, keys, XK_Control_L);
    snapshot.right_ctrl_down = key_down_in(display, keys, XK_Control_R);
    snapshot.left_alt_down = key_down_in(display, keys, XK_Alt_L);
    snapshot.right_alt_down = key_down_in(display, keys, XK_Alt_R);
    snapshot.toggles = *toggles;
    return snapshot;
}
