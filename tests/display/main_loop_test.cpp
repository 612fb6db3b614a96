// The main-loop thread: what each cycle does, the lock keys it feeds to the
// keyboard, and the shutdown that parks the drill and timer threads, prints
// the pending page and ends the process.

#include "display/main_loop.h"

#include "display/program_window.h"
#include "display/startup.h"
#include "display_fixture.h"
#include "drill/printer_page.h"
#include "drill_harness.h"
#include "input/keyboard.h"
#include "input/traps.h"
#include "platform/keyboard_state.h"
#include "platform/x11_message_box.h"
#include "xvfb.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

class ScriptedLockKeys final : public KeyboardStateReader {
public:
    std::optional<KeyboardSnapshot> keyboard_snapshot() override { return std::nullopt; }
    std::optional<LockToggles> lock_toggles() override
    {
        ++reads;
        return toggles;
    }
    LockToggles toggles;
    int reads = 0;
};

std::size_t platform_pages(DrillHarness& drill)
{
    return drill.platform.printer.pages().size();
}

std::vector<std::uint32_t> held_keys_of(Runtime& runtime)
{
    std::lock_guard lock(runtime.keyboard.held_keys_lock);
    return runtime.keyboard.held_keys;
}

TEST_F(DisplayTest, OddCyclesMakeFramesAndEvenCyclesPollTheLockKeys)
{
    show_pixel_page(*runtime, 16, 8);
    ScriptedLockKeys lock_keys;
    lock_keys.toggles.caps_lock = true;
    std::int32_t parity = 0;

    ASSERT_EQ(main_loop_cycle(*runtime, parity, &lock_keys), CycleOutcome::go_on);
    EXPECT_EQ(parity, 1);
    EXPECT_EQ(count_slots_in(*runtime, slot_ready), 1) << "the first cycle makes a frame";
    EXPECT_EQ(lock_keys.reads, 0);

    ASSERT_EQ(main_loop_cycle(*runtime, parity, &lock_keys), CycleOutcome::go_on);
    EXPECT_EQ(parity, 0);
    EXPECT_EQ(lock_keys.reads, 1);
    EXPECT_EQ(held_keys_of(*runtime), std::vector<std::uint32_t> { key_caps_lock });
    const std::int64_t latest = runtime->frames.latest_frame.load();

    runtime->shutdown.autodisplay = 0;
    ASSERT_EQ(main_loop_cycle(*runtime, parity, &lock_keys), CycleOutcome::go_on);
    EXPECT_EQ(runtime->frames.latest_frame.load(), latest) << "no frame without autodisplay";
}

TEST_F(DisplayTest, AnEndRequestEndsTheCycleBeforeAnythingElse)
{
    show_pixel_page(*runtime, 16, 8);
    runtime->shutdown.end_requested = 1;
    std::int32_t parity = 0;
    EXPECT_EQ(main_loop_cycle(*runtime, parity, nullptr), CycleOutcome::shut_down);
    EXPECT_EQ(parity, 0);
    EXPECT_EQ(count_slots_in(*runtime, slot_ready), 0);
}

TEST_F(DisplayTest, TheCyclePrintsAPageAfterTenQuietSeconds)
{
    prepare_runtime(*runtime);
    printer_print(*runtime, "RIGA", true);
    std::int32_t parity = 0;
    platform.clock.advance(9900);
    static_cast<void>(main_loop_cycle(*runtime, parity, nullptr));
    EXPECT_TRUE(platform.printer.pages().empty());
    platform.clock.advance(100);
    static_cast<void>(main_loop_cycle(*runtime, parity, nullptr));
    EXPECT_EQ(platform.printer.pages().size(), 1U);
}

struct LockKeyCase {
    const char* name;
    std::vector<std::uint32_t> held_before;
    LockToggles toggles;
    std::vector<std::uint32_t> held_after;
    bool paused_after;
};

class LockKeys : public ::testing::TestWithParam<LockKeyCase> { };

TEST_P(LockKeys, FollowTheTogglesThroughKeyDownAndKeyUp)
{
    TestPlatform platform;
    auto runtime = make_test_runtime(platform);
    reset_traps(*runtime);
    for (const std::uint32_t code : GetParam().held_before) {
        key_down(*runtime, code);
    }
    update_lock_keys(*runtime, GetParam().toggles);
    EXPECT_EQ(held_keys_of(*runtime), GetParam().held_after);
    EXPECT_EQ(runtime->events.paused.load(), GetParam().paused_after);
}

INSTANTIATE_TEST_SUITE_P(Toggles, LockKeys,
    ::testing::Values(LockKeyCase { "NothingOnNothingHeld", {}, { false, false }, {}, false },
        LockKeyCase { "CapsLockTurnedOn", {}, { true, false }, { key_caps_lock }, false },
        LockKeyCase { "BothTurnedOn", { key_left_shift }, { true, true },
            { key_left_shift, key_caps_lock, key_num_lock }, false },
        LockKeyCase { "CapsLockTurnedOff", { key_caps_lock, key_num_lock }, { false, true }, { key_num_lock }, false },
        LockKeyCase { "UnchangedTogglesPressNothing", { key_num_lock }, { false, true }, { key_num_lock }, false },
        // Num Lock with Ctrl held is the pause, whoever reports it.
        LockKeyCase {
            "NumLockWithCtrlPauses", { key_left_ctrl }, { false, true }, { key_left_ctrl, key_num_lock }, true }),
    [](const ::testing::TestParamInfo<LockKeyCase>& info) { return info.param.name; });

// The real drill waiting at the animation's prompt, a real timer thread, and
// a line printed but not yet sent.
class Shutdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer_print(*drill.runtime, "RIGA NON ANCORA STAMPATA", true);
        drill.start();
        drill.finish_animation();
        timer = std::thread([this] { run_timer_thread(*drill.runtime); });
    }
    void TearDown() override
    {
        drill.runtime->shutdown.stop_requested = 1;
        timer.join();
    }

    DrillHarness drill;
    std::thread timer;
};

TEST_F(Shutdown, ParksBothThreadsPrintsThePendingPageAndEndsWithTheExitCode)
{
    Runtime& runtime = *drill.runtime;
    runtime.shutdown.exit_code = 3;
    std::optional<int> status;
    try {
        shut_down(runtime);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, std::optional<int>(3));
    EXPECT_EQ(runtime.shutdown.parked_threads.load(), 3U);
    EXPECT_EQ(platform_pages(drill), 1U);
}

TEST_F(Shutdown, ClosingTheWindowEndsTheMainLoopWithinACycleOrTwo)
{
    Runtime& runtime = *drill.runtime;
    runtime.shutdown.close_requested = 1;
    const auto started = std::chrono::steady_clock::now();
    std::optional<int> status;
    try {
        run_main_loop(runtime, nullptr);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_EQ(runtime.shutdown.stop_requested.load(), 1);
    EXPECT_EQ(platform_pages(drill), 1U);
    // A key wait notices the stop within 10 ms and the shutdown looks every 16 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
}

// A drill thread that raises error 5 with no handler bound, so that it waits
// in the error report's box, and afterwards checks its events every
// millisecond until it parks. The timer thread counts as parked already.
std::thread drill_in_error_report(Runtime& runtime)
{
    reset_traps(runtime);
    runtime.shutdown.release_parked_threads = true;
    runtime.shutdown.parked_threads = parked_timer;
    return std::thread([&runtime] {
        try {
            raise_error(runtime, 5);
            dispatch_events(runtime, 137);
            for (;;) {
                if (runtime.events.pending_event != 0) {
                    dispatch_events(runtime, 138);
                }
                std::this_thread::sleep_for(1ms);
            }
        } catch (const DrillThreadReleased&) {
        }
    });
}

// A drill thread waiting in the error report's box when the window closes:
// the box is withdrawn, the drill goes on as after Yes and parks at its next
// event check, and the shutdown ends the process.
TEST(ShutdownDuringErrorReport, WithdrawsTheBoxAndEndsWithinACycle)
{
    TestPlatform platform;
    auto runtime = make_test_runtime(platform);
    platform.message_boxes.hold_boxes_open();
    std::thread drill = drill_in_error_report(*runtime);
    while (platform.message_boxes.shown().empty()) {
        std::this_thread::sleep_for(1ms);
    }
    const auto started = std::chrono::steady_clock::now();
    std::optional<int> status;
    try {
        shut_down(*runtime);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    drill.join();
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_EQ(runtime->errors.pending_error, 0) << "the report went on as after Yes";
    EXPECT_EQ(platform.message_boxes.shown().at(0).caption, "Unhandled Error #5 - calibro");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
}

// The same in the real box on a private X server, run by the main loop: the
// window closing, and Alt+F4, Ctrl+Pause or Ctrl+Scroll Lock pressed in the
// box (which has the keyboard), each end the process with status 0 within
// half a second.
class StopDuringErrorReport : public ::testing::TestWithParam<const char*> { };

TEST_P(StopDuringErrorReport, EndsTheProcessWithStatusZeroWithinHalfASecond)
{
    XvfbServer server;
    ASSERT_TRUE(server.running()) << server.failure();
    setenv("DISPLAY", server.display().c_str(), 1);
    X11MessageBoxes boxes;
    TestPlatform platform;
    auto runtime = make_test_runtime(platform);
    runtime->platform.message_boxes = &boxes;
    hand_box_break_keys_to_program(boxes, *runtime);
    std::thread drill = drill_in_error_report(*runtime);
    const std::string stop = GetParam();
    std::chrono::steady_clock::time_point stopped {};
    std::atomic<bool> delivered { false };
    std::atomic<bool> main_loop_ended { false };
    std::thread user([&] {
        const auto box = find_window_by_title(server.display(), "Unhandled Error #5 - calibro", 10s);
        if (!box) {
            runtime->shutdown.close_requested = 1; // lets the test end; it fails below
            return;
        }
        if (stop == "window closed") {
            stopped = std::chrono::steady_clock::now();
            runtime->shutdown.close_requested = 1;
        } else {
            const bool sent = press_keys(server.display(), *box, { stop });
            stopped = std::chrono::steady_clock::now();
            if (!sent) {
                runtime->shutdown.close_requested = 1;
                return;
            }
        }
        delivered = true;
        // A stop that went unnoticed: the window closes after all, too late.
        if (!wait_until([&] { return main_loop_ended.load(); }, 5s)) {
            runtime->shutdown.close_requested = 1;
        }
    });
    std::optional<int> status;
    try {
        run_main_loop(*runtime, nullptr);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    const auto ended = std::chrono::steady_clock::now();
    main_loop_ended = true;
    user.join();
    drill.join();
    ASSERT_TRUE(delivered) << "the box did not show, or the stop could not be sent";
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_LT(ended - stopped, 500ms);
    EXPECT_TRUE(wait_until_no_window_titled(server.display(), "Unhandled Error #5 - calibro"));
}

INSTANTIATE_TEST_SUITE_P(Stops, StopDuringErrorReport,
    ::testing::Values("window closed", "alt+F4", "ctrl+Pause", "ctrl+Scroll_Lock"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name;
        for (const char* c = info.param; *c != 0; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
                name += *c;
            }
        }
        return name;
    });

} // namespace
