#include "screen/print_page.h"

#include "runtime.h"

void print_page(Runtime& runtime, const ScreenImage& image)
{
    if (runtime.platform.printer == nullptr) {
        return;
    }
    runtime.platform.printer->print_page(
        PageImage { image.width, image.height, image.pixels.data(), image.palette->data() });
}
