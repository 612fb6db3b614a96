#pragma once
// Colours as the tab's canvas takes them: red, green, blue and alpha bytes
// per pixel, always opaque (the canvas shows no transparency).

#include <cstddef>
#include <cstdint>
#include <vector>

// `rgba` becomes `count` pixels, the i-th of colour `colour_of(i)` (0xAARRGGBB).
template <class ColourOf> void write_canvas_rgba(std::vector<std::uint8_t>& rgba, std::size_t count, ColourOf colour_of)
{
    rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = colour_of(i);
        rgba[i * 4] = static_cast<std::uint8_t>(colour >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(colour >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(colour);
        rgba[i * 4 + 3] = 0xFF;
    }
}
