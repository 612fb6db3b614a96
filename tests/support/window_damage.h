#pragma once
// What reaches a window's pixels, counted through the X DAMAGE extension:
// every drawing request that touches the window - a buffer swap, a copy, an
// expose's background - ends one damage report. A program that waits without
// drawing sends none; the counting needs no help from the program.

#include "xvfb.h"

#include "platform/x11_connection.h"

#include <chrono>
#include <cstdint>
#include <string>

class WindowDamage {
public:
    // Watches `window` on its own connection from now on.
    WindowDamage(const std::string& display, WindowId window);
    ~WindowDamage();
    WindowDamage(const WindowDamage&) = delete;
    WindowDamage& operator=(const WindowDamage&) = delete;

    // False when the server has no DAMAGE extension or the window is gone.
    [[nodiscard]] bool watching() const { return damage_ != 0; }
    // The reports that have arrived since the watching began.
    [[nodiscard]] std::uint64_t reports();
    // Waits until the count of reports exceeds `seen`, up to `limit`;
    // returns whether it did.
    [[nodiscard]] bool wait_for_more_than(std::uint64_t seen, std::chrono::milliseconds limit);

private:
    void read_events();

    PrivateDisplay connection_;
    int event_base_ = 0;
    unsigned long damage_ = 0;
    std::uint64_t reports_ = 0;
};
