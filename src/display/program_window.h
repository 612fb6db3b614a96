#pragma once
// The program's window on the window thread: freeglut with its OpenGL
// context and the display, resize, keyboard and close callbacks. What the
// window system adds (the keys the toolkit misses, the close request, the
// thread's sleep between events) is the window system's, in window_system.h.

class WindowSystem;
struct Runtime;

struct ProgramWindow {
    ProgramWindow(Runtime& owner, WindowSystem& window_system)
        : runtime(owner)
        , system(window_system)
    {
    }
    Runtime& runtime;
    WindowSystem& system;
    // The toolkit's window number; 0 once the window is gone. Every toolkit
    // call that needs a window checks it: timers still fire after a close.
    int window = 0;
    // Set when a callback asked the toolkit for work that it only queues.
    bool toolkit_work_posted = false;
};

// Creates the window ("Untitled", 640 x 400, double-buffered), loads the
// OpenGL extensions, registers the callbacks and runs the toolkit's event
// loop on the calling thread. Never returns: when
// the window is closed it waits for the main-loop thread to end the process.
// Ends the process with status 1 when the display mode is refused.
[[noreturn]] void run_program_window(ProgramWindow& program_window, int& argc, char** argv);

// The callbacks, also reached by tests.
void present_frame(ProgramWindow& program_window);
// Asks the toolkit to redraw the window on its next pass.
void post_redisplay(ProgramWindow& program_window);
void window_resized(ProgramWindow& program_window, int width, int height);
void window_closed(ProgramWindow& program_window);
