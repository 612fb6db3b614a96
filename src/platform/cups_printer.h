#pragma once
// Printing through libcups: the page goes to the default destination of the
// CUPS server in use, as libcups resolves it (CUPS_SERVER, LPDEST, PRINTER,
// lpoptions), as one PWG raster sheet of the destination's default media:
// white margins, and the page stretched over the printable area inside them.
// A missing or refusing server drops the page at once; one that stops
// answering is given up after two quiet seconds (three with the wait for the
// server's go-ahead on a request).
//
// The drill says nothing about a page it could not print, so the printer
// does, for the teacher or technician: one line per dropped page on its
// report descriptor (standard error), naming the cause and what to do.
// Nothing is written while printing works.

#include "platform/printer.h"

#include <unistd.h>

class CupsPrinter final : public Printer {
public:
    explicit CupsPrinter(int report_descriptor = STDERR_FILENO)
        : report_descriptor_(report_descriptor)
    {
    }
    void print_page(const PageImage& page) override;

private:
    int report_descriptor_;
};
