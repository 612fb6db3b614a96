#pragma once
// Handing a finished page image to the printer. Text output needs it for the
// printer page's form feed and page-full rules, the drill for the ten-second
// rule and the shutdown.

struct Runtime;
struct ScreenImage;

// Sends one image to the printer as one page. Never reports an error: a page
// that cannot be printed is dropped by the printer layer.
void print_page(Runtime& runtime, const ScreenImage& image);
