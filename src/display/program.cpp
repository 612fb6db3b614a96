#include "display/program.h"

#include "display/main_loop.h"
#include "display/program_window.h"
#include "display/startup.h"
#include "display/window_system.h"
#include "platform/program_file.h"
#include "platform/session_end.h"
#include "runtime.h"

#include <optional>

void run_program(int& argc, char** argv, const std::function<void(Runtime&)>& prepare, StartPosition start)
{
    // Everything here lives until the process ends, which happens without
    // returning; the heap keeps it away from static destructors.
    auto& runtime = *new Runtime;
    // The end of the session ends the program as closing its window does,
    // pending page printed; before any thread starts.
    watch_for_session_end([&runtime] { request_close(runtime); });
    WindowSystem& system = open_window_system(runtime);
    if (argc > 0 && argv[0] != nullptr) {
        runtime.program_name = program_as_started(argv[0]);
    }

    const std::optional<KeyboardSnapshot> held = keyboard_at_start(system);
    start_program(runtime, argc > 0 ? argv[0] : nullptr, held ? &*held : nullptr, start, prepare);
    start_program_threads(runtime);

    auto& program_window = *new ProgramWindow(runtime, system);
    // The command line has been read; the toolkit gets none of it to read again.
    int toolkit_argc = argc > 0 ? 1 : 0;
    run_program_window(program_window, toolkit_argc, argv);
}
