// The main loop's decisions, which every host shares, seen through a host
// that only notes how it was asked to wait: a frame, a rest and until when,
// the wait for the parks and the end. The browser's tab answers the same
// calls with its timer and its animation frames.

#include "display/main_loop.h"

#include "display/frame_production.h"
#include "display/startup.h"
#include "display_fixture.h"
#include "drill/printer_page.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

using SteadyClock = std::chrono::steady_clock;

enum class Asked { frame, rest, parks, end };

struct HostCall {
    Asked asked;
    std::optional<SteadyClock::time_point> wake_at;
    // At the wait for the parks: whether the stop was asked for, and the
    // pages printed so far; at the end, its status.
    bool stop_requested = false;
    std::size_t pages = 0;
    int status = 0;
};

class NotingHost final : public MainLoopHost {
public:
    explicit NotingHost(TestPlatform& platform, Runtime& runtime)
        : platform_(platform)
        , runtime_(runtime)
    {
    }
    void take_frame(std::uint64_t /*mark*/, std::optional<SteadyClock::time_point> wake_at) override
    {
        calls.push_back(
            { .asked = Asked::frame, .wake_at = wake_at, .stop_requested = false, .pages = 0, .status = 0 });
    }
    void rest(std::uint64_t /*mark*/, std::optional<SteadyClock::time_point> wake_at) override
    {
        calls.push_back({ .asked = Asked::rest, .wake_at = wake_at, .stop_requested = false, .pages = 0, .status = 0 });
    }
    void wait_for_parks() override
    {
        calls.push_back({ .asked = Asked::parks,
            .wake_at = std::nullopt,
            .stop_requested = runtime_.shutdown.stop_requested.load() != 0,
            .pages = platform_.printer.pages().size() });
    }
    void end_program(int status) override
    {
        calls.push_back({ .asked = Asked::end,
            .wake_at = std::nullopt,
            .stop_requested = false,
            .pages = platform_.printer.pages().size(),
            .status = status });
    }
    // What one step asked for, forgotten afterwards.
    std::vector<HostCall> step()
    {
        calls.clear();
        outcome = main_loop_step(runtime_, *this);
        return std::exchange(calls, {});
    }

    std::vector<HostCall> calls;
    LoopOutcome outcome = LoopOutcome::go_on;

private:
    TestPlatform& platform_;
    Runtime& runtime_;
};

class MainLoopHostTest : public DisplayTest {
protected:
    void SetUp() override { prepare_runtime(*runtime); }
    NotingHost host { platform, *runtime };
};

TEST_F(MainLoopHostTest, AFrameIsAskedForEachChangeOfThePageAndAStillPageRestsWithNothingDue)
{
    set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
    // The mode's first picture is still to be built.
    std::vector<HostCall> calls = host.step();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].asked, Asked::frame);
    EXPECT_FALSE(calls[0].wake_at.has_value());

    // The host built it: nothing is wanted until the page changes.
    ASSERT_TRUE(produce_frame(*runtime));
    calls = host.step();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].asked, Asked::rest);
    EXPECT_FALSE(calls[0].wake_at.has_value()) << "a still page wakes for nothing but a wake-up";
    EXPECT_FALSE(runtime->main_loop_wakeup.waiting_for_page.load());

    draw_line(*runtime, 10, 10, 300, 200, 14, line_only, 0, first_point_given | line_color_given);
    calls = host.step();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].asked, Asked::frame);
    EXPECT_EQ(host.outcome, LoopOutcome::go_on);
}

TEST_F(MainLoopHostTest, ARestWithALineOnThePrinterPageEndsWhenItsTenQuietSecondsAreOver)
{
    ASSERT_TRUE(produce_frame(*runtime));
    printer_print(*runtime, "RIGA DEL RESOCONTO", true);
    const SteadyClock::time_point printed = SteadyClock::now();
    const std::vector<HostCall> calls = host.step();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].asked, Asked::rest);
    ASSERT_TRUE(calls[0].wake_at.has_value());
    EXPECT_GE(*calls[0].wake_at, printed + 9s);
    EXPECT_LE(*calls[0].wake_at, SteadyClock::now() + 10s);
}

TEST_F(MainLoopHostTest, AClosedWindowOrAnEndRequestEndsTheLoopWithoutAWait)
{
    for (const bool closed : { true, false }) {
        SCOPED_TRACE(closed ? "closed" : "end requested");
        auto fresh = make_test_runtime(platform);
        prepare_runtime(*fresh);
        NotingHost fresh_host(platform, *fresh);
        if (closed) {
            request_close(*fresh);
        } else {
            fresh->program_end.end_requested = 1;
        }
        EXPECT_TRUE(fresh_host.step().empty());
        EXPECT_EQ(fresh_host.outcome, LoopOutcome::shut_down);
    }
}

TEST_F(MainLoopHostTest, TheShutdownAsksToStopWaitsForTheParksThenPrintsThePageAndEndsWithTheExitCode)
{
    printer_print(*runtime, "RIGA NON ANCORA STAMPATA", true);
    runtime->program_end.exit_code = 3;
    shut_down(*runtime, host);
    ASSERT_EQ(host.calls.size(), 2U);
    EXPECT_EQ(host.calls[0].asked, Asked::parks);
    EXPECT_TRUE(host.calls[0].stop_requested);
    EXPECT_EQ(host.calls[0].pages, 0U) << "the page waits for the drill to park";
    EXPECT_EQ(host.calls[1].asked, Asked::end);
    EXPECT_EQ(host.calls[1].pages, 1U);
    EXPECT_EQ(host.calls[1].status, 3);
}

} // namespace
