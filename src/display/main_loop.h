#pragma once
// The main-loop thread: it rests until something it acts on changes, then
// builds a frame of the changed page (at most one a display refresh, so a
// long drawing still shows as it goes), gives the printer page its
// ten-second rule, and shuts the program down once it is to end.

#include <chrono>
#include <cstdint>
#include <optional>

struct Runtime;
struct LockToggles;

// Shortest time between two frames: one refresh of a 60 Hz display.
inline constexpr std::chrono::microseconds frame_interval { 1000000 / 60 };

// Runs until the program is to end, then shuts down. Returns only where
// ending the process returns (a test's process double).
void run_main_loop(Runtime& runtime);

enum class LoopOutcome { go_on, shut_down };

// One look at the work, then a rest until there is more: the end checks, a
// screen change waiting, the printer page, a frame. `last_frame` is when the
// last frame was built. Anything signalled during the look ends the rest.
[[nodiscard]] LoopOutcome main_loop_step(
    Runtime& runtime, std::optional<std::chrono::steady_clock::time_point>& last_frame);

// Feeds a change of the Caps Lock or Num Lock toggle to key_down (on) or
// key_up (off); the held keys remember the toggles.
void update_lock_keys(Runtime& runtime, const LockToggles& toggles);

// Pause or Scroll Lock as the window system reports it beside the toolkit.
// Its own Ctrl state decides (it may be ahead of the held keys): with Ctrl,
// both are the break key.
void take_pause_or_scroll_lock(Runtime& runtime, bool scroll_lock, bool with_ctrl, bool pressed);

// The window was closed: sets bit 0 of close_requested and wakes the main loop.
void request_close(Runtime& runtime);

// The earlier of two times, either of which may be missing.
[[nodiscard]] std::optional<std::chrono::steady_clock::time_point> earlier(
    std::optional<std::chrono::steady_clock::time_point> a, std::optional<std::chrono::steady_clock::time_point> b);

// Whether the window was closed or the drill asked for the end.
[[nodiscard]] bool program_to_end(const Runtime& runtime);

// The first half of the shutdown: asks the drill and the timer to stop and
// wakes them wherever they rest; open message boxes close unanswered.
void ask_to_stop(Runtime& runtime);

// Stops the drill and timer threads, waits until both are parked, prints a
// pending printer page and ends the process with exit_code.
void shut_down(Runtime& runtime);
