/*
 * Sets up a mode 9 runtime and compares its pages with pages painted by hand. A test paints an
 * ExpectedPage in text cells of 8 × 14 pixels, with rows and columns counted from 1, and
 * same_pixels then looks for the first byte that differs. CursorPosition gathers the cursor fields
 * of a page into one value that can be compared and printed.
 */
#pragma once
// A runtime whose screen is in mode 9, and hand-built expected pages to
// compare a page with pixel for pixel.

#include "screen/screen_mode.h"
#include "screen/screen_pages.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using CellPicture = std::array<const char*, 14>; // '#' foreground, '.' background

// 'A' in the 8 × 14 cell: rows 2..15 of the 8 × 16 glyph.
inline const CellPicture letter_a = { "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.",
    "#######.", "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........" };

class Mode9Screen : public ::testing::Test {
protected:
    Mode9Screen()
    {
        set_screen_mode(*runtime, 0, 0, 0, 0, 0, mode_given);
        set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
    }

    ScreenImage& page() { return *destination_image(runtime->screen); }
    ScreenImage& page_number(int n) { return *page_image(runtime->screen, n); }

    // Must stay above runtime, whose initialiser uses it; members are destroyed in reverse order,
    // so it also outlives the runtime.
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};

// The expected pixels of a 640 × 350 page, built cell by cell.
struct ExpectedPage {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t { 640 } * 350, 0);

    // Cell (row 2, column 3) starts at x = 16, y = 14. Rows must lie in 1..25 and columns in
    // 1..80, as nothing checks them.
    void fill_cell(int row, int column, std::uint8_t color)
    {
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 8; ++x) {
                at((column - 1) * 8 + x, (row - 1) * 14 + y) = color;
            }
        }
    }
    void fill_row(int row, std::uint8_t color)
    {
        for (int column = 1; column <= 80; ++column) {
            fill_cell(row, column, color);
        }
    }
    void draw_cell(int row, int column, const CellPicture& picture, std::uint8_t foreground, std::uint8_t background)
    {
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 8; ++x) {
                at((column - 1) * 8 + x, (row - 1) * 14 + y)
                    = picture[static_cast<std::size_t>(y)][x] == '#' ? foreground : background;
            }
        }
    }
    // An x of 640 would not fail but land on the first pixel of the next line.
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]; }
};

[[nodiscard]] inline ::testing::AssertionResult same_pixels(const ExpectedPage& expected, const ScreenImage& page)
{
    // The loop below indexes both vectors by the expected size, so the sizes must agree first.
    if (page.pixels.size() != expected.pixels.size()) {
        return ::testing::AssertionFailure() << "page holds " << page.pixels.size() << " pixels";
    }
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        if (page.pixels[i] != expected.pixels[i]) {
            // Index 9000 is x 40, y 14, which is text row 2, column 6. The bytes are converted to
            // int because a stream would print them as characters.
            return ::testing::AssertionFailure()
                << "first difference at x " << i % 640 << ", y " << i / 640 << " (text row " << i / 640 / 14 + 1
                << ", column " << i % 640 / 8 + 1 << "): " << int { page.pixels[i] } << " instead of "
                << int { expected.pixels[i] };
        }
    }
    return ::testing::AssertionSuccess();
}

struct CursorPosition {
    int row;
    int column;
    bool held;
};

[[nodiscard]] inline CursorPosition cursor_of(const ScreenImage& page)
{
    return { page.cursor_row, page.cursor_column, page.cursor_held != 0 };
}

inline bool operator==(const CursorPosition& a, const CursorPosition& b)
{
    return a.row == b.row && a.column == b.column && a.held == b.held;
}

// Lets GoogleTest show a readable position when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const CursorPosition& c)
{
    return out << "row " << c.row << ", column " << c.column << (c.held ? ", held" : "");
}
