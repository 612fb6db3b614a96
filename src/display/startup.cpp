/*
 * Takes a Runtime from freshly made to running. start_program does the single-threaded part on the
 * calling thread: start_up sets up traps, clock, keyboard, screen and drill, then the full-screen
 * position and the caller's hook are applied. start_program_threads comes last, because its three
 * threads share the Runtime that those steps fill in. prepare_runtime is the shorter path, without
 * the directory change, the held keys or the Alt+Enter hook.
 */
#include "display/startup.h"

#include "display/main_loop.h"
#include "display/presentation_logic.h"
#include "drill/drill.h"
#include "input/clock_random.h"
#include "input/keyboard.h"
#include "input/traps.h"
#include "platform/keyboard_state.h"
#include "platform/program_file.h"
#include "runtime.h"
#include "screen/screen_mode.h"

#include <pthread.h>
#include <thread>

namespace {

void name_this_thread(const char* name)
{
    // Linux limits a thread name to 15 characters and refuses a longer one; the result is ignored,
    // so a refused name would go unnoticed.
    pthread_setname_np(pthread_self(), name);
}

} // namespace

void prepare_runtime(Runtime& runtime)
{
    runtime.wakeup.hand_back = runtime.platform.hand_back;
    reset_traps(runtime);
    set_clock_base(runtime);
    reset_keyboard(runtime);
    set_screen_mode(runtime, 0, 0, 0, 0, 0, mode_given);
    install_drill(runtime);
}

std::string program_directory(std::string_view program_file)
{
    const std::size_t cut = program_file.find_last_of("\\/:");
    if (cut == std::string_view::npos) {
        return {};
    }
    // "C:\dir\p.exe" gives "C:\dir", while "C:p.exe" gives "C:", where the colon is part of the
    // drive's name.
    const bool keeps_separator = program_file[cut] == ':';
    return std::string(program_file.substr(0, keeps_separator ? cut + 1 : cut));
}

void seed_held_keys(Runtime& runtime, const KeyboardSnapshot& keyboard)
{
    const struct {
        bool on;
        KeyCode code;
    } keys[] = {
        // The toggles first: Num Lock pressed after a held Ctrl would be the
        // pause, and a program launched with Ctrl held would start frozen.
        { keyboard.toggles.caps_lock, key_caps_lock },
        { keyboard.toggles.num_lock, key_num_lock },
        { keyboard.scroll_lock_down, key_scroll_lock },
        { keyboard.left_shift_down, key_left_shift },
        { keyboard.right_shift_down, key_right_shift },
        { keyboard.left_ctrl_down, key_left_ctrl },
        { keyboard.right_ctrl_down, key_right_ctrl },
        { keyboard.left_alt_down, key_left_alt },
        { keyboard.right_alt_down, key_right_alt },
    };
    for (const auto& key : keys) {
        if (key.on) {
            key_down(runtime, key.code);
        }
    }
}

void start_up(Runtime& runtime, const char* program_file, const KeyboardSnapshot* keyboard)
{
    runtime.wakeup.hand_back = runtime.platform.hand_back;
    reset_traps(runtime);
    const std::string directory = program_directory(running_program_file(program_file));
    // The drill reads no files, so a directory that cannot be entered changes nothing.
    if (!directory.empty()) {
        static_cast<void>(enter_directory(directory));
    }
    set_clock_base(runtime);
    reset_keyboard(runtime);
    // Must follow reset_keyboard, which would otherwise wipe out the keys pressed here.
    if (keyboard != nullptr) {
        seed_held_keys(runtime, *keyboard);
    }
    set_screen_mode(runtime, 0, 0, 0, 0, 0, mode_given);
    install_drill(runtime);
    install_presentation_hooks(runtime);
}

void start_program(Runtime& runtime, const char* program_file, const KeyboardSnapshot* keyboard, StartPosition start,
    const std::function<void(Runtime&)>& prepare)
{
    start_up(runtime, program_file, keyboard);
    // The enumerator's numeric value is the number of presses, so the order of StartPosition has
    // to match the Alt+Enter cycle.
    press_fullscreen_key(runtime, static_cast<int>(start));
    if (prepare) {
        prepare(runtime);
    }
}

void run_drill_thread(Runtime& runtime)
{
    try {
        // An exception that leaves a std::thread's function terminates the process, so the release
        // is caught here; any other type still does.
        runtime.drill_main(runtime);
    } catch (const DrillThreadReleased&) {
        // Only a test harness releases a parked drill thread.
    }
}

void start_program_threads(Runtime& runtime)
{
    // The threads are detached and hold the Runtime by reference, so it must outlive them.
    std::thread([&runtime] {
        name_this_thread("drill");
        run_drill_thread(runtime);
    }).detach();
    std::thread([&runtime] {
        name_this_thread("timer");
        run_timer_thread(runtime);
    }).detach();
    // Set before the thread is created, so the main loop already finds it at 1.
    runtime.shutdown.main_loop_started.store(1);
    std::thread([&runtime] {
        name_this_thread("main-loop");
        run_main_loop(runtime);
    }).detach();
}
