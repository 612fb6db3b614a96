/*
 * Attaches to the parent process's console and reopens stdout and stderr on it, leaving alone a
 * stream that already has a valid handle.
 */
#include "platform/console.h"

#include <windows.h>

#include <cstdio>

namespace {

bool redirected(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void use_parent_console()
{
    // Both are looked up before attaching, since the console can bring standard handles that would
    // make them look redirected.
    const bool output_redirected = redirected(STD_OUTPUT_HANDLE);
    const bool error_redirected = redirected(STD_ERROR_HANDLE);
    if ((output_redirected && error_redirected) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;
    }
    if (!output_redirected) {
        static_cast<void>(std::freopen("CONOUT$", "w", stdout));
    }
    if (!error_redirected) {
        static_cast<void>(std::freopen("CONOUT$", "w", stderr));
    }
}
