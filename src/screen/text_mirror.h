#pragma once
// The characters that the text output wrote into a page's cells, kept beside
// its pixels: glyphs go straight into the pixels, which cannot be read back
// as words, and a screen reader needs the words. A cell keeps its character
// until text, a scroll or a clear replaces it; graphics drawn over a cell do
// not touch it. Every write marks its row, and whoever reads the page's text
// takes the marks.

#include "screen/byte_string.h"

#include <cstdint>
#include <vector>

struct ScreenImage;

struct TextMirror {
    int rows = 0;
    int columns = 0;
    // rows × columns code page 437 bytes, a blank cell a space.
    std::vector<std::uint8_t> cells;
    // Bit r - 1 for row r: written since the marks were last taken. Pages
    // have 64 rows at most (the printer page has 60).
    std::uint64_t changed_rows = 0;
};

// `code` went into the cell at (row, column), counted from 1.
void mirror_character(ScreenImage& page, int row, int column, std::uint8_t code);
// The text view from `top_row` to `bottom_row` moved up one row, its last row blank.
void mirror_scroll(ScreenImage& page, int top_row, int bottom_row);
// Every cell blank.
void mirror_clear(ScreenImage& page);

// Row `row` (from 1) as it was written, trailing blanks included; blanks for
// a row outside the page.
[[nodiscard]] ByteString mirrored_row(const ScreenImage& page, int row);
// The rows written since the last call, and no mark left.
[[nodiscard]] std::uint64_t take_changed_rows(ScreenImage& page);
