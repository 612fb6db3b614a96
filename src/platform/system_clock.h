#pragma once
// The real clocks: a monotonic millisecond clock since the process started
// and the wall clock with the system's time zone. The wall clock is the C++
// library's system clock to the millisecond (CLOCK_REALTIME on Linux, the
// browser's wall clock in the page, the system time as a FILETIME under
// MinGW's runtime on Windows), so the start-up finds where the current
// second began without waiting for the next one.

#include "platform/clock.h"

#include <chrono>

class SystemClock : public Clock {
public:
    SystemClock();
    std::uint32_t process_milliseconds() override;
    std::optional<std::int64_t> wall_seconds() override;
    std::optional<std::int64_t> wall_milliseconds() override;
    std::optional<TimeOfDay> local_time_of_day(std::int64_t wall_seconds) override;

private:
    std::chrono::steady_clock::time_point start_;
};
