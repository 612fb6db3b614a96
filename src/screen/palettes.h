#pragma once
// The screen's built-in colour tables, each entry 0xAARRGGBB with alpha 0xFF.
// ega_palette follows the EGA's rgbRGB rule (bits 2, 1, 0 give two thirds of
// red, green, blue; bits 5, 4, 3 the remaining third); mode 9 shows sixteen
// of its entries; vga_palette is the VGA's 256-colour power-on table, whose
// first 16 entries equal the mode 9 colours.

#include <array>
#include <cstdint>

extern const std::array<std::uint32_t, 64> ega_palette;
extern const std::array<std::uint32_t, 16> mode9_palette;
extern const std::array<std::uint32_t, 256> vga_palette;
