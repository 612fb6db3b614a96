#pragma once
// What the keyboard holds down and which lock keys are toggled on, as the
// window system reports it: read once at start-up to seed the held keys. The
// key listener follows the two toggles after that.

#include <optional>

struct LockToggles {
    bool caps_lock = false;
    bool num_lock = false;
    bool operator==(const LockToggles&) const = default;
};

struct KeyboardSnapshot {
    bool scroll_lock_down = false;
    bool left_shift_down = false;
    bool right_shift_down = false;
    bool left_ctrl_down = false;
    bool right_ctrl_down = false;
    bool left_alt_down = false;
    bool right_alt_down = false;
    LockToggles toggles;
};

class KeyboardStateReader {
public:
    virtual ~KeyboardStateReader() = default;
    // Nothing when the window system cannot be asked.
    [[nodiscard]] virtual std::optional<KeyboardSnapshot> keyboard_snapshot() = 0;
};
