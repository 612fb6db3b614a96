#include "display/program_window.h"

#include "display/alert.h"
#include "display/current_x_window.h"
#include "display/frame_drawing.h"
#include "display/presentation_logic.h"
#include "input/keyboard.h"
#include "platform/x11_message_box.h"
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
void on_timer(int /*value*/, void* data)
{
    redraw_timer(window_of(data));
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
    key_down(window_of(data).runtime, key_code_of_character(c, glutGetModifiers()));
}

void on_character_up(unsigned char c, int /*x*/, int /*y*/, void* data)
{
    key_up(window_of(data).runtime, key_code_of_character(c, glutGetModifiers()));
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

void on_pause_key(Runtime& runtime, PauseKeyEvent event)
{
    // The listener's connection may see Scroll Lock before the toolkit has
    // reported the Ctrl held with it, so the event's own Ctrl decides: with
    // it, Pause and Scroll Lock are both the break key.
    const KeyCode code = event.with_ctrl ? key_break : event.scroll_lock ? key_scroll_lock : key_pause;
    if (event.pressed) {
        key_down(runtime, code);
    } else {
        key_up(runtime, code);
    }
}

[[noreturn]] void wait_for_shutdown()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

} // namespace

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
    }
    if (open && plan.post_redisplay) {
        glutPostRedisplay();
    }
    if (open && plan.enter_full_screen) {
        glutFullScreen();
    }
    const FrameSlot& slot = runtime.frames.frame_ring[static_cast<std::size_t>(plan.slot)];
    if (open) {
        if (plan.upload_texture) {
            upload_frame_texture(runtime, slot);
        }
        draw_frame(runtime, slot, plan.destination);
    }
    if (finish_redraw(runtime) && program_window.window != 0) {
        glutSwapBuffers();
        runtime.presentation.buffer_swaps.fetch_add(1, std::memory_order_relaxed);
        if (runtime.frame_shown_observer) {
            runtime.frame_shown_observer(runtime, slot.page_change);
        }
    }
}

void redraw_timer(ProgramWindow& program_window)
{
    if (program_window.window == 0) {
        return;
    }
    glutPostRedisplay();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    if (program_window.window != 0) {
        glutTimerFuncUcall(redraw_timer_delay_ms, on_timer, 0, &program_window);
    }
}

void window_resized(ProgramWindow& program_window, int width, int height)
{
    note_window_resized(program_window.runtime.presentation, width, height);
}

void window_closed(ProgramWindow& program_window)
{
    program_window.runtime.shutdown.close_requested.fetch_or(1, std::memory_order_release);
    program_window.window = 0;
    if (program_window.message_boxes != nullptr) {
        program_window.message_boxes->set_owner_window(0);
    }
}

void hand_box_break_keys_to_program(X11MessageBoxes& boxes, Runtime& runtime)
{
    boxes.set_break_handler([&runtime] { request_program_end(runtime); });
}

void run_program_window(ProgramWindow& program_window, int& argc, char** argv)
{
    Runtime& runtime = program_window.runtime;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(640, 400);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) {
        runtime.platform.process->end_process(1);
    }
    // The toolkit destroys the window after the close callback whatever we
    // do; this option at least keeps it from ending the process.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    program_window.window = glutCreateWindow("Untitled");
    const auto x_window = current_x_window();
    if (program_window.message_boxes != nullptr) {
        program_window.message_boxes->set_owner_window(x_window);
    }
    program_window.pause_keys.start(
        x_window, [&runtime](PauseKeyEvent event) { on_pause_key(runtime, event); },
        [&runtime] { runtime.shutdown.close_requested.fetch_or(1, std::memory_order_release); });

    if (const GLenum error = glewInit(); error != GLEW_OK) {
        show_alert(runtime, reinterpret_cast<const char*>(glewGetErrorString(error)));
    }
    runtime.presentation.framebuffer_objects = glewIsSupported("GL_EXT_framebuffer_object") != 0;

    void* data = &program_window;
    glutDisplayFuncUcall(on_display, data);
    glutTimerFuncUcall(first_redraw_timer_delay_ms, on_timer, 0, data);
    glutKeyboardFuncUcall(on_character, data);
    glutKeyboardUpFuncUcall(on_character_up, data);
    glutSpecialFuncUcall(on_special, data);
    glutSpecialUpFuncUcall(on_special_up, data);
    glutReshapeFuncUcall(on_reshape, data);
    glutCloseFuncUcall(on_close, data);
    glutMainLoop();
    // The window is gone; the main-loop thread prints what is pending and
    // ends the process.
    wait_for_shutdown();
}
