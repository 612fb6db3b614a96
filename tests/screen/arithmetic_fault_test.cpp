// A real division by zero on the processor, in a child process: the fault
// handler turns it into critical error 11, whose box ends the program. x86
// only (the processor's own division instruction).

#include "test_platform.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// The death test's child ends for real, and says which box it showed.
class EndingProcess final : public ProcessControl {
public:
    [[noreturn]] void end_process(int status) override
    {
        std::fflush(nullptr);
        std::_Exit(status);
    }
};

// Says on which thread the box was shown: on Linux the signal handler only
// notes the fault, and a thread of its own shows the box.
class BoxesOnStandardError final : public MessageBoxes {
public:
    MessageBoxResult show_message_box(const MessageBoxRequest& request) override
    {
        const bool faulting = std::this_thread::get_id() == faulting_thread;
        std::fprintf(stderr, "[%.*s: %.*s] on %s\n", static_cast<int>(request.caption.size()),
            request.caption.data(), static_cast<int>(request.text.size()), request.text.data(),
            faulting ? "the faulting thread" : "another thread");
        return MessageBoxResult::ok;
    }
    void withdraw_all_boxes() override { }
    std::thread::id faulting_thread;
};

// The processor's own division: written in C++, a division by zero is
// undefined and the undefined-behaviour sanitizer would stop it first.
int divide_in_hardware(int dividend, int divisor)
{
    int quotient = dividend;
    int remainder = 0;
    __asm__ volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(divisor) : "cc");
    return quotient;
}

#ifdef _WIN32
// Windows' last-chance filter runs on the faulting thread, where a filter may show a box.
constexpr const char* expected_report = "\\[Critical Error: Division by zero\\] on the faulting thread";
#else
constexpr const char* expected_report = "\\[Critical Error: Division by zero\\] on another thread";
#endif

// A runtime whose boxes go to standard error and whose end ends the
// process, with the arithmetic fault handler installed.
std::unique_ptr<Runtime> runtime_with_fault_handler(
    TestPlatform& platform, BoxesOnStandardError& boxes, EndingProcess& process)
{
    auto runtime = make_test_runtime(platform);
    runtime->platform.message_boxes = &boxes;
    runtime->platform.process = &process;
    install_arithmetic_fault_handler(*runtime);
    return runtime;
}

TEST(ArithmeticFault, ADivisionByZeroInTheDrillEndsThroughCriticalErrorEleven)
{
    EXPECT_EXIT(
        {
            TestPlatform platform;
            BoxesOnStandardError boxes;
            EndingProcess process;
            boxes.faulting_thread = std::this_thread::get_id();
            const auto runtime = runtime_with_fault_handler(platform, boxes, process);
            std::fprintf(stderr, "quotient %d\n", divide_in_hardware(7, 0));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), expected_report);
}

#ifdef _WIN32
// A driver that raises an arithmetic fault and deals with it itself, which a
// handler called after the first-chance ones stands in for here.
LONG CALLBACK driver_handles_its_fault(EXCEPTION_POINTERS* exception)
{
    return exception->ExceptionRecord->ExceptionCode == EXCEPTION_INT_DIVIDE_BY_ZERO ? EXCEPTION_CONTINUE_EXECUTION
                                                                                      : EXCEPTION_CONTINUE_SEARCH;
}

TEST(ArithmeticFault, OneThatSomeoneElseHandlesIsNotTheProgramsCriticalError)
{
    EXPECT_EXIT(
        {
            TestPlatform platform;
            BoxesOnStandardError boxes;
            EndingProcess process;
            const auto runtime = runtime_with_fault_handler(platform, boxes, process);
            AddVectoredExceptionHandler(0, driver_handles_its_fault);
            RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr);
            std::fprintf(stderr, "the driver went on\n");
            std::fflush(nullptr);
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(5), "the driver went on");
}
#endif

} // namespace
