#pragma once
// The keyboard state of the X server named by DISPLAY, read on a connection
// of its own that the reader keeps open for its lifetime.

#include "platform/keyboard_state.h"

#include <memory>
#include <optional>

class PrivateDisplay;

class X11KeyboardState final : public KeyboardStateReader {
public:
    X11KeyboardState();
    ~X11KeyboardState() override;

    std::optional<KeyboardSnapshot> keyboard_snapshot() override;

private:
    std::optional<LockToggles> lock_toggles();
    std::unique_ptr<PrivateDisplay> display_;
};
