#pragma once
// A browser's key event as the window toolkit's callbacks would have
// reported the same key, so that it takes the same road into key_down: a
// character (any keyboard layout: the event's `key`, which the layout made)
// or a special key, and the keys the toolkit leaves to the window system
// (Pause, Break, Scroll Lock) as the key codes that system's layer gives.
// The lock toggles are not keys here: the page follows them with
// update_lock_keys from each event's lock state.

#include "input/keyboard.h"

#include <string_view>

struct BrowserKeyEvent {
    std::string_view code; // the physical key: "KeyA", "Numpad7", "ShiftLeft", "Pause"
    std::string_view key; // what it means: "a", "7", "Home", "Shift", "Enter"
    bool ctrl = false;
};

// The key code of the event for key_down and key_up, 0 when the program
// takes no such key (dead keys, characters without a glyph on the screen,
// the lock keys)
// or the browser keeps it (Tab, reload, its full screen, its developer tools,
// zoom): the page then leaves the event to the browser.
[[nodiscard]] KeyCode key_code_of_browser_key(const BrowserKeyEvent& event);
