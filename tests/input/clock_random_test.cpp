#include "input/clock_random.h"

#include "platform/system_clock.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

class ClockAndRandom : public ::testing::Test {
protected:
    // Fixes the clock's base at `time` with the process clock at `base_ms`,
    // then lets `elapsed_ms` pass.
    void start_at(TimeOfDay time, std::uint32_t base_ms, std::uint32_t elapsed_ms)
    {
        // Both readings must be in place before set_clock_base captures them. Time advanced before
        // that call would belong to the base and not count as elapsed.
        platform.clock.start_time = time;
        platform.clock.milliseconds = base_ms;
        set_clock_base(*runtime);
        platform.clock.advance(elapsed_ms);
    }

    // Declared before the runtime because members are built in this order and make_test_runtime
    // takes the platform.
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};

TEST_F(ClockAndRandom, UnseededSequenceStartsFromTheFixedState)
{
    // The result is the new 24-bit state divided by 2^24: 11837123 / 16777216 gives 0.7055475.
    EXPECT_FLOAT_EQ(next_random(*runtime), 0.7055475F);
    EXPECT_EQ(runtime->clock.random_seed, 11837123U);
    EXPECT_FLOAT_EQ(next_random(*runtime), 0.533424F);
    EXPECT_EQ(runtime->clock.random_seed, 8949370U);
}

TEST_F(ClockAndRandom, SeedingReplacesTheMiddleSixteenBitsOnly)
{
    struct Case {
        std::uint32_t state;
        double x;
        std::uint32_t seeded;
    };
    // The two halves of the double's upper word are XORed and placed in bits 8 to 23 of the state.
    // For 36000.0 that is 0x40E1 ^ 0x9400 = 0xD4E1. The low byte stays, so 0xABCDEF becomes
    // 0xD4E1EF, and 0x50000 becomes 0xD4E100, which is 13951232.
    const Case cases[] = {
        { 0x50000, 36000.0, 13951232 }, // upper word 0x40E19400
        { 0xABCDEF, 36000.0, 0xD4E1EF }, { 0x0000EF, -1.0, 0xBFF0EF }, // upper word 0xBFF00000
    };
    for (const Case& c : cases) {
        runtime->clock.random_seed = c.state;
        seed_random(*runtime, c.x);
        EXPECT_EQ(runtime->clock.random_seed, c.seeded) << c.x << " from " << c.state;
    }
}

TEST_F(ClockAndRandom, ReseededGeneratorGoesOnFromTheNewState)
{
    seed_random(*runtime, 36000.0);
    EXPECT_FLOAT_EQ(next_random(*runtime), 0.03509158F);
    EXPECT_EQ(runtime->clock.random_seed, 588739U);
}

TEST_F(ClockAndRandom, TimerCountsTicksOfTheDaySinceTheBase)
{
    struct Case {
        const char* name;
        TimeOfDay start;
        std::uint32_t base_ms;
        std::uint32_t elapsed_ms;
        double seconds;
    };
    // Time is rounded to the nearest tick at 18.2 ticks a second. 50 ms after ten is 655200.91
    // ticks, so tick 655201, or 36000.0549 s. One millisecond before midnight rounds up to tick
    // 1572480 and reads 86400.0, while midnight itself reads 0. In the wrapping case the process
    // clock goes from 0xFFFFFFF0 to 34, and the unsigned difference is still 50.
    const Case cases[] = {
        { "10:00:00.050", { 10, 0, 0 }, 0, 50, 36000.0546875 },
        { "process clock wraps", { 10, 0, 0 }, 0xFFFFFFF0, 50, 36000.0546875 },
        { "23:59:59.999", { 23, 59, 59 }, 5000, 999, 86400.0 },
        { "midnight", { 23, 59, 59 }, 5000, 1000, 0.0 },
        { "00:00:00.010 rounds down to tick 0", { 0, 0, 0 }, 0, 10, 0.0 },
        { "00:00:00.050 is tick 1", { 0, 0, 0 }, 0, 50, 1 / 18.2 },
    };
    for (const Case& c : cases) {
        start_at(c.start, c.base_ms, c.elapsed_ms);
        // Without an accuracy the timer gives a single-precision value, and EXPECT_EQ compares
        // exactly, so the expected value has to be rounded to float too.
        const double expected = static_cast<float>(c.seconds);
        EXPECT_EQ(timer_seconds(*runtime), expected) << c.name;
    }
}

TEST_F(ClockAndRandom, TimerWithAnAccuracyKeepsDoublePrecision)
{
    struct Case {
        TimeOfDay start;
        std::uint32_t elapsed_ms;
        double accuracy;
        double seconds;
    };
    // Seconds are rounded to a multiple of the accuracy, ties to the even multiple. 750 ms is 1.5
    // steps of 0.5, so 2 steps or 1.0; 1300 ms is 2.6 steps, so 3 steps or 1.5.
    const Case cases[] = {
        { { 10, 0, 0 }, 50, 0.001, 36000.05 },
        { { 10, 0, 0 }, 1234, 0.001, 36001.234 },
        { { 0, 0, 0 }, 250, 0.5, 0.0 }, // half a step goes to the even one
        { { 0, 0, 0 }, 750, 0.5, 1.0 },
        { { 0, 0, 0 }, 1300, 0.5, 1.5 },
    };
    for (const Case& c : cases) {
        start_at(c.start, 0, c.elapsed_ms);
        EXPECT_DOUBLE_EQ(timer_seconds(*runtime, c.accuracy, true), c.seconds)
            << c.elapsed_ms << " ms with accuracy " << c.accuracy;
    }
    EXPECT_EQ(runtime->errors.pending_error, 0);
}

TEST_F(ClockAndRandom, NonPositiveAccuracyIsAnIllegalFunctionCall)
{
    for (const double accuracy : { 0.0, -0.001 }) {
        // The first round leaves error 5 pending. Without this reset the second round would return
        // 0 because of that error, whatever its accuracy.
        runtime->errors.pending_error = 0;
        start_at({ 10, 0, 0 }, 0, 50);
        EXPECT_EQ(timer_seconds(*runtime, accuracy, true), 0.0);
        EXPECT_EQ(runtime->errors.pending_error, 5) << accuracy;
    }
}

TEST_F(ClockAndRandom, PendingErrorLeavesEverythingAlone)
{
    start_at({ 10, 0, 0 }, 0, 50);
    runtime->errors.pending_error = 9;
    seed_random(*runtime, 36000.0);
    EXPECT_EQ(next_random(*runtime), 0.0F);
    EXPECT_EQ(runtime->clock.random_seed, 0x50000U);
    EXPECT_EQ(timer_seconds(*runtime), 0.0);
    EXPECT_EQ(timer_seconds(*runtime, 0.0, true), 0.0);
    EXPECT_EQ(runtime->errors.pending_error, 9);
}

// A wall clock that gives scripted readings (nothing: the reading fails) and
// a process clock that counts the wall-clock readings made so far.
class ScriptedClock final : public Clock {
public:
    explicit ScriptedClock(std::deque<std::optional<std::int64_t>> readings)
        : readings_(std::move(readings))
    {
    }
    std::uint32_t process_milliseconds() override { return wall_reads; }
    std::optional<std::int64_t> wall_seconds() override
    {
        ++wall_reads;
        // The script needs at least one reading. The last one is never removed, so a caller that
        // goes on polling gets it again.
        auto reading = readings_.front();
        if (readings_.size() > 1)
            readings_.pop_front();
        return reading;
    }
    std::optional<TimeOfDay> local_time_of_day(std::int64_t wall) override
    {
        converted.push_back(wall);
        return time_of_day;
    }

    std::uint32_t wall_reads = 0;
    std::vector<std::int64_t> converted;
    std::optional<TimeOfDay> time_of_day = TimeOfDay { 8, 30, 15 };

private:
    std::deque<std::optional<std::int64_t>> readings_;
};

TEST_F(ClockAndRandom, BaseIsTakenWhenTheWallClockSecondChanges)
{
    // The fourth reading is the first to differ and ends the wait. The time 8:30:15 is 30615 s
    // into the day, hence 30615000 ms.
    ScriptedClock clock({ 100, 100, 100, 101 });
    runtime->platform.clock = &clock;
    set_clock_base(*runtime);
    EXPECT_EQ(clock.converted, (std::vector<std::int64_t> { 101 }));
    EXPECT_EQ(runtime->clock.start_clock, 4U) << "the process clock is read after the second changed";
    EXPECT_EQ(runtime->clock.start_ms, 30615000U);
}

// The page's clock reads the wall clock to the millisecond: the base is the
// start of the current second, found without waiting for the next one.
TEST_F(ClockAndRandom, AWallClockReadToTheMillisecondGivesTheBaseAtOnce)
{
    class FineClock final : public Clock {
    public:
        std::uint32_t process_milliseconds() override { return 400; }
        std::optional<std::int64_t> wall_seconds() override
        {
            ADD_FAILURE() << "no wait for the next second";
            return std::nullopt;
        }
        std::optional<std::int64_t> wall_milliseconds() override { return 1'000'000'750; }
        std::optional<TimeOfDay> local_time_of_day(std::int64_t wall) override
        {
            EXPECT_EQ(wall, 1'000'000) << "the second the reading falls in";
            return TimeOfDay { 8, 30, 15 };
        }
    } clock;
    runtime->platform.clock = &clock;
    set_clock_base(*runtime);
    EXPECT_EQ(runtime->clock.start_ms, 30615000U);
    // 750 ms into that second at 400 ms of the process: it began before the
    // process did, and the timer still reads the time of day.
    EXPECT_EQ(runtime->clock.start_clock, static_cast<std::uint32_t>(400 - 750));
    // start_clock has wrapped to 4294966946, but 400 minus that is 750 in unsigned arithmetic,
    // which adds the 0.75 s.
    EXPECT_EQ(timer_seconds(*runtime, 0.001, true), 30615.75);
}

// The real clock of every build: the base comes without a wait for the next
// second (a spin of up to a second before the first picture), and the timer
// then reads the wall clock's own time of day to the millisecond.
TEST_F(ClockAndRandom, TheSystemClockGivesABaseAtOnceThatKeepsToTheWallClock)
{
    class WatchedSystemClock final : public SystemClock {
    public:
        std::optional<std::int64_t> wall_seconds() override
        {
            ++whole_second_reads;
            return SystemClock::wall_seconds();
        }
        int whole_second_reads = 0;
    } clock;
    runtime->platform.clock = &clock;
    // Milliseconds since midnight of a wall-clock reading, as the drill counts them.
    const auto time_of_day_ms = [&](std::int64_t wall) -> std::int64_t {
        const std::int64_t into_second = ((wall % 1000) + 1000) % 1000;
        const auto time = clock.local_time_of_day((wall - into_second) / 1000);
        EXPECT_TRUE(time);
        return time ? (time->hours * 3600 + time->minutes * 60 + time->seconds) * 1000 + into_second : 0;
    };

    const auto before = clock.wall_milliseconds();
    ASSERT_TRUE(before) << "the wall clock is not read to the millisecond";
    set_clock_base(*runtime);
    const double timer = timer_seconds(*runtime, 0.001, true);
    const auto after = clock.wall_milliseconds();
    ASSERT_TRUE(after);
    EXPECT_EQ(clock.whole_second_reads, 0) << "the start-up waited for the next second";

    const std::int64_t from = time_of_day_ms(*before);
    const std::int64_t to = time_of_day_ms(*after);
    if (to < from) {
        GTEST_SKIP() << "midnight passed during the reading";
    }
    // Each clock is cut to whole milliseconds: a millisecond either way.
    const auto read = static_cast<std::int64_t>(std::llround(timer * 1000.0));
    EXPECT_GE(read, from - 1) << "the timer runs behind the wall clock";
    EXPECT_LE(read, to + 1) << "the timer runs ahead of the wall clock";
}

TEST_F(ClockAndRandom, UnreadableWallClockTakesTheEpochAtOnce)
{
    // The readings after the failed one are there to expose a retry, which would push wall_reads
    // past 1.
    ScriptedClock clock({ std::nullopt, 100, 101 });
    runtime->platform.clock = &clock;
    set_clock_base(*runtime);
    EXPECT_EQ(clock.wall_reads, 1U);
    EXPECT_EQ(clock.converted, (std::vector<std::int64_t> { 0 }));
    EXPECT_EQ(runtime->clock.start_clock, 1U);
}

TEST_F(ClockAndRandom, UnknownLocalTimeStartsTheDayAtZero)
{
    ScriptedClock clock({ 100, 101 });
    clock.time_of_day = std::nullopt;
    runtime->platform.clock = &clock;
    // A nonzero start value, so that the 0 below can only come from set_clock_base.
    runtime->clock.start_ms = 1234;
    set_clock_base(*runtime);
    EXPECT_EQ(runtime->clock.start_ms, 0U);
}

} // namespace
