#include "display/program.h"

#include "display/presentation_logic.h"
#include "display/program_window.h"
#include "display/startup.h"
#include "platform/cups_printer.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"
#include "platform/x11_keyboard_state.h"
#include "platform/x11_message_box.h"
#include "runtime.h"

#include <X11/Xlib.h>

#include <optional>

void run_program(int& argc, char** argv, const std::function<void(Runtime&)>& prepare, StartPosition start)
{
    XInitThreads();
    // Everything here lives until the process ends, which happens without
    // returning; the heap keeps it away from static destructors.
    auto& clock = *new SystemClock;
    auto& message_boxes = *new X11MessageBoxes;
    auto& printer = *new CupsPrinter;
    auto& process = *new SystemProcess;
    auto& keyboard = *new X11KeyboardState;
    auto& runtime = *new Runtime;
    runtime.platform = { &message_boxes, &clock, &printer, &process };
    if (argc > 0 && argv[0] != nullptr) {
        runtime.program_name = argv[0];
    }
    hand_box_break_keys_to_program(message_boxes, runtime);

    const std::optional<KeyboardSnapshot> held = keyboard.keyboard_snapshot();
    start_up(runtime, argc > 0 ? argv[0] : nullptr, held ? &*held : nullptr);
    press_fullscreen_key(runtime, static_cast<int>(start));
    if (prepare) {
        prepare(runtime);
    }
    start_program_threads(runtime);

    auto& program_window = *new ProgramWindow(runtime);
    program_window.message_boxes = &message_boxes;
    // The command line has been read; the toolkit gets none of it to read again.
    int toolkit_argc = argc > 0 ? 1 : 0;
    run_program_window(program_window, toolkit_argc, argv);
}
