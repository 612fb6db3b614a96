/*
 * Passes an image to the platform's printer, if there is one, and then turns the printed page back
 * into blank paper.
 */
#include "screen/print_page.h"

#include "screen/screen_runtime.h"
#include "screen/text_mirror.h"

#include <algorithm>

void print_page(ScreenRuntime& runtime, const ScreenImage& image)
{
    if (runtime.platform.printer == nullptr) {
        return;
    }
    runtime.platform.printer->print_page(
        PageImage { image.width, image.height, image.pixels.data(), image.palette->data() });
}

void print_and_clear_page(ScreenRuntime& runtime, ScreenImage& page)
{
    // Printing comes first: the printer gets a pointer to the pixels the fill overwrites.
    print_page(runtime, page);
    runtime.print_head.page_dirty = 0;
    std::fill(page.pixels.begin(), page.pixels.end(), paper_white);
    mirror_clear(page);
    page.cursor_row = page.top_row;
    page.cursor_column = 1;
    page.cursor_held = 0;
}
