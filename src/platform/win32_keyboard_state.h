#pragma once
// The keyboard as Windows reports it: the modifiers and Scroll Lock held
// down, and the toggles of Caps Lock and Num Lock.

#include "platform/keyboard_state.h"

class Win32KeyboardState final : public KeyboardStateReader {
public:
    std::optional<KeyboardSnapshot> keyboard_snapshot() override;
};

// The two toggles as the thread's current message sees them.
[[nodiscard]] LockToggles win32_lock_toggles();
