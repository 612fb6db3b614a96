#pragma once
// The main-loop thread: it rests until something it acts on changes, then
// builds a frame of the changed page (at most one a display refresh, so a
// long drawing still shows as it goes), gives the printer page its
// ten-second rule, and shuts the program down once it is to end. What it
// decides is the same on every host; only how it waits is the host's
// (MainLoopHost): the desktop's thread rests on its wake-up, the browser's
// tab sets its one timer or asks for an animation frame and returns.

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

// How a host of the program waits for the main loop's work and for the end.
class MainLoopHost {
public:
    virtual ~MainLoopHost() = default;
    // A frame of the changed page is wanted: built now, or at the host's next
    // chance to show one (a display refresh after the last). Until then the
    // host rests as in rest().
    virtual void take_frame(std::uint64_t mark, std::optional<std::chrono::steady_clock::time_point> wake_at) = 0;
    // Nothing to build: rests until a wake-up given after `mark` was taken,
    // or until `wake_at` when there is one.
    virtual void rest(std::uint64_t mark, std::optional<std::chrono::steady_clock::time_point> wake_at) = 0;
    // The stop was asked for: waits, within the host's bound, until the
    // drill and the timer are parked.
    virtual void wait_for_parks() = 0;
    // Ends the program with `status`; returns only where the host's end
    // does (the tab's ended state, a test's process double).
    virtual void end_program(int status) = 0;
};

// One look at the work, then the host's wait until there is more: the end
// checks, a screen change waiting, the printer page, a frame. Anything
// signalled during the look ends the wait.
[[nodiscard]] LoopOutcome main_loop_step(Runtime& runtime, MainLoopHost& host);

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

// The shutdown on every host: asks the drill and the timer to stop, waits
// for their parks as the host bounds it, prints a pending printer page and
// ends the program with exit_code.
void shut_down(Runtime& runtime, MainLoopHost& host);

// The shutdown of the main-loop thread: waits up to two seconds for the
// drill and timer threads to park and ends the process.
void shut_down(Runtime& runtime);
