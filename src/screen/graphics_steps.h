#pragma once
// The pixel-level steps shared by the graphics primitives: mapping window
// coordinates to pixels, clipping to the view, and writing pixels. The
// callers hold the screen's pixel lock while they write.

#include "screen/screen_image.h"

#include <cstdint>
#include <optional>

struct ScreenRuntime;

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelSegment {
    PixelPoint first;
    PixelPoint second;
};

struct WindowPoint {
    float x = 0.0F;
    float y = 0.0F;
};

// The pixel page that drawing goes to, or null (with error 5 raised on a text
// page or before any mode) when a primitive must do nothing.
[[nodiscard]] ScreenImage* graphics_page(ScreenRuntime& runtime);

// No bounds test: the caller has clipped.
void put_pixel(ScreenImage& image, std::int32_t x, std::int32_t y, std::uint32_t color);
void plot_clipped(ScreenImage& image, std::int32_t x, std::int32_t y, std::uint32_t color);

[[nodiscard]] bool inside_view(const GraphicsState& graphics, PixelPoint point);
[[nodiscard]] std::optional<PixelSegment> clip_line(const GraphicsState& graphics, PixelPoint p1, PixelPoint p2);

// Clips to the view and steps from `from` to `to`, both ends included. Bit 15
// of `style` governs the first pixel, bit 14 the next, and so on round.
void draw_pixel_line(
    ScreenImage& image, PixelPoint from, PixelPoint to, std::uint32_t color, std::uint16_t style = 0xFFFF);

// Window coordinates to a pixel, in single precision with halves to even.
[[nodiscard]] PixelPoint map_point(const GraphicsState& graphics, float x, float y);
[[nodiscard]] WindowPoint pixel_to_window(const GraphicsState& graphics, WindowPoint pixel);
