// The signals are blocked in every thread and taken by one thread of ours
// with sigwait, so that no work happens inside a signal handler.

#include "platform/session_end.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace {

sigset_t session_end_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGINT);
    return signals;
}

[[noreturn]] void end_at_once(int signal_number)
{
    // The default action of the signal: the process ends as killed by it.
    struct sigaction default_action { };
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    for (;;) {
        pause();
    }
}

} // namespace

void watch_for_session_end(std::function<void()> on_end)
{
    const sigset_t signals = session_end_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, on_end = std::move(on_end)] {
        pthread_setname_np(pthread_self(), "session-end");
        sigset_t seen;
        sigemptyset(&seen);
        for (;;) {
            int signal_number = 0;
            if (sigwait(&signals, &signal_number) != 0) {
                continue;
            }
            if (sigismember(&seen, signal_number) == 1) {
                end_at_once(signal_number);
            }
            sigaddset(&seen, signal_number);
            on_end();
        }
    }).detach();
}
