#pragma once
// The end of the user's session reaching the program from outside its
// window: on Linux the signals that a session manager, a system shutdown or
// a terminal send (SIGTERM, SIGHUP, SIGINT); on Windows the control events
// of the console the program was started from (Ctrl+C, closing it, logoff,
// shutdown). The window's own end of session is the window system's.

#include <functional>

// `on_end` runs, on a thread of the platform's, for the first signal or
// event of each kind; it must only ask for the program's end and return. A
// second signal of the same kind ends the process at once: someone insists.
// Call before the program starts any thread, so that every thread leaves
// the signals to the one that waits for them.
void watch_for_session_end(std::function<void()> on_end);
