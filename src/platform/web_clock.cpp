/*
 * Counts whole milliseconds since the system clock's epoch; the result is never empty.
 */
#include "platform/web_clock.h"

#include <chrono>

std::optional<std::int64_t> WebClock::wall_milliseconds()
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    return duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
