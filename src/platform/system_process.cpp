/*
 * Finishes results, then pages, then buffered streams, because the final call flushes nothing
 * itself.
 */
#include "platform/system_process.h"

#include <cstdio>

void SystemProcess::end_process(int status)
{
    if (results_ != nullptr) {
        results_->finish_rounds();
    }
    printer_.finish_pages();
    std::fflush(nullptr);
    end_process_at_once(status);
}
