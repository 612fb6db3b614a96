#pragma once
// Printing through the Windows printing service: the default printer's
// device context ("WINSPOOL"), one document named "Document" with one page,
// the page stretched over the printable area by nearest-pixel sampling and
// sent as a few bands of device-independent bitmap rows, one bit a pixel
// for the page's two colours. The printer's name may be in any language.
//
// A page that cannot be printed is dropped, as the drill expects. Only a
// missing default printer is final; a printer that cannot be opened or
// refuses the document may take it on a later try. A document that the
// printing service has taken (EndDoc) is never sent again. Where the
// program has a standard error (started from a console or with its output
// redirected), one line names the cause for the teacher or technician.

#include "platform/printer.h"

// As a Printer, it prints on the calling thread, once; the print spooler
// drives it as a PageSender, one try at a time, from a thread of its own.
class Win32Printer final : public Printer, public PageSender {
public:
    // `report` is the Windows handle the lines go to; null for the
    // process's standard error as it is when a page is dropped.
    explicit Win32Printer(void* report = nullptr)
        : report_(report)
    {
    }
    void print_page(const PageImage& page) override;
    [[nodiscard]] SendResult send_page(const PageImage& page) override;
    void report_not_printed(std::string_view cause) override;

private:
    void* report_;
};
