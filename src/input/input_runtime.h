#pragma once
// The input's record over the screen's: keys, traps, the error trap, the
// clock, the flags that end the program, and the hooks through which input
// starts what lies above it, set by the layers that own it.

#include "input/clock_state.h"
#include "input/error_trap_state.h"
#include "input/keyboard_state.h"
#include "input/program_end_state.h"
#include "input/trap_state.h"
#include "screen/screen_runtime.h"

#include <functional>
#include <string>

struct InputRuntime : ScreenRuntime {
    // The program file as the process was started (argv[0]), in UTF-8; the
    // error report's caption shows its name without the directories.
    std::string program_name = "calibro";

    KeyboardState keyboard;
    TrapState traps;
    ErrorTrapState error_trap;
    ClockState clock;
    ProgramEndFlags program_end;

    // The drill's main routine. dispatch_events enters it again, as a nested
    // call on the drill thread, to run the exit question (trap entry) or the
    // drill's error handler (error entry).
    std::function<void(InputRuntime&)> drill_main;
    // Alt+Enter: the window's full-screen cycle, set by the presentation layer.
    std::function<void(InputRuntime&)> fullscreen_key;
};
