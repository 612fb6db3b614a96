// Windows reports an arithmetic fault as a structured exception on the
// faulting thread; a vectored handler sees it before any frame-based one.

#include "platform/arithmetic_fault.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<ArithmeticFaultHandler> fault_handler { nullptr };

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

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception)
{
    if (is_arithmetic_fault(exception->ExceptionRecord->ExceptionCode)) {
        if (const ArithmeticFaultHandler handler = fault_handler.load()) {
            handler();
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void route_arithmetic_faults_to(ArithmeticFaultHandler handler)
{
    fault_handler.store(handler);
    static std::once_flag installed;
    std::call_once(installed, [] { AddVectoredExceptionHandler(1, on_exception); });
}
