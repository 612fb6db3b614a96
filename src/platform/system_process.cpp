#include "platform/system_process.h"

#include <cstdio>

void SystemProcess::end_process(int status)
{
    printer_.finish_pages();
    std::fflush(nullptr);
    end_process_at_once(status);
}
