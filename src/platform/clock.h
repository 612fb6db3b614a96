#pragma once
// The clocks the program reads. The process clock counts real milliseconds
// since the process started (a monotonic clock: the C library's clock()
// measures CPU time on Linux and would stop while the program sleeps).

#include <cstdint>
#include <optional>

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the process started, wrapping at 2^32.
    [[nodiscard]] virtual std::uint32_t process_milliseconds() = 0;
    // Whole seconds of the wall clock since the epoch, or nothing when it cannot be read.
    [[nodiscard]] virtual std::optional<std::int64_t> wall_seconds() = 0;
    // The wall clock to the millisecond, for a clock that reads it so
    // finely; nothing otherwise, and the start-up then waits for the next
    // whole second to know where one begins.
    [[nodiscard]] virtual std::optional<std::int64_t> wall_milliseconds() { return std::nullopt; }
    // The local time of day of a wall-clock second, or nothing when it cannot be converted.
    [[nodiscard]] virtual std::optional<TimeOfDay> local_time_of_day(std::int64_t wall_seconds) = 0;
    // False for a clock that moves only when it is moved: whoever moves it
    // wakes the drill, so a wait for it to reach a time rests until woken
    // instead of looking at it again after a short rest.
    [[nodiscard]] virtual bool moves_on_its_own() const { return true; }
};
