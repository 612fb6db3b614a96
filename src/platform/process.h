#pragma once
// Ending the process. The real implementation lets the printer finish the
// pages handed over (for a bounded time), flushes standard output and ends
// at once, without running static destructors under running threads.

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    [[noreturn]] virtual void end_process(int status) = 0;
};
