#pragma once
// The built-in character set: 256 glyphs of 8 × 16 pixels of code page 437,
// one byte per pixel (0 off, 255 on), rows top to bottom, 8 bytes a row;
// glyph c starts at c × 128. The 8 × 14 cell of mode 9 uses rows 2..15.

#include <array>
#include <cstdint>

extern const std::array<std::uint8_t, 256 * 128> glyphs_8x16;
