#include "drill/printer_page.h"

#include "input/clock_random.h"
#include "runtime.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint16_t page_width = 640;
constexpr std::uint16_t page_height = 960;
constexpr std::uint32_t paper_white = 15;

void create_printer_page(Runtime& runtime)
{
    PrinterState& printer = runtime.printer;
    printer.printer_page_handle = create_offscreen_image(runtime, page_width, page_height);
    set_destination(runtime, printer.printer_page_handle);
    clear_screen(runtime, 0, paper_white, clear_fill_given);
    set_color(runtime, 0, paper_white, 0, foreground_given | background_given);
    set_text_view(runtime, 1, 60, 1);
    printer.printer_page = destination_image(runtime.screen);
}

} // namespace

void print_page(Runtime& runtime, const ScreenImage& image)
{
    runtime.platform.printer->print_page(
        PageImage{image.width, image.height, image.pixels.data(), image.palette->data()});
}

void clear_printer_page(ScreenImage& page)
{
    std::fill(page.pixels.begin(), page.pixels.end(), static_cast<std::uint8_t>(paper_white));
    page.cursor_row = page.top_row;
    page.cursor_column = 1;
    page.cursor_held = 0;
}

void printer_print(Runtime& runtime, const ByteString& text, bool newline)
{
    PrinterState& printer = runtime.printer;
    std::lock_guard page_lock(printer.page_mutex);
    printer.printing_now = true;
    const std::int32_t drill_destination = get_destination(runtime);
    if (printer.printer_page == nullptr) {
        create_printer_page(runtime);
    } else {
        set_destination(runtime, printer.printer_page_handle);
    }
    printer.page_dirty = 1;
    printer.last_print_time = timer_seconds(runtime, 0.001, true);
    print_text(runtime, text, newline);
    set_destination(runtime, drill_destination);
    printer.printing_now = false;
}

void printer_zone_tab(Runtime& runtime)
{
    for (;;) {
        printer_print(runtime, " ", false);
        const ScreenImage* page = runtime.printer.printer_page;
        if (page == nullptr || runtime.errors.pending_error != 0) {
            return;
        }
        const int column = page->cursor_column;
        if (column == 1 || ((column - 1) % 14 == 0 && column < 68)) {
            return;
        }
    }
}

void check_printer_page(Runtime& runtime)
{
    PrinterState& printer = runtime.printer;
    std::unique_lock page_lock(printer.page_mutex, std::try_to_lock);
    if (!page_lock.owns_lock()) {
        return;
    }
    if (printer.page_dirty == 0 || printer.printer_page == nullptr) {
        return;
    }
    if (std::fabs(timer_seconds(runtime, 0.001, true) - printer.last_print_time) >= 10.0) {
        print_page(runtime, *printer.printer_page);
        printer.page_dirty = 0;
        clear_printer_page(*printer.printer_page);
    }
}

void print_pending_page(Runtime& runtime)
{
    PrinterState& printer = runtime.printer;
    std::lock_guard page_lock(printer.page_mutex);
    if (printer.page_dirty != 0 && printer.printer_page != nullptr) {
        print_page(runtime, *printer.printer_page);
        printer.page_dirty = 0;
    }
}
