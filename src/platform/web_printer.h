#pragma once
// The report page in a browser, which cannot print silently: the page
// becomes the picture of the page's print layout and the page asks the
// browser to print it (its print dialog, whose "Save as PDF" gives a file).
// Pages sent before the dialog came up wait their turn.

#include "platform/printer.h"

class WebPrinter final : public Printer {
public:
    void print_page(const PageImage& page) override;
};
