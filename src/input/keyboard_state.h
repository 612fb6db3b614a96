#pragma once
// The keyboard buffer and the keys held down.
//
// The buffer is a 16-slot ring of two-byte entries (character, scan code)
// addressed by the byte offsets 30..60 of the old keyboard data area; it
// holds at most 15 entries. One writer (the window thread) moves only the
// tail, one reader (the drill thread) moves only the head: the writer stores
// both bytes before it publishes the tail, the reader copies both bytes
// before it publishes the head.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

inline constexpr std::uint8_t key_buffer_first_offset = 30;
inline constexpr std::uint8_t key_buffer_end_offset = 62;

struct KeyBuffer {
    std::array<std::atomic<std::uint8_t>, 32> slots{}; // the slot at offset o is slots[o − 30], slots[o − 29]
    std::atomic<std::uint8_t> head{key_buffer_first_offset};
    std::atomic<std::uint8_t> tail{key_buffer_first_offset};
};

struct KeyboardState {
    KeyBuffer buffer;
    // key_down runs on the window thread and, for the lock keys, on the
    // main-loop thread.
    std::mutex held_keys_lock;
    std::vector<std::uint32_t> held_keys;
};
