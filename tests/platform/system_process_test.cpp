#include "platform/print_spooler.h"
#include "platform/system_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A printing system that takes its time over each page and then says on
// standard error what became of it.
class SlowSender final : public PageSender {
public:
    SendResult send_page(const PageImage& page) override
    {
        std::this_thread::sleep_for(300ms);
        std::fprintf(stderr, "page %d printed\n", page.pixels[0]);
        return {};
    }
    void report_not_printed(std::string_view cause) override
    {
        std::fprintf(stderr, "not printed: %.*s\n", static_cast<int>(cause.size()), cause.data());
    }
};

// The process ends with the page still on its way to the printer: the end
// waits for it, and then ends with the status it was given.
TEST(SystemProcessDeathTest, TheEndFinishesThePagesHandedOverFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SlowSender sender;
            PrintSpooler spooler(sender);
            SystemProcess process(spooler);
            const std::vector<std::uint8_t> pixels(8, 7);
            const std::vector<std::uint32_t> palette(256, 0xFFFFFFFFU);
            spooler.print_page({ 4, 2, pixels.data(), palette.data() });
            process.end_process(3);
        },
        ::testing::ExitedWithCode(3), "^page 7 printed\n$");
}

} // namespace
