#pragma once
// The page's clocks: those of the system as Emscripten gives them (the
// page's monotonic clock and its wall clock), and the wall clock to the
// millisecond, which spares the start-up its wait for the next second.

#include "platform/system_clock.h"

class WebClock final : public SystemClock {
public:
    std::optional<std::int64_t> wall_milliseconds() override;
};
