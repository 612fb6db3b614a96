#pragma once
// Screen modes, pages, colours and the text cursor. Optional arguments come
// with a `given` bit set; an argument whose bit is clear is ignored. Every
// operation does nothing while an error is pending.

#include <cstdint>

struct ScreenRuntime;
struct ScreenImage;

// set_screen_mode given bits
enum : std::uint32_t { mode_given = 1, color_switch_given = 2, active_page_given = 4, visible_page_given = 8 };
void set_screen_mode(ScreenRuntime& runtime, std::int32_t mode, std::int32_t color_switch, std::int32_t active_page,
    std::int32_t visible_page, std::int32_t unused, std::uint32_t given);

// set_color given bits
enum : std::uint32_t { foreground_given = 1, background_given = 2, border_given = 4 };
void set_color(
    ScreenRuntime& runtime, std::int64_t foreground, std::int64_t background, std::int64_t border, std::uint32_t given);

// clear_screen given bits
enum : std::uint32_t { clear_method_given = 1, clear_fill_given = 2 };
void clear_screen(ScreenRuntime& runtime, std::int32_t method = 0, std::int64_t fill = 0, std::uint32_t given = 0);

// locate_cursor given bits
enum : std::uint32_t {
    row_given = 1,
    column_given = 2,
    cursor_visible_given = 4,
    first_line_given = 8,
    last_line_given = 16
};
void locate_cursor(ScreenRuntime& runtime, std::int32_t row, std::int32_t column, std::int32_t cursor_visible = 0,
    std::int32_t first_line = 0, std::int32_t last_line = 0, std::uint32_t given = row_given | column_given);

// With `given` non-zero rows top..bottom become the text view; zero: the whole height.
void set_text_view(ScreenRuntime& runtime, std::int32_t top, std::int32_t bottom, std::uint32_t given);

// target ≥ 0: a page number; negative: minus an image handle.
void set_destination(ScreenRuntime& runtime, std::int32_t target);
[[nodiscard]] std::int32_t get_destination(ScreenRuntime& runtime);
[[nodiscard]] std::int32_t visible_page_handle(ScreenRuntime& runtime);

// Makes an off-screen 256-colour image (one byte a pixel, the VGA palette of
// its own, font 16) and returns its handle as set_destination takes it (negative).
[[nodiscard]] std::int32_t create_offscreen_image(ScreenRuntime& runtime, std::uint16_t width, std::uint16_t height);

// Cell size of a font number: 8 → 8 × 8, 14 → 8 × 14, 16 → 8 × 16.
[[nodiscard]] int font_cell_width(std::uint32_t font);
[[nodiscard]] int font_cell_height(std::uint32_t font);

// The image shown by frame production, or null before any mode is set.
[[nodiscard]] ScreenImage* visible_image(ScreenRuntime& runtime);
