// The seconds since midnight that the drill times its pauses with, and its
// 24-bit linear congruential generator. The clock's base is taken once, on a
// wall-clock second boundary, so that the process clock adds whole
// milliseconds to an exact time of day.

#include "input/clock_random.h"

#include "input/input_runtime.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr std::uint32_t milliseconds_per_day = 86400000;
constexpr double ticks_per_second = 18.2;
constexpr std::uint32_t random_mask = 0xFFFFFF;

std::uint32_t milliseconds_of(const TimeOfDay& time)
{
    return static_cast<std::uint32_t>(time.hours * 3600000 + time.minutes * 60000 + time.seconds * 1000);
}

} // namespace

void set_clock_base(InputRuntime& runtime)
{
    Clock& clock = *runtime.platform.clock;
    // A wall clock read to the millisecond tells when its second began: the
    // base is that moment, as if the wait below had seen it, without waiting.
    if (const auto wall = clock.wall_milliseconds()) {
        const std::int64_t into_second = ((*wall % 1000) + 1000) % 1000;
        runtime.clock.start_clock = clock.process_milliseconds() - static_cast<std::uint32_t>(into_second);
        const auto time = clock.local_time_of_day((*wall - into_second) / 1000);
        runtime.clock.start_ms = time ? milliseconds_of(*time) : 0;
        return;
    }
    std::int64_t start_instant = 0; // the epoch, when the wall clock cannot be read
    if (const auto first = clock.wall_seconds()) {
        for (;;) {
            const auto now = clock.wall_seconds();
            if (!now)
                break;
            if (*now != *first) {
                start_instant = *now;
                break;
            }
            std::this_thread::yield();
        }
    }
    runtime.clock.start_clock = clock.process_milliseconds();
    const auto time = clock.local_time_of_day(start_instant);
    runtime.clock.start_ms = time ? milliseconds_of(*time) : 0;
}

void seed_random(InputRuntime& runtime, double x)
{
    if (error_pending(runtime.errors))
        return;
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof x);
    std::memcpy(&bits, &x, sizeof bits);
    const auto high = static_cast<std::uint32_t>(bits >> 32);
    const std::uint32_t mixed = high ^ (high >> 16);
    std::uint32_t& seed = runtime.clock.random_seed;
    seed = (seed & 0xFF) | ((mixed & 0xFFFF) << 8);
}

float next_random(InputRuntime& runtime)
{
    if (error_pending(runtime.errors))
        return 0.0F;
    std::uint32_t& seed = runtime.clock.random_seed;
    seed = (seed * 16598013U + 12820163U) & random_mask;
    return static_cast<float>(seed) / 16777216.0F;
}

double timer_seconds(InputRuntime& runtime, double accuracy, bool accuracy_given)
{
    if (error_pending(runtime.errors))
        return 0.0;
    if (accuracy_given && accuracy <= 0.0) {
        raise_error(runtime, illegal_function_call_error);
        return 0.0;
    }
    const ClockState& base = runtime.clock;
    const std::uint32_t now = runtime.platform.clock->process_milliseconds();
    const std::uint32_t ms = (now - base.start_clock + base.start_ms) % milliseconds_per_day;
    const double steps_per_second = accuracy_given ? 1.0 / accuracy : ticks_per_second;
    // nearbyint in the default rounding mode: halves go to the even step.
    const double t = std::nearbyint(static_cast<double>(ms) / 1000.0 * steps_per_second) / steps_per_second;
    return accuracy_given ? t : static_cast<double>(static_cast<float>(t));
}
