/*
 * Keeps elapsed time and wall time on separate clocks: the steady clock counts from construction
 * and ignores changes to the system time, while the system clock gives epoch time. Whole seconds
 * are derived from the millisecond reading, and a wall second is broken down into local time
 * separately.
 */
#include "platform/system_clock.h"

#include <ctime>

SystemClock::SystemClock()
    : start_(std::chrono::steady_clock::now())
{
}

std::uint32_t SystemClock::process_milliseconds()
{
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Both wall-clock readings come from the one clock, so that a second the
// millisecond reading falls in is the second the whole-second reading gives.
std::optional<std::int64_t> SystemClock::wall_seconds()
{
    const auto milliseconds = wall_milliseconds();
    if (!milliseconds) {
        return std::nullopt;
    }
    // Rounds down before the epoch too: -1 ms gives 999 here, and (-1 - 999) / 1000 is second -1,
    // where plain division would give 0.
    const std::int64_t into_second = ((*milliseconds % 1000) + 1000) % 1000;
    return (*milliseconds - into_second) / 1000;
}

std::optional<std::int64_t> SystemClock::wall_milliseconds()
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    return duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<TimeOfDay> SystemClock::local_time_of_day(std::int64_t wall_seconds)
{
    const auto seconds = static_cast<std::time_t>(wall_seconds);
    std::tm local {};
    if (localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return TimeOfDay { local.tm_hour, local.tm_min, local.tm_sec };
}
