#pragma once
// The flags that stop every wait and keep frames coming. Written by one
// thread and polled by the others: a stop ends the screen's own waits (a
// mode change waiting for frame production, the bell) as it ends the drill's.

#include <atomic>
#include <cstdint>

struct ShutdownFlags {
    std::atomic<std::uint8_t> stop_requested { 0 };
    std::atomic<std::int32_t> main_loop_started { 0 };
    std::atomic<std::int32_t> autodisplay { 1 };
};
