// The kernel reports an arithmetic fault as SIGFPE to the faulting thread.
// A signal handler may do next to nothing safely, and the fault's handler
// shows a message box (an X connection, locks, memory): the signal handler
// only notes the fault for a thread of its own, which runs the handler, and
// the faulting thread waits there until the process ends, since returning
// would run the faulting instruction again.

#include "platform/arithmetic_fault.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<ArithmeticFaultHandler> fault_handler { nullptr };
// The signal handler's note to the handling thread: one byte down a pipe.
int fault_notes[2] = { -1, -1 };

void on_arithmetic_fault(int)
{
    const char note = 1;
    const int saved_errno = errno;
    [[maybe_unused]] const ssize_t written = write(fault_notes[1], &note, 1);
    errno = saved_errno;
    for (;;) {
        pause();
    }
}

void handle_faults()
{
    char note = 0;
    for (;;) {
        const ssize_t got = read(fault_notes[0], &note, 1);
        if (got == 1) {
            break;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return;
    }
    if (const ArithmeticFaultHandler handler = fault_handler.load()) {
        handler();
    }
    // No handler, or one that returned: the fault ends the process as it
    // would have without us.
    std::signal(SIGFPE, SIG_DFL);
    std::raise(SIGFPE);
}

} // namespace

void route_arithmetic_faults_to(ArithmeticFaultHandler handler)
{
    fault_handler.store(handler);
    // Once a process: a child forked from a process that had its handling
    // thread has the pipe but not the thread, and makes its own.
    static std::mutex mutex;
    static pid_t installed_in = 0;
    const std::lock_guard lock(mutex);
    if (installed_in == getpid()) {
        return;
    }
    int notes[2];
    if (pipe(notes) != 0) {
        return;
    }
    fault_notes[0] = notes[0];
    fault_notes[1] = notes[1];
    std::thread(handle_faults).detach();
    struct sigaction action { };
    action.sa_handler = on_arithmetic_fault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    installed_in = getpid();
}
