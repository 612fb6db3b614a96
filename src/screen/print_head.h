#pragma once
// Where text output stands on the printer page: while the drill prints, text
// output follows the printer's rules, and the print head's column, not the
// page's cursor, decides where a line ends. The drill owns the page itself.

#include <atomic>
#include <cstdint>

struct PrintHead {
    std::int32_t printer_column = 1;
    std::int32_t printer_width = 80;
    // Set by text output on the drill thread, cleared when the page is
    // printed; the main loop polls it for the ten-second rule.
    std::atomic<std::int32_t> page_dirty { 0 };
    // Set while printer_print writes: text output then follows the printer's rules.
    bool printing_now = false;
};
