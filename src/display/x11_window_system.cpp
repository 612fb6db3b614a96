// The program on X11: our own Xlib message boxes, CUPS printing from the
// print spooler's thread, the key listener on a second connection for Pause,
// Break, Scroll Lock and the lock toggles, and a window thread that sleeps in
// poll() on the toolkit's X connection and an eventfd that frame production
// signals.

#include "display/window_system.h"

#include "display/main_loop.h"
#include "display/program_window.h"
#include "display/x11_current_window.h"
#include "display/x11_window_system.h"
#include "input/keyboard.h"
#include "platform/cups_printer.h"
#include "platform/posix_event_signal.h"
#include "platform/print_spooler.h"
#include "platform/results_writer.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"
#include "platform/x11_key_listener.h"
#include "platform/x11_keyboard_state.h"
#include "platform/x11_message_box.h"
#include "runtime.h"

#include <poll.h>

#include <chrono>
#include <thread>

class WindowSystem {
public:
    SystemClock clock;
    X11MessageBoxes message_boxes;
    CupsPrinter cups;
    PrintSpooler printer { cups };
    ResultsWriter results { system_results_files(), report_on_standard_error };
    SystemProcess process { printer, &results };
    X11KeyboardState keyboard;
    X11PauseKeyListener pause_keys;
    // Signalled by frame production (main-loop thread) when a frame is ready.
    EventSignal frame_ready;
};

namespace {

// The X server went away under the window (the session ended): the program
// ends through its shutdown, which prints a pending page, with the status of
// a program whose display vanished. The window thread never touches the dead
// connection again.
[[noreturn]] void on_display_lost(void* data)
{
    Runtime& runtime = *static_cast<Runtime*>(data);
    runtime.program_end.exit_code.store(1);
    request_close(runtime);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

} // namespace

void hand_box_break_keys_to_program(X11MessageBoxes& boxes, Runtime& runtime)
{
    boxes.set_break_handler([&runtime] { request_program_end(runtime); });
}

WindowSystem& open_window_system(Runtime& runtime)
{
    use_xlib_from_many_threads();
    // Lives until the process ends, which happens without returning; the
    // heap keeps it away from static destructors.
    auto& system = *new WindowSystem;
    runtime.platform = { &system.message_boxes, &system.clock, &system.printer, &system.process };
    runtime.platform.results = &system.results;
    hand_box_break_keys_to_program(system.message_boxes, runtime);
    // Frame production reads the hook without a lock, so it is set here,
    // before the program's threads start, and never again.
    runtime.wake_window = [&system] { system.frame_ready.signal(); };
    return system;
}

std::optional<KeyboardSnapshot> keyboard_at_start(WindowSystem& system)
{
    return system.keyboard.keyboard_snapshot();
}

void attach_window_system(WindowSystem& system, ProgramWindow& program_window)
{
    Runtime& runtime = program_window.runtime;
    const auto x_window = current_x_window();
    system.message_boxes.set_owner_window(x_window);
    system.pause_keys.start(
        x_window,
        [&runtime](PauseKeyEvent event) {
            take_pause_or_scroll_lock(runtime, event.scroll_lock, event.with_ctrl, event.pressed);
        },
        [&runtime] { request_close(runtime); },
        [&runtime](LockToggles toggles) { update_lock_keys(runtime, toggles); });
    when_toolkit_display_lost(on_display_lost, &runtime);
}

char32_t unicode_of_toolkit_character(unsigned char c)
{
    // The toolkit's bytes come from XLookupString, which speaks Latin-1, the
    // first 256 characters of Unicode, in the program's C locale.
    return c;
}

bool window_events_waiting(WindowSystem&)
{
    return x_events_waiting();
}

bool sleep_until_event_or_frame(WindowSystem& system)
{
    pollfd waits[2] = { { x_connection_descriptor(), POLLIN, 0 }, { system.frame_ready.descriptor(), POLLIN, 0 } };
    return poll(waits, 2, -1) > 0 && (waits[1].revents & POLLIN) != 0 && system.frame_ready.drain();
}

void detach_window_system(WindowSystem& system)
{
    system.message_boxes.set_owner_window(0);
}
