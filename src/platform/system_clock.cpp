/*
 * Milliseconds are counted on the steady clock from this object's construction, so a change of the
 * system's time does not move them; wall time and its local breakdown come from the C library and
 * are empty when it fails.
 */
#include "platform/system_clock.h"

#include <ctime>

SystemClock::SystemClock() : start_(std::chrono::steady_clock::now()) {}

std::uint32_t SystemClock::process_milliseconds()
{
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    // The cast keeps the low 32 bits: after 4294967295 ms, about 49.7 days, the count starts again
    // at 0.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::optional<std::int64_t> SystemClock::wall_seconds()
{
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(now);
}

std::optional<TimeOfDay> SystemClock::local_time_of_day(std::int64_t wall_seconds)
{
    const auto seconds = static_cast<std::time_t>(wall_seconds);
    std::tm local {};
    if (localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return TimeOfDay {local.tm_hour, local.tm_min, local.tm_sec};
}
