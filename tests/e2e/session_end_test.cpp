// The end of the session while a report waits for its ten quiet seconds:
// the session manager's or the terminal's signals, and the X server going
// away (a logout), end the program through its shutdown, which prints the
// page first. Each case runs the real program on a private X server with a
// private CUPS server as the default printer.

#include "cups_relay.h"
#include "cups_server.h"
#include "pwg_sheet.h"
#include "reading_support.h"
#include "running_program.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

enum class SessionEnd { sigterm, sighup, sigint, server_gone };

struct EndCase {
    const char* name;
    SessionEnd end;
    bool report_pending;
    int status;
    bool error_report_open = false;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndingTheSession : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
        client = std::make_unique<CupsClientEnvironment>(cups.socket_path(), home.path());
    }

    // Starts the program, with a report pending on its printer page or not,
    // and with the error report's box open over it or not.
    void start(bool report_pending, bool error_report_open = false)
    {
        if (report_pending) {
            program_command = { CALIBRO_PENDING_REPORT_PROGRAM };
        }
        if (error_report_open) {
            setenv("CALIBRO_TEST_UNHANDLED_ERROR", "5", 1);
        }
        start_program();
        unsetenv("CALIBRO_TEST_UNHANDLED_ERROR");
        ASSERT_FALSE(HasFatalFailure());
        if (error_report_open) {
            ASSERT_TRUE(
                find_window_by_title(server.display(), "Unhandled Error #5 - calibro_pending_report", scaled(10s)));
            return;
        }
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    }

    void end_session(SessionEnd end)
    {
        switch (end) {
        case SessionEnd::sigterm:
            kill(program->process(), SIGTERM);
            break;
        case SessionEnd::sighup:
            kill(program->process(), SIGHUP);
            break;
        case SessionEnd::sigint:
            kill(program->process(), SIGINT);
            break;
        case SessionEnd::server_gone:
            server.stop();
            break;
        }
    }

    CupsServer cups;
    TemporaryDirectory home;
    std::unique_ptr<CupsClientEnvironment> client;
};

class SessionEndCases : public EndingTheSession, public ::testing::WithParamInterface<EndCase> { };

// The printed sheet's rows of text (blanks at the end left out), read from
// the page stretched over it (A4 at 300 dpi inside a 50-pixel border, as a
// raw queue gets it).
std::vector<std::string> printed_rows(const PwgSheet& sheet, int rows)
{
    const RgbImage paper = page_from_sheet(sheet, { 50, 50, 2380, 3407 }, 640, 960);
    ScreenImage page;
    page.width = 640;
    page.height = 960;
    page.font = 16;
    for (const std::uint32_t colour : paper.pixels) {
        page.pixels.push_back((colour & 0xFFFFFF) == 0xFFFFFF ? 15 : 0);
    }
    std::vector<std::string> texts;
    for (int row = 1; row <= rows; ++row) {
        texts.push_back(trimmed(row_text(page, row, 15)));
    }
    return texts;
}

TEST_P(SessionEndCases, EndsThroughTheShutdownThatPrintsAPendingPage)
{
    const EndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.report_pending, c.error_report_open));
    const auto ending = std::chrono::steady_clock::now();
    end_session(c.end);
    // Well within the ten quiet seconds from the start, and within the
    // printer's time-outs.
    EXPECT_EQ(program->wait_for_exit(5s), std::optional<int>(c.status));
    std::cout << "from the end of the session to the program's end: "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - ending).count() << " s\n";
    if (!c.report_pending) {
        EXPECT_TRUE(cups.wait_for_captures(1, 1s).empty()) << "a page was printed with no report";
        return;
    }
    const std::optional<PwgSheet> sheet = the_one_printed_sheet(cups);
    ASSERT_TRUE(sheet);
    const std::vector<std::string> rows = printed_rows(*sheet, 5);
    EXPECT_EQ(rows[0], "       *******************   STATISTICHE  *********************");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "NUMERO LETTURE: 10     NUMERO ERRORI: 3");
    EXPECT_EQ(rows[3], "                          NOME:MARIO");
    EXPECT_EQ(rows[4], "") << "the page holds the report alone";
}

const EndCase end_cases[] = {
    { "SigtermWithReport", SessionEnd::sigterm, true, 0 },
    { "SighupWithReport", SessionEnd::sighup, true, 0 },
    { "SigintWithReport", SessionEnd::sigint, true, 0 },
    { "ServerGoneWithReport", SessionEnd::server_gone, true, 1 },
    { "SigtermAlone", SessionEnd::sigterm, false, 0 },
    { "SighupAlone", SessionEnd::sighup, false, 0 },
    { "SigintAlone", SessionEnd::sigint, false, 0 },
    { "ServerGoneAlone", SessionEnd::server_gone, false, 1 },
    // The error report's box is open: it is withdrawn unanswered.
    { "SigtermWithReportAndErrorBox", SessionEnd::sigterm, true, 0, true },
    { "ServerGoneWithReportAndErrorBox", SessionEnd::server_gone, true, 1, true },
};

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndCases, ::testing::ValuesIn(end_cases),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A frozen print server holds the shutdown for its time-out; a second
// SIGTERM meanwhile ends the program at once.
TEST_F(EndingTheSession, ASecondSigtermEndsAShutdownThatWaitsForThePrinter)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    cups.pause();
    kill(program->process(), SIGTERM);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program->running()) << "the shutdown did not wait for the printer";
    const auto insisted = std::chrono::steady_clock::now();
    kill(program->process(), SIGTERM);
    EXPECT_TRUE(wait_until([&] { return !program->running(); }, scaled(1s)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - insisted).count();
    cups.resume();
    EXPECT_LT(seconds, 0.5 * time_limit_factor) << "the second SIGTERM did not end the program at once";
}

// A critical error just after the report went to the printer (at the key
// that ends the animation), while the print server takes no connection (each try fails at once and the page
// waits for the next): the box is answered, and the server is quiet for
// half a second, then back. The end of the process waits for the printer
// as the shutdown does: the page arrives, once.
struct CriticalEnd {
    const char* name;
    const char* how; // CALIBRO_TEST_PRINT_THEN_END
    const char* caption;
};

void PrintTo(const CriticalEnd& c, std::ostream* out)
{
    *out << c.name;
}

class CriticalErrorEnds : public EndingTheSession, public ::testing::WithParamInterface<CriticalEnd> { };

TEST_P(CriticalErrorEnds, PrintThePageHandedOverBeforeTheProcessEnds)
{
    const CriticalEnd& c = GetParam();
    CupsRelay relay(cups.socket_path());
    ASSERT_TRUE(relay.listening());
    relay.set_mode(CupsRelay::Mode::close_at_once);
    client.reset();
    client = std::make_unique<CupsClientEnvironment>(relay.socket_path(), home.path());
    program_command = { CALIBRO_PENDING_REPORT_PROGRAM };
    setenv("CALIBRO_TEST_PRINT_THEN_END", c.how, 1);
    start_program();
    unsetenv("CALIBRO_TEST_PRINT_THEN_END");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    press({ "space" });
    const std::optional<WindowId> box = find_window_by_title(server.display(), c.caption, 10s);
    ASSERT_TRUE(box) << "no box titled " << c.caption;

    relay.set_mode(CupsRelay::Mode::hold_answers);
    ASSERT_TRUE(press_keys(server.display(), *box, { "Return" }));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program->running()) << "the process ended without waiting for the printer";
    relay.set_mode(CupsRelay::Mode::pass);
    EXPECT_EQ(program->wait_for_exit(10s), std::optional<int>(0));

    const std::optional<PwgSheet> sheet = the_one_printed_sheet(cups);
    ASSERT_TRUE(sheet);
    const std::vector<std::string> rows = printed_rows(*sheet, 4);
    EXPECT_EQ(rows[0], "       *******************   STATISTICHE  *********************");
    EXPECT_EQ(rows[3], "                          NOME:MARIO");
    EXPECT_EQ(program->standard_error().find("not printed"), std::string::npos) << program->standard_error();
}

const CriticalEnd critical_ends[] = {
    { "CriticalErrorBox", "error", "Critical Error #1" },
    { "CriticalErrorReport", "report", "Critical Error #300 - calibro_pending_report" },
    { "ArithmeticFault", "fault", "Critical Error" },
};

INSTANTIATE_TEST_SUITE_P(Ends, CriticalErrorEnds, ::testing::ValuesIn(critical_ends),
    [](const ::testing::TestParamInfo<CriticalEnd>& info) { return std::string(info.param.name); });

} // namespace
