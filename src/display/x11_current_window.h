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

// When the toolkit's X server goes away, `on_lost` runs on the thread that
// found it (the window thread) in place of Xlib's exit, and must not return.
void when_toolkit_display_lost(void (*on_lost)(void* data), void* data);
