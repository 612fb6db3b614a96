#pragma once
// The program's start-up and the threads it runs.

#include "display/command_line.h"

#include <functional>
#include <string>
#include <string_view>

struct Runtime;
struct KeyboardSnapshot;

// The start-up steps that need no thread and no window: the drill's way of
// resting that the platform chose, the trap table,
// the clock's base on a second boundary, an empty keyboard buffer, and the
// default 80 × 25 text screen; and the drill as the routine that traps enter.
void prepare_runtime(Runtime& runtime);

// The program's own start-up before its threads, in order: the drill's way
// of resting that the platform chose, the trap table,
// the program file's directory as the current directory, the clock's base,
// the keyboard buffer and the keys held down, the default text screen, the
// drill and the Alt+Enter hook. `keyboard` is null when the window system
// could not be asked.
void start_up(Runtime& runtime, const char* program_file, const KeyboardSnapshot* keyboard);

// The start-up of every host, once its services are in runtime.platform:
// start_up, Alt+Enter pressed as often as the `start` position takes, and
// then the entry's own `prepare` (when there is one), before the drill runs.
void start_program(Runtime& runtime, const char* program_file, const KeyboardSnapshot* keyboard, StartPosition start,
    const std::function<void(Runtime&)>& prepare);

// The directory part of a program file's path: cut at the last `\`, `/` or
// `:`; a slash or backslash goes, a colon stays. Empty without any of them.
[[nodiscard]] std::string program_directory(std::string_view program_file);

// Presses the held modifiers and the lock keys that are on, through key_down.
void seed_held_keys(Runtime& runtime, const KeyboardSnapshot& keyboard);

// The drill thread's body: the drill's main routine, which never returns
// except when a test harness releases the parked thread.
void run_drill_thread(Runtime& runtime);

// Starts the drill, timer and main-loop threads, in that order; they run
// until the process ends.
void start_program_threads(Runtime& runtime);
