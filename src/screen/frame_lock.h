#pragma once
// The handshake between a change of screen mode (drill thread) and frame
// production (main-loop thread), and the flags that decide whether the next
// frame must be built.

#include <atomic>
#include <cstdint>

enum ScreenChangeLockState : std::int32_t { lock_free = 0, lock_requested = 1, lock_granted = 2 };

struct FrameLock {
    std::atomic<std::int32_t> screen_change_lock { lock_free };
    std::atomic<std::int32_t> previous_frame_valid { 0 };
    std::atomic<std::int32_t> force_full_frame { 0 };
};
