#pragma once
// Reads the keyboard buffer's slots the way the drill thread's reader does,
// for tests that must see exactly what was stored.

#include "runtime.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

using BufferedKey = std::pair<int, int>; // character byte, scan byte

inline std::uint8_t next_buffer_offset(std::uint8_t offset)
{
    offset = static_cast<std::uint8_t>(offset + 2);
    return offset == key_buffer_end_offset ? key_buffer_first_offset : offset;
}

// Copies both bytes of the entry at head, then releases the slot.
inline std::optional<BufferedKey> take_buffered_key(KeyBuffer& buffer)
{
    const std::uint8_t head = buffer.head.load(std::memory_order_relaxed);
    if (head == buffer.tail.load(std::memory_order_acquire))
        return std::nullopt;
    const std::size_t slot = head - key_buffer_first_offset;
    const BufferedKey key { buffer.slots[slot].load(std::memory_order_relaxed),
        buffer.slots[slot + 1].load(std::memory_order_relaxed) };
    buffer.head.store(next_buffer_offset(head), std::memory_order_release);
    return key;
}

// The waiting entries from head to tail, without taking them.
inline std::vector<BufferedKey> buffered_keys(const KeyBuffer& buffer)
{
    std::vector<BufferedKey> keys;
    const std::uint8_t tail = buffer.tail.load(std::memory_order_acquire);
    for (std::uint8_t offset = buffer.head.load(std::memory_order_relaxed); offset != tail;
         offset = next_buffer_offset(offset)) {
        const std::size_t slot = offset - key_buffer_first_offset;
        keys.emplace_back(
            buffer.slots[slot].load(std::memory_order_relaxed), buffer.slots[slot + 1].load(std::memory_order_relaxed));
    }
    return keys;
}
