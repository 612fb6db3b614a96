#pragma once
// A mode 9 page built by hand (640 × 350, one byte a pixel, the 16 colours of
// mode 9), made the destination of drawing. It stands in for selecting the
// mode, so drawing tests need nothing else of the screen.

#include "runtime.h"

#include <memory>

[[nodiscard]] inline std::shared_ptr<Palette> mode9_palette()
{
    auto palette = std::make_shared<Palette>();
    const std::uint32_t colors[16]
        = { 0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA, 0xFF555555,
              0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF };
    for (int i = 0; i < 16; ++i) {
        (*palette)[i] = colors[i];
    }
    return palette;
}

inline ScreenImage& make_mode9_page(Runtime& runtime)
{
    auto page = std::make_unique<ScreenImage>();
    page->valid = 1;
    page->is_text = 0;
    page->width = 640;
    page->height = 350;
    page->bytes_per_pixel = 1;
    page->bits_per_pixel = 4;
    page->color_mask = 15;
    page->mode = 9;
    page->foreground = 15;
    page->background = 0;
    page->draw_color = 15;
    page->pixels.assign(640 * 350, 0);
    page->palette = mode9_palette();
    page->is_screen_page = true;
    page->graphics = GraphicsState {};
    ScreenImage& result = *page;
    runtime.screen.images.resize(2);
    runtime.screen.images[1] = std::move(page);
    runtime.screen.page_handles = { 1 };
    runtime.screen.active_page = 0;
    runtime.screen.visible_page = 0;
    runtime.screen.destination_handle = 1;
    return result;
}

// An 80 × 25 text page (two bytes a cell) made the destination instead.
inline ScreenImage& make_text_page(Runtime& runtime)
{
    auto page = std::make_unique<ScreenImage>();
    page->valid = 1;
    page->is_text = 1;
    page->width = 80;
    page->height = 25;
    page->bytes_per_pixel = 2;
    page->mode = 0;
    page->foreground = 7;
    page->font = 16;
    page->pixels.assign(80 * 25 * 2, 0);
    page->palette = mode9_palette();
    page->is_screen_page = true;
    ScreenImage& result = *page;
    runtime.screen.images.resize(2);
    runtime.screen.images[1] = std::move(page);
    runtime.screen.page_handles = { 1 };
    runtime.screen.destination_handle = 1;
    return result;
}
