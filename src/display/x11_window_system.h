#pragma once
// The X11 window system's part of the program, as the Linux tests reach it.

class X11MessageBoxes;
struct Runtime;

// The break keys pressed in one of the program's message boxes (the error
// report's, say, which the drill thread waits in) end the program as they
// do in its window. Called before the first box can be shown.
void hand_box_break_keys_to_program(X11MessageBoxes& boxes, Runtime& runtime);
