#pragma once
// The translation of key codes into keyboard-buffer entries, laid out as the
// old keyboard service of a US keyboard gives them.
//
// Row r (0..255) is the character r, row 256 + s the extended key with scan
// code s; rows 512..535 (keypad, modifiers and locks) stay empty because the
// road of a key press never consults them. A column value below 256 is a
// character; one with bits 8..15 set is an extended code whose scan code is
// those bits; 0 means the key has no code with that modifier.

#include <array>
#include <cstddef>
#include <cstdint>

enum KeyCodeColumn : std::size_t {
    key_column_base = 0,
    key_column_scan = 1, // 0: the row is empty
    key_column_plain = 2,
    key_column_shift = 3,
    key_column_ctrl = 4,
    key_column_alt = 5,
};

inline constexpr std::size_t key_code_table_rows = 536;
inline constexpr std::size_t key_code_table_columns = 10;
inline constexpr std::size_t key_code_extended_rows = 256;

using KeyCodeRow = std::array<std::int32_t, key_code_table_columns>;
using KeyCodeTable = std::array<KeyCodeRow, key_code_table_rows>;

extern const KeyCodeTable key_code_table;
