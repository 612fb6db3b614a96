#pragma once
// The program's start-up and the threads it runs.

struct Runtime;

// The start-up steps that need no thread and no window: the trap table,
// the clock's base on a second boundary, an empty keyboard buffer, and the
// default 80 × 25 text screen; and the drill as the routine that traps enter.
void prepare_runtime(Runtime& runtime);

// The drill thread's body: the drill's main routine, which never returns
// except when a test harness releases the parked thread.
void run_drill_thread(Runtime& runtime);
