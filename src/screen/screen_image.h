#pragma once
// One page of the emulated screen, or an off-screen image such as the
// printer page. A mode 9 page stores one byte per pixel, the colour index in
// the low four bits; a text page stores two bytes per cell (character, then
// attribute). The palette of every screen page is page 0's, shared.

#include "screen/text_mirror.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using Palette = std::array<std::uint32_t, 256>;

// The coordinate state of the graphics primitives: the view, the coordinate window
// and the graphics cursor. It moves with the active page on page switches.
struct GraphicsState {
    std::int32_t view_x1 = 0;
    std::int32_t view_y1 = 0;
    std::int32_t view_x2 = 639;
    std::int32_t view_y2 = 349;
    std::int32_t view_offset_x = 0;
    std::int32_t view_offset_y = 0;
    float gcursor_x = 320.0F;
    float gcursor_y = 175.0F;
    std::uint8_t mapping = 0; // 0 none, 1 view only, 2 window in force
    float scale_x = 1.0F;
    float scale_y = 1.0F;
    float offset_x = 0.0F;
    float offset_y = 0.0F;
    float window_x1 = 0.0F;
    float window_y1 = 0.0F;
    float window_x2 = 639.0F;
    float window_y2 = 349.0F;
};

struct ScreenImage {
    std::uint8_t valid = 0;
    std::uint8_t is_text = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bytes_per_pixel = 1;
    std::uint8_t bits_per_pixel = 4;
    std::uint32_t color_mask = 15;
    std::uint16_t mode = 0;
    std::uint32_t foreground = 15;
    std::uint32_t background = 0;
    std::uint32_t draw_color = 15;
    std::uint32_t font = 14;
    std::int16_t top_row = 1;
    std::int16_t bottom_row = 24;
    std::int16_t cursor_column = 1;
    std::int16_t cursor_row = 1;
    std::uint8_t cursor_visible = 0;
    std::uint8_t cursor_first_line = 0;
    std::uint8_t cursor_last_line = 0;
    std::vector<std::uint8_t> pixels;      // width × height × bytes_per_pixel, row-major
    std::shared_ptr<Palette> palette;      // shared by all pages of the screen
    bool is_screen_page = false;
    std::uint8_t cursor_held = 0;
    std::uint8_t print_mode = 3;           // 1 foreground only, 2 background only, 3 both
    GraphicsState graphics;
    TextMirror text_mirror;
};
