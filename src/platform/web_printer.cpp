/*
 * Converts a palette page to opaque RGBA and hands it to the page's print queue; an empty or
 * incomplete page is dropped without a report.
 */
#include "platform/web_printer.h"

#include "platform/web_rgba.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

namespace {

// clang-format off
EM_JS(void, queue_page_for_print, (const std::uint8_t* rgba, int width, int height), {
    CalibroTab.queuePrint(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
// clang-format on

} // namespace

void WebPrinter::print_page(const PageImage& page)
{
    if (page.width <= 0 || page.height <= 0 || page.pixels == nullptr || page.palette == nullptr) {
        return;
    }
    // Widened before multiplying, so the product is not computed in int.
    const std::size_t count = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
    std::vector<std::uint8_t> rgba;
    write_canvas_rgba(rgba, count, [&page](std::size_t i) { return page.palette[page.pixels[i]]; });
    // The script takes its own copy with slice, so the buffer may be freed when this function
    // returns.
    queue_page_for_print(rgba.data(), page.width, page.height);
}
