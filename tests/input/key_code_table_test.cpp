/*
 * Pins down the table that turns a key and its modifiers into what a press stores. Rows below 256
 * are found by character, and rows from 256 up by the high byte of an extended key code. Sample
 * rows are compared whole; after that the character half is checked row by row, and the filled
 * rows of the extended half are counted.
 */
#include "input/key_code_table.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyCodeTable, RowsOfTheDrillsKeys)
{
    struct Case {
        std::size_t row;
        KeyCodeRow expected;
    };
    // A row holds the key's own code, its scan code, and then the values for plain, Shift, Ctrl
    // and Alt. A value above 0xFF carries a scan code in its high byte, such as 0x1F00 for Alt+S,
    // and 0 means no code. F11 is in row 256 + 133 because its key code is 0x8500, although its
    // scan code is 87.
    const Case cases[] = {
        { 'S', { 's', 31, 'S', 'S', 19, 0x1F00 } },
        { 's', { 's', 31, 's', 's', 19, 0x1F00 } },
        { 'N', { 'n', 49, 'N', 'N', 14, 0x3100 } },
        { 'n', { 'n', 49, 'n', 'n', 14, 0x3100 } },
        { '+', { '+', 13, '+', '+', 0, 0x8300 } },
        { '=', { '=', 13, '=', '=', 0, 0x8300 } },
        { '-', { '-', 12, '-', '-', 31, 0x8200 } },
        { '_', { '_', 12, '_', '_', 31, 0x8200 } },
        { '.', { '.', 52, '.', '.', 0, 0x3400 } },
        { '0', { '0', 11, '0', '0', 0, 0x8100 } },
        { '1', { '1', 2, '1', '1', 0, 0x7800 } },
        { '!', { '!', 2, '!', '!', 0, 0x7800 } },
        { '2', { '2', 3, '2', '2', 0x0300, 0x7900 } },
        { '@', { '@', 3, '@', '@', 0x0300, 0x7900 } },
        { '6', { '6', 7, '6', '6', 30, 0x7D00 } },
        { '9', { '9', 10, '9', '9', 0, 0x8000 } },
        { '[', { '[', 26, '[', '[', 27, 0x1A00 } },
        { '}', { '}', 27, '}', '}', 29, 0x1B00 } },
        { '|', { '|', 43, '|', '|', 28, 0x2B00 } },
        { '~', { '~', 41, '~', '~', 0, 0x2900 } },
        { '"', { '"', 40, '"', '"', 0, 0x2800 } },
        { '?', { '?', 53, '?', '?', 0, 0x3500 } },
        { ' ', { ' ', 57, ' ', ' ', 32, 0 } },
        { 8, { 8, 14, 8, 8, 127, 0x0E00 } },
        { 9, { 9, 15, 9, 0x0F00, 0x9400, 0 } },
        { 13, { 13, 28, 13, 13, 10, 0 } },
        { 27, { 27, 1, 27, 27, 27, 0 } },
        { 256 + 59, { 59, 59, 0x3B00, 0x5400, 0x5E00, 0x6800 } },
        { 256 + 62, { 62, 62, 0x3E00, 0x5700, 0x6100, 0x6B00 } },
        { 256 + 68, { 68, 68, 0x4400, 0x5D00, 0x6700, 0x7100 } },
        { 256 + 72, { 72, 72, 0x4800, 0x4800, 0x8D00, 0x9800 } },
        { 256 + 83, { 83, 83, 0x5300, 0x5300, 0x9300, 0xA300 } },
        { 256 + 133, { 133, 87, 0x8500, 0x8500, 0x8900, 0x8B00 } },
        { 256 + 134, { 134, 88, 0x8600, 0x8600, 0x8A00, 0x8C00 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_code_table[c.row], c.expected) << "row " << c.row;
}

TEST(KeyCodeTable, EveryPrintableCharacterHasItsOwnRowAndNothingElseIsFilled)
{
    const KeyCodeRow empty {};
    for (std::size_t row = 0; row < 256; ++row) {
        const bool printable = row >= 32 && row <= 126;
        // Backspace, Tab, Enter and Escape have rows without being printable. 127 is not among
        // them, as Delete has the extended row 256 + 83.
        const bool special = row == 8 || row == 9 || row == 13 || row == 27;
        if (printable) {
            EXPECT_NE(key_code_table[row][key_column_scan], 0) << "row " << row;
            // Plain and Shift both repeat the character, because a shifted character such as 'S'
            // already selects a row of its own.
            EXPECT_EQ(key_code_table[row][key_column_plain], static_cast<std::int32_t>(row));
            EXPECT_EQ(key_code_table[row][key_column_shift], static_cast<std::int32_t>(row));
        } else if (!special) {
            EXPECT_EQ(key_code_table[row], empty) << "row " << row;
        }
    }
    std::size_t filled_extended_rows = 0;
    for (std::size_t row = 256; row < key_code_table_rows; ++row)
        filled_extended_rows += key_code_table[row] != empty ? 1 : 0;
    EXPECT_EQ(filled_extended_rows, 10U + 10U + 2U); // F1..F10, the ten cursor-block keys, F11 and F12
}

} // namespace
