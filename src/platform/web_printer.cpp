#include "platform/web_printer.h"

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
    // The page's picture as the canvas takes it: red, green, blue and an
    // opaque alpha byte per pixel.
    const std::size_t count = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
    std::vector<std::uint8_t> rgba(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = page.palette[page.pixels[i]];
        rgba[i * 4] = static_cast<std::uint8_t>(colour >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(colour >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(colour);
        rgba[i * 4 + 3] = 0xFF;
    }
    queue_page_for_print(rgba.data(), page.width, page.height);
}
