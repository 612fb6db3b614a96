#pragma once
// The drill's own way out: "Press any key to continue" on the bottom row of
// the page on view, a fresh key, then the end is requested and the drill
// thread parks until the process ends.

struct InputRuntime;

[[noreturn]] void end_program(InputRuntime& runtime);
