#include "display/program_window.h"

#include "display/alert.h"
#include "display/frame_drawing.h"
#include "display/main_loop.h"
#include "display/presentation_logic.h"
#include "display/window_system.h"
#include "input/keyboard.h"
#include "runtime.h"

// GLEW must come before any other OpenGL header.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <chrono>
#include <thread>

namespace {

ProgramWindow& window_of(void* data)
{
    return *static_cast<ProgramWindow*>(data);
}

void on_display(void* data)
{
    present_frame(window_of(data));
}
void on_reshape(int width, int height, void* data)
{
    window_resized(window_of(data), width, height);
}
void on_close(void* data)
{
    window_closed(window_of(data));
}

void on_character(unsigned char c, int /*x*/, int /*y*/, void* data)
{
    if (const auto code = key_code_of_typed_character(unicode_of_toolkit_character(c), glutGetModifiers())) {
        key_down(window_of(data).runtime, *code);
    }
}

void on_character_up(unsigned char c, int /*x*/, int /*y*/, void* data)
{
    if (const auto code = key_code_of_typed_character(unicode_of_toolkit_character(c), glutGetModifiers())) {
        key_up(window_of(data).runtime, *code);
    }
}

void on_special(int key, int /*x*/, int /*y*/, void* data)
{
    if (const KeyCode code = key_code_of_special_key(key); code != 0) {
        key_down(window_of(data).runtime, code);
    }
}

void on_special_up(int key, int /*x*/, int /*y*/, void* data)
{
    if (const KeyCode code = key_code_of_special_key(key); code != 0) {
        key_up(window_of(data).runtime, code);
    }
}

// The toolkit's event loop, made to sleep until the window system sends
// something or frame production has a frame ready. Work the toolkit only
// queues for itself (a redisplay, a resize or full screen asked for from a
// callback) is done on the next pass, before any sleep.
void run_window_events(ProgramWindow& program_window)
{
    for (;;) {
        program_window.toolkit_work_posted = false;
        glutMainLoopEvent();
        if (program_window.window == 0) {
            return;
        }
        if (program_window.toolkit_work_posted || window_events_waiting(program_window.system)) {
            continue;
        }
        if (sleep_until_event_or_frame(program_window.system)) {
            post_redisplay(program_window);
        }
    }
}

[[noreturn]] void wait_for_shutdown()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

} // namespace

void post_redisplay(ProgramWindow& program_window)
{
    if (program_window.window != 0) {
        glutPostRedisplay();
        program_window.toolkit_work_posted = true;
    }
}

void present_frame(ProgramWindow& program_window)
{
    Runtime& runtime = program_window.runtime;
    const RedrawPlan plan = plan_redraw(runtime);
    if (!plan.draw) {
        return;
    }
    const bool open = program_window.window != 0;
    if (open && plan.reshape_window) {
        glutReshapeWindow(plan.reshape_width, plan.reshape_height);
        program_window.toolkit_work_posted = true;
    }
    if (plan.post_redisplay) {
        post_redisplay(program_window);
    }
    if (open && plan.enter_full_screen) {
        glutFullScreen();
        program_window.toolkit_work_posted = true;
    }
    const FrameSlot& slot = runtime.frames.frame_ring[static_cast<std::size_t>(plan.slot)];
    if (open) {
        if (plan.upload_texture) {
            upload_frame_texture(runtime, slot);
        }
        draw_frame(runtime, slot, plan.destination);
    }
    finish_redraw(runtime);
    if (program_window.window != 0) {
        glutSwapBuffers();
        if (runtime.frame_shown_observer) {
            runtime.frame_shown_observer(runtime, slot.page_change);
        }
    }
}

void window_resized(ProgramWindow& program_window, int width, int height)
{
    note_window_resized(program_window.runtime.presentation, width, height);
}

void window_closed(ProgramWindow& program_window)
{
    request_close(program_window.runtime);
    program_window.window = 0;
    detach_window_system(program_window.system);
}

void run_program_window(ProgramWindow& program_window, int& argc, char** argv)
{
    Runtime& runtime = program_window.runtime;
    glutInit(&argc, argv);
    // A textured rectangle needs no depth buffer and no multisampling, and a
    // software renderer pays for both on every redraw.
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(640, 400);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) {
        runtime.platform.process->end_process(1);
    }
    // The toolkit destroys the window after the close callback whatever we
    // do; this option at least keeps it from ending the process.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    program_window.window = glutCreateWindow("Untitled");
    // Frames made before the window existed are shown by its first redraw.
    attach_window_system(program_window.system, program_window);

    if (const GLenum error = glewInit(); error != GLEW_OK) {
        show_alert(runtime, reinterpret_cast<const char*>(glewGetErrorString(error)));
    }
    runtime.presentation.framebuffer_objects = glewIsSupported("GL_EXT_framebuffer_object") != 0;

    void* data = &program_window;
    glutDisplayFuncUcall(on_display, data);
    glutKeyboardFuncUcall(on_character, data);
    glutKeyboardUpFuncUcall(on_character_up, data);
    glutSpecialFuncUcall(on_special, data);
    glutSpecialUpFuncUcall(on_special_up, data);
    glutReshapeFuncUcall(on_reshape, data);
    glutCloseFuncUcall(on_close, data);
    run_window_events(program_window);
    // The window is gone; the main-loop thread prints what is pending and
    // ends the process.
    wait_for_shutdown();
}
