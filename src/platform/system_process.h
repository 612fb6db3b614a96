#pragma once

#include "platform/printer.h"
#include "platform/process.h"
#include "platform/round_results.h"

// Every end of the process, the shutdown's and a critical error's alike,
// first gives the results writer and then the printer their bounded
// finish, so that a round or a page handed over a moment before is in a
// file or printed, or reported; then flushes standard output and error and
// ends the process at once.
class SystemProcess final : public ProcessControl {
public:
    explicit SystemProcess(Printer& printer, ResultsKeeper* results = nullptr)
        : printer_(printer)
        , results_(results)
    {
    }
    [[noreturn]] void end_process(int status) override;

private:
    Printer& printer_;
    ResultsKeeper* results_;
};

// Ends the process at once with `status`: no library's exit or detach code
// runs, nor any static destructor, and the other threads end where they
// stand. One file per system.
[[noreturn]] void end_process_at_once(int status);
