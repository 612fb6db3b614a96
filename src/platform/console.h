#pragma once
// The console the program's answers to its command line go to.

// A program started from a console writes its usage, version or refusal
// there. On Linux standard output and error are that console already; the
// Windows program is a window program with no console of its own, so it
// joins the console of the process that started it, for each of the two
// streams that was not redirected to a file or a pipe.
void use_parent_console();
