// Windows reports an arithmetic fault as a structured exception on the
// faulting thread. Only a fault that nobody handles becomes the program's:
// the process's last-chance filter sees it after every frame-based and
// vectored handler declined it, so a driver (OpenGL, the printer's) that
// raises and handles a fault of its own goes on undisturbed.

#include "platform/arithmetic_fault.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<ArithmeticFaultHandler> fault_handler { nullptr };
// The filter that was there before ours (the C runtime's), for every other exception.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> earlier_filter { nullptr };

bool is_arithmetic_fault(DWORD code)
{
    switch (code) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return true;
    default:
        return false;
    }
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception)
{
    if (is_arithmetic_fault(exception->ExceptionRecord->ExceptionCode)) {
        if (const ArithmeticFaultHandler handler = fault_handler.load()) {
            handler();
        }
    }
    const LPTOP_LEVEL_EXCEPTION_FILTER earlier = earlier_filter.load();
    return earlier != nullptr ? earlier(exception) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void route_arithmetic_faults_to(ArithmeticFaultHandler handler)
{
    fault_handler.store(handler);
    static std::once_flag installed;
    std::call_once(installed, [] { earlier_filter.store(SetUnhandledExceptionFilter(on_unhandled_exception)); });
}
