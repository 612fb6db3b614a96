#include "platform/system_process.h"

#include <windows.h>

// Not ExitProcess (which the C runtime's _exit calls): it ends the other
// threads where they stand and then runs every library's detach and exit
// code, which can wait for ever on a lock one of those threads held. Seen
// under Wine on a loaded machine: the process stayed in that exit code after
// its threads had gone, until Wine's server killed it half a second later,
// and its status was lost.
void end_process_at_once(int status)
{
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    // Only reached if Windows refused to end its own process.
    ExitProcess(static_cast<UINT>(status));
}
