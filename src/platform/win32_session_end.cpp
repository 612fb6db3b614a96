// A console's control events arrive on a thread that Windows starts for
// them; for closing the console, logoff and shutdown Windows ends the
// process as soon as the handler returns, so the handler waits there while
// the program ends itself.

#include "platform/session_end.h"
#include "platform/system_process.h"

#include <windows.h>

#include <atomic>

namespace {

std::function<void()>* end_request = nullptr;
std::atomic<bool> seen[CTRL_SHUTDOWN_EVENT + 1] = {};

BOOL WINAPI on_console_event(DWORD event)
{
    if (event > CTRL_SHUTDOWN_EVENT || end_request == nullptr) {
        return FALSE;
    }
    if (seen[event].exchange(true)) {
        end_process_at_once(static_cast<int>(STATUS_CONTROL_C_EXIT));
    }
    (*end_request)();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    for (;;) {
        Sleep(INFINITE);
    }
}

} // namespace

void watch_for_session_end(std::function<void()> on_end)
{
    // Lives until the process ends, as the handler does.
    end_request = new std::function<void()>(std::move(on_end));
    SetConsoleCtrlHandler(on_console_event, TRUE);
}
