/*
 * Ends the process through _exit, so no atexit handlers or static destructors run.
 */
#include "platform/system_process.h"

#include <unistd.h>

void end_process_at_once(int status)
{
    _exit(status);
}
