#pragma once
// The whole program: the platform services, the start-up in its order, the
// drill, timer and main-loop threads, and then the window, whose event loop
// keeps the calling thread for good. The process ends on the main-loop thread.

#include "display/command_line.h"

#include <functional>

struct Runtime;

// `prepare` runs once the runtime is set up and before any thread starts:
// a measurement's way to watch the program from inside. The window goes to
// `start` at its first redraw. Never returns.
[[noreturn]] void run_program(int& argc, char** argv, const std::function<void(Runtime&)>& prepare = {},
    StartPosition start = StartPosition::windowed);
