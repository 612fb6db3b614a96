#pragma once
// The keyboard state of the X server named by DISPLAY, read on a connection
// of its own that the reader keeps open for its lifetime.

#include "platform/keyboard_state.h"
#include "platform/x11_connection.h"

#include <optional>

class X11KeyboardState final : public KeyboardStateReader {
public:
    std::optional<KeyboardSnapshot> keyboard_snapshot() override;
    std::optional<LockToggles> lock_toggles() override;

private:
    PrivateDisplay display_;
    // Found once: the modifier map does not change while the program runs
    // often enough to ask the server every poll.
    std::optional<unsigned> num_lock_mask_;
};
