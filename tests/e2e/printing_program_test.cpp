// The built program prints on the default destination of a private CUPS
// server: a report asked for just before the window is closed still goes
// out, at the shutdown, before the process ends.

#include "cups_server.h"
#include "program_host.h"
#include "program_scenarios.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class PrintingProgram : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
        host->print_on(cups);
        ASSERT_NO_FATAL_FAILURE(start_program());
    }

    // From the count screen through ten readings to the print question.
    void reach_print_question()
    {
        ASSERT_NO_FATAL_FAILURE(reach_count_screen());
        ASSERT_NO_FATAL_FAILURE(answer_ten_readings());
    }

    // "S" to the print question; the drill has written the report on the
    // printer page once the question is gone.
    void print_report()
    {
        press({ "s" });
        ASSERT_TRUE(wait_until(
            [&] { return !window_has_text(server.display(), window, "STAMPARE I RISULTATI?"); }, scaled(10s)));
    }

    CupsServer cups;
};

// A name typed on an Italian keyboard, shown and printed.
INSTANTIATE_TEST_SUITE_P(Linux, ProgramOnAnItalianKeyboard, ::testing::Values(on_linux));

TEST_F(PrintingProgram, ReportAskedForJustBeforeTheWindowClosesIsPrintedAtShutdown)
{
    ASSERT_NO_FATAL_FAILURE(reach_print_question());
    EXPECT_TRUE(cups.wait_for_captures(1, 0ms).empty());

    ASSERT_NO_FATAL_FAILURE(print_report());
    ASSERT_TRUE(request_window_close(server.display(), window));
    EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
    EXPECT_EQ(program->standard_error().find("not printed"), std::string::npos) << program->standard_error();

    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(host->read_printed_rows(cups, 4, rows));
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0], "       *******************   STATISTICHE  *********************");
    EXPECT_TRUE(rows[2].starts_with("NUMERO LETTURE: 10     NUMERO ERRORI: ")) << rows[2];
    EXPECT_EQ(rows[3], "                          NOME:MARIO");
}

TEST_F(PrintingProgram, AFrozenServerHoldsTheShutdownNoLongerThanThePrintTimeOut)
{
    ASSERT_NO_FATAL_FAILURE(reach_print_question());
    ASSERT_NO_FATAL_FAILURE(print_report());
    // The scheduler stops answering: the page printed at the shutdown is
    // given up after the printer's time-out (three seconds at most).
    cups.pause();
    ASSERT_TRUE(request_window_close(server.display(), window));
    const auto closed = std::chrono::steady_clock::now();
    const std::optional<int> status = program->wait_for_exit(scaled(10s));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    cups.resume();
    EXPECT_EQ(status, std::optional<int>(0));
    EXPECT_GT(seconds, 1.5) << "the shutdown did not try to print";
    EXPECT_LT(seconds, 4.5);
    EXPECT_TRUE(cups.wait_for_captures(1, 1s).empty());
    // Standard error holds the one line on the dropped page, whatever else
    // the graphics libraries may have written there.
    const std::string errors = program->standard_error();
    const std::string report = "calibro: report page not printed: the print server at " + cups.socket_path()
        + " stopped answering and was given up after its time-out";
    const std::size_t found = errors.find(report);
    EXPECT_NE(found, std::string::npos) << errors;
    EXPECT_EQ(errors.find(report, found + 1), std::string::npos) << "more than one line: " << errors;
}

// The print server freezes just before the page's ten quiet seconds end
// and thaws three seconds later; the letters come once the page's try
// waits on it. A sanitizer's slower build gets a longer freeze to type the
// letters in.
INSTANTIATE_TEST_SUITE_P(Linux, PrintServerHanging,
    ::testing::Values(FrozenPrintServerCase { "ThreeSecondFreeze", on_linux, scaled(3s), 10500ms, "LUCA", 0ms, true }),
    [](const ::testing::TestParamInfo<FrozenPrintServerCase>& info) { return std::string(info.param.name); });

} // namespace
