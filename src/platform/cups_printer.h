#pragma once
// Printing through libcups: the page goes to the default destination of the
// CUPS server in use, as libcups resolves it (CUPS_SERVER, LPDEST, PRINTER,
// lpoptions), as one PWG raster sheet of the destination's default media:
// white margins, and the page stretched over the printable area inside them.
// A try at a missing or refusing server ends at once; one that stops
// answering is given up after two quiet seconds (three with the wait for the
// server's go-ahead on a request). A try that fails because the server is
// missing or quiet may be made again; one that a queue refuses may not.
//
// The drill says nothing about a page it could not print, so the printer
// does, for the teacher or technician: one line per dropped page on its
// report descriptor (standard error), naming the cause and what to do.
// Nothing is written while printing works.

#include "platform/printer.h"

#include <unistd.h>

// As a Printer, it prints on the calling thread, once; the print spooler
// drives it as a PageSender, one try at a time, from a thread of its own.
class CupsPrinter final : public Printer, public PageSender {
public:
    explicit CupsPrinter(int report_descriptor = STDERR_FILENO)
        : report_descriptor_(report_descriptor)
    {
    }
    void print_page(const PageImage& page) override;
    [[nodiscard]] SendResult send_page(const PageImage& page) override;
    [[nodiscard]] SendResult give_up_page(SendResult last_try) override;
    void report_not_printed(std::string_view cause) override;

private:
    SendResult send_once(const PageImage& page);

    int report_descriptor_;
    // A job that a try at the page being sent created and left without
    // knowing whether its document arrived (0: none); the page's next try
    // settles it first, and so does the page's end when it is given up.
    int unfinished_job_ = 0;
};
