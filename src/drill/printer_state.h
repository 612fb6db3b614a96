#pragma once
// The printer page: printed text laid out on an off-screen 640 × 960 image
// of 60 lines of 80 columns, black on white, sent to the printer when it is
// full, on a form feed, after ten seconds of quiet, or at the end.
//
// The drill thread writes the page (printer_print); the main-loop thread
// prints and clears it (the ten-second rule, the shutdown). `page_mutex`
// keeps them apart: printer_print waits for it, the main loop only tries it
// and skips its check while a line is being written. Where text output
// stands on the page is the screen's (screen/print_head.h).

#include <cstdint>
#include <mutex>

struct ScreenImage;

struct PrinterState {
    std::mutex page_mutex;
    ScreenImage* printer_page = nullptr; // owned by the screen's image table
    std::int32_t printer_page_handle = 0;
    double last_print_time = 0.0;
};
