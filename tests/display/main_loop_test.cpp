// The main-loop thread: what each cycle does, the lock keys it feeds to the
// keyboard, and the shutdown that parks the drill and timer threads, prints
// the pending page and ends the process.

#include "display/main_loop.h"

#include "display/x11_window_system.h"
#include "display/startup.h"
#include "display_fixture.h"
#include "drill/printer_page.h"
#include "drill_harness.h"
#include "input/keyboard.h"
#include "input/traps.h"
#include "platform/keyboard_state.h"
#include "platform/system_clock.h"
#include "platform/x11_message_box.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"
#include "wait_until.h"
#include "xvfb.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::size_t platform_pages(DrillHarness& drill)
{
    return drill.platform.printer.pages().size();
}

std::vector<std::uint32_t> held_keys_of(Runtime& runtime)
{
    std::lock_guard lock(runtime.keyboard.held_keys_lock);
    return runtime.keyboard.held_keys;
}

// The newest frame built, ready for the window, shows the page as it is now.
bool newest_frame_shows_the_page(const Runtime& runtime)
{
    const std::int64_t latest = runtime.frames.latest_frame.load();
    for (const FrameSlot& slot : runtime.frames.frame_ring) {
        if (slot.state.load() == slot_ready && slot.sequence.load() == latest) {
            return slot.page_change == runtime.screen.visible_changes.load();
        }
    }
    return false;
}

// The main loop on its own thread, with the drill and timer threads counted
// as parked so that a close ends it at once; the test's own thread draws as
// the drill does.
class RunningMainLoop : public DisplayTest {
protected:
    void SetUp() override
    {
        prepare_runtime(*runtime);
        runtime->program_end.parked_threads = parked_drill | parked_timer;
        runtime->wake_window = [this] { ++window_wakes; };
    }
    void start()
    {
        runtime->shutdown.main_loop_started = 1;
        ended = false;
        loop = std::thread([this] {
            try {
                run_main_loop(*runtime);
            } catch (const ProcessEnded& end) {
                status = end.status;
            }
            ended = true;
        });
    }
    // Whether the loop ended by itself; a loop that missed its wake-up is
    // then woken by the test, so that a failure does not hang it.
    [[nodiscard]] bool ends_by_itself()
    {
        const bool by_itself = wait_until([this] { return ended.load(); });
        if (!by_itself) {
            request_close(*runtime);
        }
        loop.join();
        return by_itself;
    }
    void TearDown() override
    {
        if (loop.joinable()) {
            request_close(*runtime);
            loop.join();
        }
    }
    [[nodiscard]] std::uint64_t built() const { return runtime->frames.frames_built.load(); }
    [[nodiscard]] bool newest_frame_is_current() const { return newest_frame_shows_the_page(*runtime); }

    std::thread loop;
    std::atomic<int> window_wakes { 0 };
    std::atomic<bool> ended { false };
    std::optional<int> status;
};

TEST_F(RunningMainLoop, WaitsWithoutBuildingAndBuildsEachChangeOnceAtOnce)
{
    start();
    // A real mode change meets the loop's handshake and is shown.
    set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
    ASSERT_TRUE(wait_until([&] { return built() >= 1 && newest_frame_is_current(); }));
    const std::uint64_t after_mode = built();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(built(), after_mode) << "nothing changed, nothing is built";
    EXPECT_EQ(window_wakes.load(), static_cast<int>(after_mode));

    draw_line(*runtime, 10, 10, 300, 200, 14, line_only, 0, first_point_given | line_color_given);
    EXPECT_TRUE(wait_until([&] { return built() == after_mode + 1; })) << "a change needs no further tick";
    EXPECT_TRUE(newest_frame_is_current());
    EXPECT_EQ(window_wakes.load(), static_cast<int>(after_mode + 1));

    set_screen_mode(*runtime, 0, 0, 1, 0, 0, active_page_given | visible_page_given);
    draw_line(*runtime, 10, 10, 300, 200, 14, line_only, 0, first_point_given | line_color_given);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(built(), after_mode + 1) << "drawing on a hidden page shows nothing";

    request_close(*runtime);
    loop.join();
    EXPECT_EQ(status, std::optional<int>(0));
}

TEST_F(RunningMainLoop, ALongDrawingShowsAsItGoesAtMostOneFrameARefreshAndEndsOnItsLastPicture)
{
    set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
    start();
    ASSERT_TRUE(wait_until([&] { return built() == 1; }));
    const auto began = std::chrono::steady_clock::now();
    for (int line = 0; line < 150; ++line) {
        draw_line(*runtime, 0, static_cast<float>(line), 639, static_cast<float>(line), line % 15 + 1, line_only, 0,
            first_point_given | line_color_given);
        std::this_thread::sleep_for(2ms);
    }
    const auto drawing = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(wait_until([&] { return newest_frame_is_current(); })) << "the last picture is shown";
    const std::uint64_t frames = built() - 1;
    const auto refreshes = static_cast<std::uint64_t>(drawing / frame_interval);
    EXPECT_GE(frames, 2U) << "the drawing shows as it goes";
    EXPECT_LE(frames, refreshes + 2) << "at most one frame a refresh, and the last picture";
}

TEST_F(RunningMainLoop, AClosedWindowOrAnEndRequestWakesTheRestingLoopAndEndsIt)
{
    printer_print(*runtime, "RIGA", true);
    start();
    std::this_thread::sleep_for(50ms);
    request_close(*runtime);
    ASSERT_TRUE(ends_by_itself());
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_EQ(runtime->shutdown.stop_requested.load(), 1);
    EXPECT_EQ(platform.printer.pages().size(), 1U) << "the pending page goes out on the way";

    runtime->program_end.close_requested = 0;
    status.reset();
    start();
    std::this_thread::sleep_for(50ms);
    request_program_end(*runtime);
    EXPECT_TRUE(ends_by_itself());
    EXPECT_EQ(status, std::optional<int>(0));
}

// On a real clock, with nothing but the printed line to wake the loop: it
// rests until the page's ten quiet seconds are over, and prints it then.
TEST_F(RunningMainLoop, ThePrinterPageGoesOutTenSecondsAfterItsLastLine)
{
    SystemClock clock;
    runtime->platform.clock = &clock;
    printer_print(*runtime, "RIGA", true);
    {
        // As if the line had been printed 9.5 s ago.
        std::lock_guard page(runtime->printer.page_mutex);
        runtime->printer.last_print_time -= 9.5;
    }
    start();
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(platform.printer.pages().empty()) << "half a second early";
    EXPECT_TRUE(wait_until([&] { return platform.printer.pages().size() == 1; }));
}

// The real drill at the empty name form and the real main loop beside it:
// over a second of waiting nothing is built, and the next letter is.
TEST(MainLoopWithTheDrill, BuildsNothingWhileTheDrillWaitsForANameAndTheNextLetterAtOnce)
{
    DrillHarness drill;
    Runtime& runtime = *drill.runtime;
    runtime.program_end.parked_threads = parked_timer; // no timer thread here
    drill.start();
    drill.finish_animation();
    drill.type("xy"); // the prompt's key, the title's key
    ASSERT_TRUE(drill.settle());

    std::optional<int> status;
    std::thread loop([&] {
        try {
            run_main_loop(runtime);
        } catch (const ProcessEnded& ended) {
            status = ended.status;
        }
    });
    const auto built = [&] { return runtime.frames.frames_built.load(); };
    EXPECT_TRUE(wait_until([&] { return built() == 1; })) << "the name form is shown";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(built(), 1U) << "a second of waiting for a key";

    drill.type("A");
    EXPECT_TRUE(wait_until([&] { return built() >= 2 && newest_frame_shows_the_page(runtime); }))
        << "the letter is shown";

    request_close(runtime);
    loop.join();
    EXPECT_EQ(status, std::optional<int>(0));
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
        wake_timer_thread(*drill.runtime);
        timer.join();
    }

    DrillHarness drill;
    std::thread timer;
};

TEST_F(Shutdown, ParksBothThreadsPrintsThePendingPageAndEndsWithTheExitCode)
{
    Runtime& runtime = *drill.runtime;
    runtime.program_end.exit_code = 3;
    std::optional<int> status;
    try {
        shut_down(runtime);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, std::optional<int>(3));
    EXPECT_EQ(runtime.program_end.parked_threads.load(), 3U);
    EXPECT_EQ(platform_pages(drill), 1U);
}

// A thread that never comes to rest (here the timer, never started) holds
// the shutdown for its bound only: the page is printed and the process ends.
TEST(ShutdownWithAThreadThatNeverParks, PrintsThePendingPageAndEndsAfterItsBound)
{
    DrillHarness drill;
    printer_print(*drill.runtime, "RIGA NON ANCORA STAMPATA", true);
    drill.start();
    drill.finish_animation();
    std::optional<int> status;
    const auto started = std::chrono::steady_clock::now();
    try {
        shut_down(*drill.runtime);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_EQ(drill.runtime->program_end.parked_threads.load(), static_cast<std::uint32_t>(parked_drill));
    EXPECT_EQ(platform_pages(drill), 1U);
    EXPECT_GE(waited, std::chrono::seconds(2));
    drill.runtime->shutdown.stop_requested = 1;
}

TEST_F(Shutdown, ClosingTheWindowEndsTheMainLoopWithinACycleOrTwo)
{
    Runtime& runtime = *drill.runtime;
    request_close(runtime);
    const auto started = std::chrono::steady_clock::now();
    std::optional<int> status;
    try {
        run_main_loop(runtime);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_EQ(runtime.shutdown.stop_requested.load(), 1);
    EXPECT_EQ(platform_pages(drill), 1U);
    // A key wait is woken by the stop and the shutdown looks every 16 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
}

// A drill thread that raises error 5 with no handler bound, so that it waits
// in the error report's box, and afterwards checks its events every
// millisecond until it parks. The timer thread counts as parked already.
std::thread drill_in_error_report(Runtime& runtime)
{
    reset_traps(runtime);
    runtime.program_end.release_parked_threads = true;
    runtime.program_end.parked_threads = parked_timer;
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
// window closing, and Ctrl+Pause or Ctrl+Scroll Lock pressed in the box
// (which has the keyboard), each end the process with status 0 within half a
// second.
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
            request_close(*runtime); // lets the test end; it fails below
            return;
        }
        if (stop == "window closed") {
            stopped = std::chrono::steady_clock::now();
            request_close(*runtime);
        } else {
            const bool sent = press_keys(server.display(), *box, { stop });
            stopped = std::chrono::steady_clock::now();
            if (!sent) {
                request_close(*runtime);
                return;
            }
        }
        delivered = true;
        // A stop that went unnoticed: the window closes after all, too late.
        if (!wait_until([&] { return main_loop_ended.load(); }, 5s)) {
            request_close(*runtime);
        }
    });
    std::optional<int> status;
    try {
        run_main_loop(*runtime);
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
    ::testing::Values("window closed", "ctrl+Pause", "ctrl+Scroll_Lock"),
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
