#include "drill/printer_page.h"

#include "drill/drill_runtime.h"
#include "input/clock_random.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint16_t page_width = 640;
constexpr std::uint16_t page_height = 960;
constexpr std::int32_t page_lines = 60;

// Black 8 × 16 text on a white 640 × 960 page of 60 lines. Returns false
// when the page could not be made (an error has then been raised).
bool create_printer_page(DrillRuntime& runtime)
{
    PrinterState& printer = runtime.printer;
    const std::int32_t handle = create_offscreen_image(runtime, page_width, page_height);
    if (handle == 0) {
        return false;
    }
    set_destination(runtime, handle);
    clear_screen(runtime, 0, paper_white, clear_fill_given);
    set_color(runtime, 0, paper_white, 0, foreground_given | background_given);
    set_text_view(runtime, 1, page_lines, 1);
    printer.printer_page_handle = handle;
    printer.printer_page = runtime.screen.images[static_cast<std::size_t>(-handle)].get();
    return true;
}

// Lays the text out and gives the page's cursor column afterwards (0 without a page).
int print_on_page(DrillRuntime& runtime, const ByteString& text, bool newline)
{
    PrinterState& printer = runtime.printer;
    PrintHead& head = runtime.print_head;
    std::lock_guard page_lock(printer.page_mutex);
    const std::int32_t drill_destination = get_destination(runtime);
    head.printing_now = true;
    if (printer.printer_page == nullptr) {
        if (!create_printer_page(runtime)) {
            head.printing_now = false;
            return 0;
        }
    } else {
        set_destination(runtime, printer.printer_page_handle);
    }
    head.page_dirty = 1;
    printer.last_print_time = timer_seconds(runtime, 0.001, true);
    print_text(runtime, text, newline);
    const int column = printer.printer_page->cursor_column;
    set_destination(runtime, drill_destination);
    head.printing_now = false;
    return column;
}

} // namespace

void printer_print(DrillRuntime& runtime, const ByteString& text, bool newline)
{
    (void)print_on_page(runtime, text, newline);
    // The page's ten quiet seconds start again; told once the page is let go,
    // so that the main loop's look at it does not find it still taken.
    wake_main_loop(runtime.main_loop_wakeup);
}

void printer_zone_tab(DrillRuntime& runtime)
{
    for (;;) {
        const int column = print_on_page(runtime, " ", false);
        if (column == 0 || error_pending(runtime.errors) || zone_tab_stops_at(column)) {
            break;
        }
    }
    wake_main_loop(runtime.main_loop_wakeup);
}

std::optional<std::chrono::milliseconds> check_printer_page(DrillRuntime& runtime)
{
    using std::chrono::milliseconds;
    PrinterState& printer = runtime.printer;
    PrintHead& head = runtime.print_head;
    std::unique_lock page_lock(printer.page_mutex, std::try_to_lock);
    if (!page_lock.owns_lock()) {
        // A line is being written, which wakes us again when it is done.
        return std::nullopt;
    }
    if (head.page_dirty == 0 || printer.printer_page == nullptr) {
        return std::nullopt;
    }
    // Where one thread runs both the drill and this check (the browser), the
    // lock keeps nothing out: a drill that rests in the middle of a line (at
    // a bell) left it half written. Look again shortly, as with an error
    // pending on the drill thread, which makes the timer read 0.
    if (head.printing_now || error_pending(runtime.errors)) {
        return milliseconds(16);
    }
    const double quiet = std::fabs(timer_seconds(runtime, 0.001, true) - printer.last_print_time);
    if (quiet >= 10.0) {
        print_and_clear_page(runtime, *printer.printer_page);
        return std::nullopt;
    }
    // Rounded up, so that the next look finds the ten seconds over.
    return milliseconds(static_cast<std::int64_t>(std::ceil((10.0 - quiet) * 1000.0)));
}

void print_pending_page(DrillRuntime& runtime)
{
    PrinterState& printer = runtime.printer;
    PrintHead& head = runtime.print_head;
    std::lock_guard page_lock(printer.page_mutex);
    if (head.page_dirty != 0 && printer.printer_page != nullptr) {
        print_page(runtime, *printer.printer_page);
        head.page_dirty = 0;
    }
}
