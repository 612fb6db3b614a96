#include "platform/system_process.h"

#include <cstdio>
#include <unistd.h>

void SystemProcess::end_process(int status)
{
    printer_.finish_pages();
    std::fflush(nullptr);
    _exit(status);
}
