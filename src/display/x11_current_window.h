#pragma once
// The X window behind the current OpenGL context, kept apart because the X
// headers' names clash with the program's own.

[[nodiscard]] unsigned long current_x_window();

// The toolkit's display connection, for waiting on it: its descriptor, and
// whether events are already queued on it (output is flushed first).
[[nodiscard]] int x_connection_descriptor();
[[nodiscard]] bool x_events_waiting();

// Makes Xlib safe to call from several threads; before any other Xlib call.
void use_xlib_from_many_threads();
