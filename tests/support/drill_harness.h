#pragma once
// Runs the real drill on its own thread against a fresh Runtime with test
// doubles: the test types keys through key_down, waits until the drill waits,
// advances the clock, and looks at the visible page.

#include "fiber.h"
#include "golden.h"
#include "input/keyboard.h"
#include "test_platform.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

class DrillHarness {
public:
    DrillHarness();
    ~DrillHarness();
    DrillHarness(const DrillHarness&) = delete;
    DrillHarness& operator=(const DrillHarness&) = delete;

    // Starts the drill thread; in the browser's build, which has no other
    // thread, does what start_here() does.
    void start();
#ifdef CALIBRO_HAS_FIBER
    // Runs the drill on a fiber of the calling thread instead, up to its
    // first rest. It then runs only inside settle(), until it rests again,
    // and the test's thread is the only one: a hand-over costs a fraction of
    // a microsecond instead of a thread's wake-up. For the fuzz target, which
    // hands the drill thousands of keys a second; Linux on x86-64, and the
    // browser's build.
    void start_here();
#endif
    // Presses and releases one key, as the window's keyboard callbacks would.
    void press(KeyCode code);
    // Presses each character of the text in turn, waiting for the drill after each.
    void type(std::string_view text);
    // Waits until the drill has taken every key and rests waiting for a key or for time.
    [[nodiscard]] bool settle(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Moves the process clock on and lets the drill run until it waits again.
    void advance_clock(std::uint32_t milliseconds);
    // Plays the opening animation through to its prompt.
    void finish_animation();
    [[nodiscard]] RgbImage snapshot();
    // Reads the drill's state while it rests, under the lock its rests wait
    // on: a resting drill cannot leave its rest meanwhile.
    template <typename Look> void inspect(Look&& look)
    {
        std::lock_guard lock(runtime->wakeup.mutex);
        look(static_cast<const DrillState&>(runtime->drill));
    }
    // The page that text and drawing go to, which during the animation is not the visible one.
    [[nodiscard]] RgbImage snapshot_active();
    // The CPU time the drill thread alone has used so far (the thread is
    // named "drill"); none before start(), nor with the drill on a fiber.
    [[nodiscard]] std::optional<std::chrono::duration<double>> drill_cpu_time();

    // settle() moves the clock on while keys wait behind a timed wait; a test
    // that watches such a wait itself turns this off.
    bool move_clock_for_waiting_keys = true;

    TestPlatform platform;
    std::unique_ptr<Runtime> runtime;
    // A critical error or the error report's end, seen on the drill thread.
    std::atomic<int> process_ended { -1 };

private:
    // What settle() does next: return, move the clock for keys that wait
    // behind a wait for time, or let the drill run on (on a thread, wait
    // for its next rest). Under the wake-up lock, or with the drill on its fiber.
    enum class SettleStep { settled, stuck, move_clock, run_on };
    [[nodiscard]] SettleStep next_for_settle() const;
    void run_drill();
#ifdef CALIBRO_HAS_FIBER
    [[nodiscard]] bool settle_here();
    // The drill's rests hand the fiber back to settle() or the destructor.
    class FiberHandBack final : public DrillHandBack {
    public:
        explicit FiberHandBack(DrillHarness& harness) : harness_(harness) {}
        void hand_back(std::optional<std::chrono::steady_clock::time_point> due) override;

    private:
        DrillHarness& harness_;
    };
    FiberHandBack fiber_hand_back_ { *this };
    std::unique_ptr<Fiber> drill_fiber_;
#endif
    std::thread drill_thread_;
    bool drill_ended_ = false; // under runtime->wakeup.mutex
};
