// The mirror takes the page's text grid when it is first written, and again
// when the page's font changed the grid: a page that was never written holds
// blanks.

#include "screen/text_mirror.h"

#include "screen/screen_image.h"
#include "screen/screen_pages.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int marked_rows = 64;

// Row 1 gives bit 0 and row 64 gives bit 63. A row outside 1 to 64 gives no bit, which also keeps
// the shift below the width of the word.
std::uint64_t row_mark(int row)
{
    return row >= 1 && row <= marked_rows ? std::uint64_t { 1 } << static_cast<unsigned>(row - 1) : 0;
}

std::uint64_t all_rows(int rows)
{
    // Shifting a 64-bit value by 64 is undefined, so a full set is written out directly. For 25
    // rows, (1 << 25) - 1 sets bits 0 to 24.
    return rows >= marked_rows ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << static_cast<unsigned>(rows)) - 1;
}

// The mirror in the page's present grid; a new grid starts blank, every row marked.
TextMirror& sized_mirror(ScreenImage& page)
{
    TextMirror& mirror = page.text_mirror;
    const int rows = text_rows(page);
    const int columns = text_columns(page);
    if (mirror.rows != rows || mirror.columns != columns) {
        mirror.rows = rows;
        mirror.columns = columns;
        mirror.cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), ' ');
        // Marks not yet taken stay set, since the new ones are added to them.
        mirror.changed_rows |= all_rows(rows);
    }
    return mirror;
}

// Needs a row and column already checked against the grid: with 80 columns, row 2, column 3 is
// cell 82.
std::size_t cell_index(const TextMirror& mirror, int row, int column)
{
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(mirror.columns)
        + static_cast<std::size_t>(column - 1);
}

} // namespace

void mirror_character(ScreenImage& page, int row, int column, std::uint8_t code)
{
    TextMirror& mirror = sized_mirror(page);
    // Checked after the sizing above, so the limits are those of the present grid.
    if (row < 1 || row > mirror.rows || column < 1 || column > mirror.columns) {
        return;
    }
    std::uint8_t& cell = mirror.cells[cell_index(mirror, row, column)];
    // Writing the same character again leaves the row unmarked.
    if (cell != code) {
        cell = code;
        mirror.changed_rows |= row_mark(row);
    }
}

void mirror_scroll(ScreenImage& page, int top_row, int bottom_row)
{
    TextMirror& mirror = sized_mirror(page);
    top_row = std::max(top_row, 1);
    bottom_row = std::min(bottom_row, mirror.rows);
    if (top_row > bottom_row) {
        return;
    }
    const auto columns = static_cast<std::ptrdiff_t>(mirror.columns);
    const auto first = mirror.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(mirror, top_row, 1));
    const auto last = mirror.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(mirror, bottom_row, 1));
    // The ranges overlap, but copying forward to a lower address reads each cell before it is
    // overwritten. For rows 1 to 25 of 80 columns, cells 80 to 1999 move to 0 to 1919, then 1920
    // to 1999 go blank. With a single row nothing moves and it is just blanked.
    std::copy(first + columns, last + columns, first);
    std::fill(last, last + columns, std::uint8_t { ' ' });
    for (int row = top_row; row <= bottom_row; ++row) {
        mirror.changed_rows |= row_mark(row);
    }
}

void mirror_clear(ScreenImage& page)
{
    TextMirror& mirror = sized_mirror(page);
    for (int row = 1; row <= mirror.rows; ++row) {
        const auto first = mirror.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(mirror, row, 1));
        const auto last = first + static_cast<std::ptrdiff_t>(mirror.columns);
        // A row that is already blank gets no mark, so clearing an empty page reports no change.
        if (std::any_of(first, last, [](std::uint8_t code) { return code != ' '; })) {
            std::fill(first, last, std::uint8_t { ' ' });
            mirror.changed_rows |= row_mark(row);
        }
    }
}

ByteString mirrored_row(const ScreenImage& page, int row)
{
    const TextMirror& mirror = page.text_mirror;
    const int columns = text_columns(page);
    // The page is const here, so an outdated grid cannot be resized; it reads as blanks, just as
    // resizing would leave it.
    if (mirror.columns != columns || mirror.rows != text_rows(page) || row < 1 || row > mirror.rows) {
        return ByteString(static_cast<std::size_t>(std::max(columns, 0)), ' ');
    }
    const auto first = mirror.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(mirror, row, 1));
    return ByteString(first, first + static_cast<std::ptrdiff_t>(mirror.columns));
}

// Reading and resetting are separate plain steps, so no other thread may write to the mirror in
// between, or its mark would be lost.
std::uint64_t take_changed_rows(ScreenImage& page)
{
    const std::uint64_t changed = page.text_mirror.changed_rows;
    page.text_mirror.changed_rows = 0;
    return changed;
}
