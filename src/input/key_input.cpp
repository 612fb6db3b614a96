// Reading keys on the drill thread. The window thread writes entries and
// moves only the tail; here both bytes are copied before the head moves on.

#include "input/key_input.h"

#include "input/input_runtime.h"
#include "input/traps.h"

#include <chrono>

ByteString read_key(InputRuntime& runtime)
{
    if (error_pending(runtime.errors)) {
        return {};
    }
    KeyBuffer& buffer = runtime.keyboard.buffer;
    const std::uint8_t head = buffer.head.load(std::memory_order_relaxed);
    if (head == buffer.tail.load(std::memory_order_acquire)) {
        return {};
    }
    const std::size_t slot = static_cast<std::size_t>(head - key_buffer_first_offset);
    const char character = static_cast<char>(buffer.slots[slot].load(std::memory_order_relaxed));
    const char scan = static_cast<char>(buffer.slots[slot + 1].load(std::memory_order_relaxed));
    const std::uint8_t next = head + 2 == key_buffer_end_offset ? key_buffer_first_offset : head + 2;
    buffer.head.store(next, std::memory_order_release);
    if (character != 0 || scan == 0) {
        return ByteString(1, character);
    }
    return ByteString{character, scan};
}

ByteString wait_chars(InputRuntime& runtime, std::int32_t count)
{
    if (error_pending(runtime.errors)) {
        return {};
    }
    if (count < 0) {
        raise_error(runtime, bad_file_number_error);
        return {};
    }
    ByteString result(static_cast<std::size_t>(count), '\0');
    std::size_t taken = 0;
    while (taken < result.size()) {
        const std::uint64_t mark = wake_mark(runtime.wakeup);
        const ByteString key = read_key(runtime);
        if (!key.empty()) {
            result[taken++] = key.front();
        }
        if (runtime.shutdown.stop_requested.load(std::memory_order_acquire) != 0 || taken == result.size()) {
            break;
        }
        dispatch_events(runtime, 0);
        // Nothing but a key, a trap or a stop ends this wait, and each of
        // them wakes the rest; with a key just taken the next may be waiting.
        if (key.empty()) {
            rest_until_woken(runtime.wakeup, mark);
        }
    }
    return result;
}
