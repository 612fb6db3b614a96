#pragma once
// The drill's error handler binding and the request to enter it. Drill thread only.

#include <cstdint>

struct ErrorTrapState {
    std::int32_t error_handler = 0; // 0: errors are not trapped
    bool in_error_handler = false;
    std::int32_t error_number = 0;
    bool error_entry = false;
    bool resume_requested = false;
    std::int32_t report_line = 0; // line index that dispatch_events received with the error
};
