/*
 * Builds the table by which entry_of in keyboard.cpp turns a key code and the held modifiers into
 * a buffer entry. Character rows are derived from the US keyboard layout, F1 to F10 by arithmetic,
 * and the remaining special keys are copied from a list. Rows that no step fills stay zero, and
 * entry_of takes those as empty and passes the code through without looking at the modifiers.
 */
#include "input/key_code_table.h"

#include <string_view>

namespace {

// The keys of one row of the US keyboard, whose scan codes run consecutively.
struct UsKeyRow {
    std::string_view plain;
    // Must be as long as plain, because the build loop indexes both strings with the same
    // position.
    std::string_view shifted;
    std::int32_t first_scan;
};

constexpr UsKeyRow us_key_rows[] = {
    { "1234567890-=", "!@#$%^&*()_+", 2 },
    { "qwertyuiop[]", "QWERTYUIOP{}", 16 },
    { "asdfghjkl;'", "ASDFGHJKL:\"", 30 },
    { "zxcvbnm,./", "ZXCVBNM<>?", 44 },
    { "`", "~", 41 },
    { "\\", "|", 43 },
    { " ", " ", 57 },
};

constexpr std::int32_t space_scan = 57;
constexpr std::int32_t digit_row_first_scan = 2;
constexpr std::int32_t digit_row_last_scan = 13;

// Letters count from 1 in either case, so c and C both give 3. Other keys are chosen by their
// unshifted character, so 6 and ^ both give 30.
constexpr std::int32_t ctrl_code_of(char plain, char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 1;
    switch (plain) {
    case '[':
        return 27;
    case '\\':
        return 28;
    case ']':
        return 29;
    case '6':
        return 30;
    case '-':
        return 31;
    case '2':
        // An extended code: entry_of stores character 0 with scan 3.
        return 0x0300;
    case ' ':
        return 32;
    default:
        return 0;
    }
}

constexpr std::int32_t alt_code_of(std::int32_t scan)
{
    // With no Alt code, entry_of returns false and Alt with Space stores nothing.
    if (scan == space_scan)
        return 0;
    // The digit row's Alt codes sit above the function keys.
    if (scan >= digit_row_first_scan && scan <= digit_row_last_scan)
        return (scan + 118) * 256;
    // The letter a, scan 30, gives 0x1E00, while the digit 1, scan 2, takes the branch above and
    // gives (2 + 118) * 256 = 0x7800.
    return scan * 256;
}

// The plain and shift columns both hold the character itself, because the keyboard layout has
// already applied Shift to it.
constexpr void fill_character_row(KeyCodeTable& table, char plain, char c, std::int32_t scan)
{
    const auto code = static_cast<std::int32_t>(static_cast<unsigned char>(c));
    const std::int32_t base = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : code;
    table[static_cast<std::size_t>(code)]
        = { base, scan, code, code, ctrl_code_of(plain, c), alt_code_of(scan), 0, 0, 0, 0 };
}

struct SpecialRow {
    // Follows the key code, not the scan code: F11 arrives as 0x8500, whose high byte 133 selects
    // row 256 + 133, though its scan code is 87.
    std::size_t row;
    std::int32_t scan;
    std::int32_t plain;
    std::int32_t shift;
    std::int32_t ctrl;
    std::int32_t alt;
};

constexpr SpecialRow special_rows[] = {
    { 8, 14, 8, 8, 127, 0x0E00 }, // Backspace
    { 9, 15, 9, 0x0F00, 0x9400, 0 }, // Tab
    { 13, 28, 13, 13, 10, 0 }, // Enter
    { 27, 1, 27, 27, 27, 0 }, // Escape
    { 256 + 71, 71, 0x4700, 0x4700, 0x7700, 0x9700 }, // Home
    { 256 + 72, 72, 0x4800, 0x4800, 0x8D00, 0x9800 }, // Up
    { 256 + 73, 73, 0x4900, 0x4900, 0x8400, 0x9900 }, // Page Up
    { 256 + 75, 75, 0x4B00, 0x4B00, 0x7300, 0x9B00 }, // Left
    { 256 + 77, 77, 0x4D00, 0x4D00, 0x7400, 0x9D00 }, // Right
    { 256 + 79, 79, 0x4F00, 0x4F00, 0x7500, 0x9F00 }, // End
    { 256 + 80, 80, 0x5000, 0x5000, 0x9100, 0xA000 }, // Down
    { 256 + 81, 81, 0x5100, 0x5100, 0x7600, 0xA100 }, // Page Down
    { 256 + 82, 82, 0x5200, 0x5200, 0x9200, 0xA200 }, // Insert
    { 256 + 83, 83, 0x5300, 0x5300, 0x9300, 0xA300 }, // Delete
    { 256 + 133, 87, 0x8500, 0x8500, 0x8900, 0x8B00 }, // F11: Shift gives the unshifted code
    { 256 + 134, 88, 0x8600, 0x8600, 0x8A00, 0x8C00 }, // F12
};

constexpr std::int32_t f1_scan = 59;
constexpr std::int32_t function_key_count = 10;

constexpr KeyCodeTable build_key_code_table()
{
    KeyCodeTable table {};
    for (const UsKeyRow& keys : us_key_rows) {
        for (std::size_t i = 0; i < keys.plain.size(); ++i) {
            const std::int32_t scan = keys.first_scan + static_cast<std::int32_t>(i);
            fill_character_row(table, keys.plain[i], keys.plain[i], scan);
            fill_character_row(table, keys.plain[i], keys.shifted[i], scan);
        }
    }
    // F1..F10: every column steps by 0x0100 from key to key.
    for (std::int32_t k = 0; k < function_key_count; ++k) {
        const std::int32_t scan = f1_scan + k;
        const std::int32_t step = k * 0x0100;
        // F10 has k = 9, so row 256 + 68 holds 0x4400 plain, 0x5D00 with Shift, 0x6700 with Ctrl
        // and 0x7100 with Alt.
        table[key_code_extended_rows + static_cast<std::size_t>(scan)]
            = { scan, scan, 0x3B00 + step, 0x5400 + step, 0x5E00 + step, 0x6800 + step, 0, 0, 0, 0 };
    }
    for (const SpecialRow& special : special_rows) {
        const auto base = static_cast<std::int32_t>(special.row % key_code_extended_rows);
        table[special.row]
            = { base, special.scan, special.plain, special.shift, special.ctrl, special.alt, 0, 0, 0, 0 };
    }
    return table;
}

} // namespace

// constinit makes the build fail if the table can't be computed at compile time, so it is complete
// before any dynamic initialiser runs.
constinit const KeyCodeTable key_code_table = build_key_code_table();
