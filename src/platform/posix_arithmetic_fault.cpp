// The kernel reports an arithmetic fault as SIGFPE to the faulting thread.

#include "platform/arithmetic_fault.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<ArithmeticFaultHandler> fault_handler { nullptr };

void on_arithmetic_fault(int)
{
    if (const ArithmeticFaultHandler handler = fault_handler.load()) {
        handler();
    }
    std::signal(SIGFPE, SIG_DFL);
}

} // namespace

void route_arithmetic_faults_to(ArithmeticFaultHandler handler)
{
    fault_handler.store(handler);
    struct sigaction action { };
    action.sa_handler = on_arithmetic_fault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}
