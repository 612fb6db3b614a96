#pragma once
// What the program needs from the window system besides the toolkit's
// window, one implementation per system (x11_window_system.cpp,
// win32_window_system.cpp): the platform services, the keys held at start,
// the window's own key handling and close request, and the window thread's
// sleep until the system or a ready frame wakes it.

#include "platform/keyboard_state.h"

#include <optional>

struct Runtime;
struct ProgramWindow;
class WindowSystem;

// Makes the system's services (message boxes, clock, printer, process end)
// and puts them into runtime.platform, and sets runtime.wake_window. Lives
// until the process ends. Called before the program's threads start, which
// read both without a lock.
[[nodiscard]] WindowSystem& open_window_system(Runtime& runtime);

// The modifiers held and the lock keys on as the program starts; nothing
// when the system cannot be asked.
[[nodiscard]] std::optional<KeyboardSnapshot> keyboard_at_start(WindowSystem& system);

// The toolkit's window has just been created and its context is current:
// owned message boxes go over it, and the keys the toolkit does not report
// (Pause, Break, Scroll Lock, the lock toggles) and the close request are
// taken from it from now on.
void attach_window_system(WindowSystem& system, ProgramWindow& program_window);

// The character the toolkit's character callback reports as a byte of the
// window system's own character set.
[[nodiscard]] char32_t unicode_of_toolkit_character(unsigned char c);

// Whether the window system has sent events that the toolkit has not taken yet.
[[nodiscard]] bool window_events_waiting(WindowSystem& system);

// Sleeps until the window system sends something or frame production has a
// frame ready; true when a frame is ready.
[[nodiscard]] bool sleep_until_event_or_frame(WindowSystem& system);

// The window is gone: message boxes have no window to stay over any more.
void detach_window_system(WindowSystem& system);
