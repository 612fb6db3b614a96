// A real division by zero on the processor, in a child process: the fault
// handler turns it into critical error 11, whose box ends the program. x86
// only (the processor's own division instruction).

#include "test_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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

class BoxesOnStandardError final : public MessageBoxes {
public:
    MessageBoxResult show_message_box(const MessageBoxRequest& request) override
    {
        std::fprintf(stderr, "[%.*s: %.*s]\n", static_cast<int>(request.caption.size()), request.caption.data(),
            static_cast<int>(request.text.size()), request.text.data());
        return MessageBoxResult::ok;
    }
    void withdraw_all_boxes() override { }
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

TEST(ArithmeticFault, ADivisionByZeroInTheDrillEndsThroughCriticalErrorEleven)
{
    EXPECT_EXIT(
        {
            TestPlatform platform;
            BoxesOnStandardError boxes;
            EndingProcess process;
            auto runtime = make_test_runtime(platform);
            runtime->platform.message_boxes = &boxes;
            runtime->platform.process = &process;
            install_arithmetic_fault_handler(*runtime);
            std::fprintf(stderr, "quotient %d\n", divide_in_hardware(7, 0));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "\\[Critical Error: Division by zero\\]");
}

} // namespace
