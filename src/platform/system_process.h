#pragma once

#include "platform/process.h"

// Flushes standard output and error and ends the process at once.
class SystemProcess final : public ProcessControl {
public:
    [[noreturn]] void end_process(int status) override;
};
