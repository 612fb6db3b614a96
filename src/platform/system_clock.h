#pragma once
// The real clocks: a monotonic millisecond clock since the process started
// and the wall clock with the system's time zone.

#include "platform/clock.h"

#include <chrono>

class SystemClock : public Clock {
public:
    SystemClock();
    std::uint32_t process_milliseconds() override;
    std::optional<std::int64_t> wall_seconds() override;
    std::optional<TimeOfDay> local_time_of_day(std::int64_t wall_seconds) override;

private:
    std::chrono::steady_clock::time_point start_;
};
