// Text at the text cursor of the image that text goes to. There is no
// character buffer: glyphs are drawn straight into the pixels, so text and
// graphics share the page and scroll together.
//
// A print is a sequence of per-byte steps (print_byte), and moving to the
// next row is one line step (advance_line) whose only way past the bottom of
// the text view is the scroll step (scroll_text_view). Rules of other kinds of
// page hook into those three places.
//
// While printer_print writes (printing_now), the printer's rules are in
// force: the print head counts its own columns and ends the line after the
// printer's width, and a page that fills up goes to the printer and starts
// again blank instead of scrolling.

#include "screen/text_output.h"

#include "screen/glyphs.h"
#include "screen/print_page.h"
#include "screen/screen_mode.h"
#include "screen/screen_pages.h"
#include "screen/screen_runtime.h"
#include "screen/text_mirror.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

enum ControlByte : std::uint8_t {
    bell = 7,
    tab = 9,
    line_feed = 10,
    home = 11,
    form_feed = 12,
    carriage_return = 13,
    cursor_right = 28,
    cursor_left = 29,
    cursor_up = 30,
    cursor_down = 31,
};

constexpr int zone_width = 14;
// Zones start at columns 15, 29, 43 and 57; past the last one the zone tab pads to the end of the row.
constexpr int last_zone_limit = 68;
constexpr int tab_width = 8;

bool printer_rules(const ScreenRuntime& runtime)
{
    return runtime.print_head.printing_now;
}

// The printer page is never shown and the page mutex keeps the main-loop
// thread off it, so its pixels need no screen lock; and a printer that is slow
// to take a page must not hold up the frames of the screen.
std::unique_lock<std::recursive_mutex> lock_pixels(ScreenRuntime& runtime)
{
    if (printer_rules(runtime)) {
        return {};
    }
    return std::unique_lock(runtime.screen.pixel_lock);
}

// Text is drawn on pixel pages only; the start-up text screen never receives any.
ScreenImage* text_page(ScreenRuntime& runtime)
{
    ScreenImage* page = destination_image(runtime.screen);
    return page != nullptr && page->is_text == 0 ? page : nullptr;
}

void draw_glyph_at(ScreenImage& page, std::uint8_t code)
{
    // The 8 × 14 cell drops the first and last rows of the 8 × 16 glyph.
    int first_glyph_row = 0;
    if (page.font == 14) {
        first_glyph_row = 1;
    } else if (page.font != 16) {
        return;
    }
    const int cell_width = font_cell_width(page.font);
    const int cell_height = font_cell_height(page.font);
    const int x0 = (page.cursor_column - 1) * cell_width;
    const int y0 = (page.cursor_row - 1) * cell_height;
    if (x0 < 0 || y0 < 0 || x0 + cell_width > page.width || y0 + cell_height > page.height) {
        return;
    }
    mirror_character(page, page.cursor_row, page.cursor_column, code);
    const auto foreground = static_cast<std::uint8_t>(page.foreground & page.color_mask);
    const auto background = static_cast<std::uint8_t>(page.background & page.color_mask);
    const bool draw_foreground = (page.print_mode & 1) != 0;
    const bool draw_background = (page.print_mode & 2) != 0;
    const std::uint8_t* glyph
        = &glyphs_8x16[std::size_t { code } * 128 + static_cast<std::size_t>(first_glyph_row) * 8];
    // Cells are eight pixels wide in every font, and a glyph's pixel is 0 or
    // 255: a row of the glyph is the mask of its lit pixels, and a row of the
    // cell is read, merged and written whole.
    constexpr std::uint64_t every_byte = 0x0101010101010101ULL;
    const std::uint64_t foreground_row = every_byte * foreground;
    const std::uint64_t background_row = every_byte * background;
    for (int r = 0; r < cell_height; ++r) {
        std::uint8_t* row = &page.pixels[static_cast<std::size_t>(y0 + r) * page.width + static_cast<std::size_t>(x0)];
        std::uint64_t lit = 0;
        std::memcpy(&lit, glyph + static_cast<std::ptrdiff_t>(r) * 8, sizeof lit);
        std::uint64_t cells = 0;
        std::memcpy(&cells, row, sizeof cells);
        if (draw_foreground) {
            cells = (cells & ~lit) | (foreground_row & lit);
        }
        if (draw_background) {
            cells = (cells & lit) | (background_row & ~lit);
        }
        std::memcpy(row, &cells, sizeof cells);
    }
}

// Moves the text view up by one row of cells and blanks its last row; rows
// outside the view stay where they are.
void scroll_text_view(ScreenImage& page)
{
    const std::size_t cell_height = static_cast<std::size_t>(font_cell_height(page.font));
    const std::size_t row_bytes = std::size_t { page.width } * page.bytes_per_pixel * cell_height;
    const std::size_t top = static_cast<std::size_t>(page.top_row - 1) * row_bytes;
    const std::size_t bottom = static_cast<std::size_t>(page.bottom_row - 1) * row_bytes;
    std::memmove(&page.pixels[top], &page.pixels[top + row_bytes], bottom - top);
    std::fill_n(page.pixels.begin() + static_cast<std::ptrdiff_t>(bottom), row_bytes,
        static_cast<std::uint8_t>(page.background));
    mirror_scroll(page, page.top_row, page.bottom_row);
}

void advance_line(ScreenRuntime& runtime, ScreenImage& page)
{
    page.cursor_row = static_cast<std::int16_t>(page.cursor_row + 1);
    page.cursor_column = 1;
    if (page.cursor_row <= page.bottom_row) {
        return;
    }
    if (printer_rules(runtime)) {
        print_and_clear_page(runtime, page);
        return;
    }
    scroll_text_view(page);
    page.cursor_row = page.bottom_row;
}

// A character on paper: the print head's column, not the page's cursor,
// decides where the line ends, so the last column always ends its line and
// the cursor is never held.
bool print_character_on_paper(ScreenRuntime& runtime, ScreenImage& page, std::uint8_t code)
{
    PrintHead& printer = runtime.print_head;
    draw_glyph_at(page, code);
    ++printer.printer_column;
    if (printer.printer_column > printer.printer_width) {
        advance_line(runtime, page);
        printer.printer_column = 1;
        return true;
    }
    page.cursor_column = static_cast<std::int16_t>(page.cursor_column + 1);
    // Reached only when cursor moves have set the head and the cursor apart.
    if (page.cursor_column > text_columns(page)) {
        advance_line(runtime, page);
        return true;
    }
    return false;
}

// The print head follows the cursor to column 1 on these bytes, and one step on 28 and 29.
void move_print_head(ScreenRuntime& runtime, std::uint8_t code)
{
    PrintHead& printer = runtime.print_head;
    switch (code) {
    case line_feed:
    case carriage_return:
    case home:
    case form_feed:
        printer.printer_column = 1;
        break;
    case cursor_right:
        if (printer.printer_column < printer.printer_width) {
            ++printer.printer_column;
        }
        break;
    case cursor_left:
        if (printer.printer_column > 1) {
            --printer.printer_column;
        }
        break;
    default:
        break;
    }
}

// Draws a character cell and steps the cursor. Past the last column the line
// breaks when more is to come (returns true: the wrapped mark); at the very
// end of a print the cursor is held on the last column instead.
bool print_character(ScreenRuntime& runtime, ScreenImage& page, std::uint8_t code, bool break_after_last_column)
{
    if (printer_rules(runtime)) {
        return print_character_on_paper(runtime, page, code);
    }
    draw_glyph_at(page, code);
    page.cursor_column = static_cast<std::int16_t>(page.cursor_column + 1);
    const int columns = text_columns(page);
    if (page.cursor_column <= columns) {
        return false;
    }
    if (break_after_last_column) {
        advance_line(runtime, page);
        return true;
    }
    page.cursor_column = static_cast<std::int16_t>(columns);
    page.cursor_held = 1;
    return false;
}

// The bell holds the print for a quarter of a second of the process clock.
// The drill rests meanwhile: a key wakes it to look at the clock again, a
// stop ends the wait, and a clock that moves only when it is moved (a
// test's) wakes it when moved.
void sound_bell(ScreenRuntime& runtime)
{
    constexpr std::uint32_t bell_milliseconds = 250;
    Clock& clock = *runtime.platform.clock;
    const std::uint32_t start = clock.process_milliseconds();
    for (;;) {
        const std::uint64_t mark = wake_mark(runtime.wakeup);
        const std::uint32_t passed = clock.process_milliseconds() - start;
        if (passed >= bell_milliseconds || runtime.shutdown.stop_requested.load(std::memory_order_acquire) != 0) {
            return;
        }
        rest_for_clock(runtime.wakeup, clock, mark, std::chrono::milliseconds(bell_milliseconds - passed));
    }
}

// One byte of a print. Returns the wrapped mark of that byte.
bool print_byte(ScreenRuntime& runtime, ScreenImage& page, std::uint8_t code, bool break_after_last_column)
{
    if (code == bell) {
        sound_bell(runtime);
        return false;
    }
    const auto lock = lock_pixels(runtime);
    if (printer_rules(runtime)) {
        move_print_head(runtime, code);
    }
    const int columns = text_columns(page);
    switch (code) {
    case cursor_right:
        if (page.cursor_row < page.bottom_row || page.cursor_column < columns) {
            page.cursor_column = static_cast<std::int16_t>(page.cursor_column + 1);
            if (page.cursor_column > columns) {
                page.cursor_row = static_cast<std::int16_t>(page.cursor_row + 1);
                page.cursor_column = 1;
            }
        }
        return false;
    case cursor_left:
        if (page.cursor_column != 1 || (page.cursor_row != page.top_row && page.cursor_row <= page.bottom_row)) {
            page.cursor_column = static_cast<std::int16_t>(page.cursor_column - 1);
            if (page.cursor_column < 1) {
                page.cursor_row = static_cast<std::int16_t>(page.cursor_row - 1);
                page.cursor_column = static_cast<std::int16_t>(columns);
            }
        }
        return false;
    case cursor_up:
        if (page.top_row < page.cursor_row && page.cursor_row <= page.bottom_row) {
            page.cursor_row = static_cast<std::int16_t>(page.cursor_row - 1);
        }
        return false;
    case cursor_down:
        if (page.top_row <= page.cursor_row && page.cursor_row < page.bottom_row) {
            page.cursor_row = static_cast<std::int16_t>(page.cursor_row + 1);
        }
        return false;
    case form_feed:
        if (printer_rules(runtime)) {
            print_and_clear_page(runtime, page);
        } else {
            clear_screen(runtime);
        }
        return false;
    case home:
        page.cursor_column = 1;
        page.cursor_row = page.top_row;
        return false;
    case tab: {
        // Spaces up to and including the next column that is a multiple of 8.
        bool wrapped = false;
        int column_before = 0;
        do {
            column_before = page.cursor_column;
            wrapped = print_character(runtime, page, ' ', break_after_last_column);
        } while (column_before % tab_width != 0);
        return wrapped;
    }
    case line_feed:
    case carriage_return:
        advance_line(runtime, page);
        return false;
    default:
        return print_character(runtime, page, code, break_after_last_column);
    }
}

void print_bytes(ScreenRuntime& runtime, ScreenImage& page, const ByteString& text, bool newline)
{
    const bool on_paper = printer_rules(runtime);
    bool wrapped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (on_paper) {
            runtime.print_head.page_dirty = 1;
        }
        const bool more_follows = newline || i + 1 < text.size();
        wrapped = print_byte(runtime, page, static_cast<std::uint8_t>(text[i]), more_follows);
    }
    if (newline && !wrapped) {
        const auto lock = lock_pixels(runtime);
        advance_line(runtime, page);
    }
    if (newline && on_paper) {
        runtime.print_head.printer_column = 1;
    }
}

} // namespace

void print_text(ScreenRuntime& runtime, const ByteString& text, bool newline)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    ScreenImage* page = text_page(runtime);
    if (page == nullptr) {
        return;
    }
    if (page->cursor_held != 0 && (!text.empty() || newline)) {
        // The held cursor owes the row one break, taken by whatever comes next.
        page->cursor_held = 0;
        if (!text.empty()) {
            const std::lock_guard lock(runtime.screen.pixel_lock);
            advance_line(runtime, *page);
        }
    }
    print_bytes(runtime, *page, text, newline);
    note_page_written(runtime, *page);
}

void new_line(ScreenRuntime& runtime)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    const std::lock_guard lock(runtime.screen.pixel_lock);
    if (ScreenImage* page = text_page(runtime)) {
        // This is the break a held cursor owes its row; the next print must not take it again.
        page->cursor_held = 0;
        advance_line(runtime, *page);
        note_page_written(runtime, *page);
    }
}

void print_fit_check(ScreenRuntime& runtime, const ByteString& text)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    const std::lock_guard lock(runtime.screen.pixel_lock);
    ScreenImage* page = text_page(runtime);
    if (page == nullptr || page->cursor_held != 0 || page->cursor_column == 1) {
        return;
    }
    const int cell_width = font_cell_width(page->font);
    const auto text_width = static_cast<std::int64_t>(cell_width) * static_cast<std::int64_t>(text.size());
    if ((page->cursor_column - 1) * cell_width + text_width > page->width) {
        advance_line(runtime, *page);
        note_page_written(runtime, *page);
    }
}

bool zone_tab_stops_at(int column)
{
    return column == 1 || ((column - 1) % zone_width == 0 && column < last_zone_limit);
}

void print_zone_tab(ScreenRuntime& runtime)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    const std::lock_guard lock(runtime.screen.pixel_lock);
    ScreenImage* page = text_page(runtime);
    if (page == nullptr) {
        return;
    }
    const PageWriteNote written(runtime, *page);
    if (page->cursor_held != 0) {
        advance_line(runtime, *page);
        page->cursor_held = 0;
        return;
    }
    // From the last zone on, the padding runs through the last column and holds the cursor there.
    while (true) {
        (void)print_byte(runtime, *page, ' ', false);
        const int column = page->cursor_column;
        if (page->cursor_held != 0 || zone_tab_stops_at(column)) {
            return;
        }
    }
}

void draw_glyph(ScreenRuntime& runtime, std::uint8_t code)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    const std::lock_guard lock(runtime.screen.pixel_lock);
    if (ScreenImage* page = text_page(runtime)) {
        draw_glyph_at(*page, code);
        note_page_written(runtime, *page);
    }
}
