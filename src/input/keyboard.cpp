// The road of a key press: stop keys, the pause, the full-screen cycle and
// the key traps come first; whatever is left becomes a two-byte entry of the
// keyboard buffer. The buffer's writer is the window thread alone (the lock
// keys that the main-loop thread reports never get that far), so storing an
// entry needs no lock, only the release of the new tail after both bytes.

#include "input/keyboard.h"

#include "input/input_runtime.h"
#include "input/key_code_table.h"
#include "input/traps.h"
#include "platform/cp437.h"

#include <algorithm>

namespace {

constexpr KeyCode key_enter = 13;
constexpr KeyCode key_delete = 0x5300;
constexpr KeyCode largest_buffered_code = 65535;

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

bool holds(const std::vector<std::uint32_t>& keys, KeyCode code)
{
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

// Adds the pressed key to the held keys and reports the modifiers held with it.
Modifiers hold_key(KeyboardState& keyboard, KeyCode code)
{
    std::lock_guard lock(keyboard.held_keys_lock);
    auto& keys = keyboard.held_keys;
    if (!holds(keys, code))
        keys.push_back(code);
    return { holds(keys, key_right_shift) || holds(keys, key_left_shift),
        holds(keys, key_right_ctrl) || holds(keys, key_left_ctrl),
        holds(keys, key_right_alt) || holds(keys, key_left_alt) };
}

std::uint8_t next_offset(std::uint8_t offset)
{
    offset = static_cast<std::uint8_t>(offset + 2);
    return offset == key_buffer_end_offset ? key_buffer_first_offset : offset;
}

struct KeyEntry {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
};

// The column that the held modifiers choose; Alt beats Ctrl, Ctrl beats Shift.
std::int32_t chosen_column(const KeyCodeRow& row, Modifiers modifiers)
{
    std::size_t column = key_column_plain;
    if (modifiers.shift)
        column = key_column_shift;
    if (modifiers.ctrl)
        column = key_column_ctrl;
    if (modifiers.alt)
        column = key_column_alt;
    return row[column];
}

// The entry of a key code of at most 65535, or false when the key has no code
// with the modifiers held.
bool entry_of(KeyCode code, Modifiers modifiers, KeyEntry& entry)
{
    const bool extended = code > 255;
    const std::size_t row_index = extended ? key_code_extended_rows + (code >> 8) : code;
    const KeyCodeRow& row = key_code_table[row_index];
    const bool empty = row[extended ? key_column_plain : key_column_scan] == 0;
    if (empty) {
        entry = extended ? KeyEntry { 0, static_cast<std::uint8_t>(code >> 8) }
                         : KeyEntry { static_cast<std::uint8_t>(code), 0 };
        return true;
    }
    const std::int32_t value = chosen_column(row, modifiers);
    if (value == 0)
        return false;
    if ((value & 0xFF00) != 0)
        entry = { 0, static_cast<std::uint8_t>(value >> 8) };
    else
        entry = { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(row[key_column_scan]) };
    return true;
}

// Writer side of the ring: a full buffer drops the entry without a signal.
bool store_entry(KeyBuffer& buffer, KeyEntry entry)
{
    const std::uint8_t tail = buffer.tail.load(std::memory_order_relaxed);
    const std::uint8_t next = next_offset(tail);
    // Acquire: the reader has copied the slot it released before we reuse it.
    if (next == buffer.head.load(std::memory_order_acquire))
        return false;
    const std::size_t slot = tail - key_buffer_first_offset;
    buffer.slots[slot].store(entry.character, std::memory_order_relaxed);
    buffer.slots[slot + 1].store(entry.scan, std::memory_order_relaxed);
    buffer.tail.store(next, std::memory_order_release);
    return true;
}

void signal_pending_event(InputRuntime& runtime)
{
    runtime.events.pending_event.store(1, std::memory_order_release);
    wake_drill(runtime.wakeup);
}

} // namespace

bool key_is_held(InputRuntime& runtime, KeyCode code)
{
    std::lock_guard lock(runtime.keyboard.held_keys_lock);
    return holds(runtime.keyboard.held_keys, code);
}

bool is_modifier_key(KeyCode code)
{
    return code >= key_right_shift && code <= key_left_alt;
}

void request_program_end(InputRuntime& runtime)
{
    runtime.program_end.end_requested.store(1, std::memory_order_release);
    wake_main_loop(runtime.main_loop_wakeup);
}

void key_down(InputRuntime& runtime, KeyCode code)
{
    if (code == 0)
        code = key_character_zero;
    const Modifiers modifiers = hold_key(runtime.keyboard, code);

    if (code == key_break || (code == key_scroll_lock && modifiers.ctrl) || (code == key_f4 && modifiers.alt)) {
        request_program_end(runtime);
        return;
    }
    if (code == key_pause || (code == key_num_lock && modifiers.ctrl)) {
        runtime.events.paused.store(true, std::memory_order_relaxed);
        signal_pending_event(runtime);
        return;
    }
    // The press that ends the pause is otherwise lost; the picture held
    // while paused gives way to the screen as it is now.
    if (runtime.events.paused.exchange(false, std::memory_order_relaxed)) {
        request_full_frame(runtime);
        wake_drill(runtime.wakeup);
        return;
    }
    if (code == key_enter && modifiers.alt) {
        if (runtime.fullscreen_key)
            runtime.fullscreen_key(runtime);
        return;
    }
    if (take_key_trap(runtime, code))
        return;

    if (code == key_character_zero)
        code = 0;
    if (code > largest_buffered_code)
        return;
    KeyEntry entry;
    if (!entry_of(code, modifiers, entry))
        return;
    if (store_entry(runtime.keyboard.buffer, entry))
        wake_drill(runtime.wakeup);
}

void key_up(InputRuntime& runtime, KeyCode code)
{
    if (code == 0)
        code = key_character_zero;
    std::lock_guard lock(runtime.keyboard.held_keys_lock);
    auto& keys = runtime.keyboard.held_keys;
    keys.erase(std::remove(keys.begin(), keys.end(), code), keys.end());
}

KeyCode key_code_of_character(unsigned char c, int modifiers)
{
    // The window system sends control codes for Ctrl with a letter; the
    // letter goes back in so that the table's Ctrl column applies.
    if ((modifiers & toolkit_ctrl) != 0) {
        if (c == 10)
            c = 13;
        else if (c >= 1 && c <= 26)
            c = static_cast<unsigned char>(c + ((modifiers & toolkit_shift) != 0 ? 64 : 96));
    }
    // Delete, and Ctrl with Backspace, arrive as 127.
    return c == 127 ? key_delete : c;
}

std::optional<KeyCode> key_code_of_typed_character(char32_t character, int modifiers)
{
    // ASCII and the control codes of Ctrl with a letter are their own bytes.
    if (character < 0x80)
        return key_code_of_character(static_cast<unsigned char>(character), modifiers);
    // The glyphs of bytes 1..31 and 127 stand for control codes in the
    // buffer, so a typed smiling face is no Ctrl+A.
    const std::optional<unsigned char> byte = cp437_of_unicode(character);
    if (!byte || *byte < 0x80)
        return std::nullopt;
    return key_code_of_character(*byte, modifiers);
}

KeyCode key_code_of_special_key(int key)
{
    struct SpecialKey {
        int toolkit_key;
        KeyCode code;
    };
    static constexpr SpecialKey special_keys[] = {
        { 11, 0x8500 }, // F11
        { 12, 0x8600 }, // F12
        { 100, 0x4B00 }, // Left
        { 101, 0x4800 }, // Up
        { 102, 0x4D00 }, // Right
        { 103, 0x5000 }, // Down
        { 104, 0x4900 }, // Page Up
        { 105, 0x5100 }, // Page Down
        { 106, 0x4700 }, // Home
        { 107, 0x4F00 }, // End
        { 108, 0x5200 }, // Insert
        { 112, key_left_shift },
        { 113, key_right_shift },
        { 114, key_left_ctrl },
        { 115, key_right_ctrl },
        { 116, key_left_alt },
        { 117, key_right_alt },
    };
    constexpr int toolkit_f1 = 1;
    constexpr int toolkit_f10 = 10;
    if (key >= toolkit_f1 && key <= toolkit_f10)
        return 0x3B00 + static_cast<KeyCode>(key - toolkit_f1) * 0x100;
    for (const SpecialKey& special : special_keys) {
        if (special.toolkit_key == key)
            return special.code;
    }
    return 0;
}

void reset_keyboard(InputRuntime& runtime)
{
    KeyBuffer& buffer = runtime.keyboard.buffer;
    for (auto& byte : buffer.slots)
        byte.store(0, std::memory_order_relaxed);
    buffer.head.store(key_buffer_first_offset, std::memory_order_relaxed);
    buffer.tail.store(key_buffer_first_offset, std::memory_order_release);
    // The held keys grow on the press path; room for every key a hand can hold keeps it from allocating.
    std::lock_guard lock(runtime.keyboard.held_keys_lock);
    runtime.keyboard.held_keys.reserve(32);
}
