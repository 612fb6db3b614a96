#pragma once
// The X window behind the current OpenGL context, kept apart because the X
// headers' names clash with the program's own.

[[nodiscard]] unsigned long current_x_window();
