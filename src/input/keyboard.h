#pragma once
// Key codes, the keys held down, and the road of a key press into the
// keyboard buffer. key_down and key_up run on the window thread (and on the
// main-loop thread for the lock keys).

#include <cstdint>
#include <optional>

struct InputRuntime;

using KeyCode = std::uint32_t;

enum : KeyCode {
    key_f4 = 0x3E00,
    key_pause = 100019,
    key_num_lock = 100300,
    key_caps_lock = 100301,
    key_scroll_lock = 100302,
    key_right_shift = 100303,
    key_left_shift = 100304,
    key_right_ctrl = 100305,
    key_left_ctrl = 100306,
    key_right_alt = 100307,
    key_left_alt = 100308,
    key_break = 100318,
    key_character_zero = 200013,
};

void key_down(InputRuntime& runtime, KeyCode code);
void key_up(InputRuntime& runtime, KeyCode code);

// Whether the key is among the held keys. Any thread.
[[nodiscard]] bool key_is_held(InputRuntime& runtime, KeyCode code);

// Shift, Ctrl or Alt, left or right: the keys held to choose another key's meaning.
[[nodiscard]] bool is_modifier_key(KeyCode code);

// What the break keys and Alt+F4 do: the program is to end, and the main
// loop shuts it down with the exit code as it stands. Any thread.
void request_program_end(InputRuntime& runtime);

// The window toolkit's modifier bits as its modifier query reports them.
enum : int { toolkit_shift = 1, toolkit_ctrl = 2, toolkit_alt = 4 };

// The key code of a character callback (character c, toolkit modifiers).
[[nodiscard]] KeyCode key_code_of_character(unsigned char c, int modifiers);
// The key code of a character typed (a Unicode code point, toolkit
// modifiers): the screen's code page 437 byte that draws it, so that a
// letter shows and prints as itself; nothing for a character without a
// glyph there, which the program does not take.
[[nodiscard]] std::optional<KeyCode> key_code_of_typed_character(char32_t character, int modifiers);
// The key code of a special-key callback, or 0 when the key is ignored.
[[nodiscard]] KeyCode key_code_of_special_key(int key);

// Empties the buffer; the held keys are seeded by start-up through key_down.
void reset_keyboard(InputRuntime& runtime);
