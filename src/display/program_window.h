#pragma once
// The program's window on the window thread: freeglut with its OpenGL
// context, the display, resize, keyboard and close callbacks, and the
// listener for the Pause and Break keys and the lock toggles. The thread
// sleeps until the X server sends something or a frame is ready.

#include "platform/event_signal.h"
#include "platform/x11_key_listener.h"

struct Runtime;
class X11MessageBoxes;

struct ProgramWindow {
    explicit ProgramWindow(Runtime& owner)
        : runtime(owner)
    {
    }
    Runtime& runtime;
    // The toolkit's window number; 0 once the window is gone. Every toolkit
    // call that needs a window checks it: timers still fire after a close.
    int window = 0;
    X11MessageBoxes* message_boxes = nullptr;
    X11PauseKeyListener pause_keys;
    // Signalled by frame production (main-loop thread) when a frame is ready.
    EventSignal frame_ready;
    // Set when a callback asked the toolkit for work that it only queues.
    bool toolkit_work_posted = false;
};

// Start-up steps 9 to 13 and the toolkit's event loop. Never returns: when
// the window is closed it waits for the main-loop thread to end the process.
// Ends the process with status 1 when the display mode is refused.
[[noreturn]] void run_program_window(ProgramWindow& program_window, int& argc, char** argv);

// The break keys pressed in one of the program's message boxes (the error
// report's, say, which the drill thread waits in) end the program as they
// do in its window. Called before the first box can be shown.
void hand_box_break_keys_to_program(X11MessageBoxes& boxes, Runtime& runtime);

// The callbacks, also reached by tests.
void present_frame(ProgramWindow& program_window);
// Asks the toolkit to redraw the window on its next pass.
void post_redisplay(ProgramWindow& program_window);
void window_resized(ProgramWindow& program_window, int width, int height);
void window_closed(ProgramWindow& program_window);
