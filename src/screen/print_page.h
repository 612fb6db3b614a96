#pragma once
// Handing a finished page image to the printer. Text output needs it for the
// printer page's form feed and page-full rules, the drill for the ten-second
// rule and the shutdown.

struct ScreenRuntime;
struct ScreenImage;

#include <cstdint>

// The printer page's background: white paper, black text.
inline constexpr std::uint8_t paper_white = 15;

// Sends one image to the printer as one page. Never reports an error: a page
// that cannot be printed is dropped by the printer layer.
void print_page(ScreenRuntime& runtime, const ScreenImage& image);

// The printer page is full, fed or quiet: it is printed, holds no text any
// more, and starts again white with its cursor on the first row of its text
// view. Takes no screen lock: the printer page is never shown.
void print_and_clear_page(ScreenRuntime& runtime, ScreenImage& page);
