#include "input/program_end.h"

#include "input/input_runtime.h"
#include "input/key_input.h"
#include "input/keyboard.h"
#include "input/traps.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <chrono>
#include <thread>

void end_program(InputRuntime& runtime)
{
    set_destination(runtime, visible_page_handle(runtime));
    const ScreenImage* page = destination_image(runtime.screen);
    const int rows = page == nullptr ? 25 : page->is_text ? page->height : page->height / font_cell_height(page->font);
    set_text_view(runtime, rows, rows, 1);
    print_text(runtime, ByteString(), true);
    print_text(runtime, "Press any key to continue", false);
    // Keys typed before the message do not end the wait.
    while (!read_key(runtime).empty()) {
        std::this_thread::yield();
    }
    runtime.shutdown.autodisplay = 1;
    for (;;) {
        const std::uint64_t mark = wake_mark(runtime.wakeup);
        if (!read_key(runtime).empty()) {
            break;
        }
        // A rest rather than a plain sleep: a key or the shutdown ends it at
        // once, and a test harness sees the drill waiting here as at any
        // other key wait.
        rest_until_woken(runtime.wakeup, mark);
        if (runtime.shutdown.stop_requested != 0) {
            park_drill_thread(runtime);
        }
    }
    request_program_end(runtime);
    park_drill_thread(runtime);
}
