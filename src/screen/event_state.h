#pragma once
// Flags that reach the drill from other threads. The drill's rest itself is
// in screen/wakeup.h.

#include "screen/wakeup.h"

#include <atomic>
#include <cstdint>

struct EventFlags {
    std::atomic<std::int32_t> pending_event { 0 };
    std::int32_t repeat_step = 0; // drill thread only
    std::atomic<bool> paused { false };
};
