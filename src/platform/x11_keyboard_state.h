#pragma once
// The keyboard state of the X server named by DISPLAY, read on a connection
// of its own that the reader keeps open for its lifetime.

#include "platform/keyboard_state.h"
#include "platform/x11_connection.h"

#include <optional>

// The modifier bit that Num Lock sets when it is locked (usually Mod2).
[[nodiscard]] unsigned num_lock_modifier_mask(Display* display);

class X11KeyboardState final : public KeyboardStateReader {
public:
    std::optional<KeyboardSnapshot> keyboard_snapshot() override;

private:
    std::optional<LockToggles> lock_toggles();
    PrivateDisplay display_;
};
