// The end of the session while a report waits for its ten quiet seconds:
// the session manager's or the terminal's signals, and the X server going
// away (a logout), end the program through its shutdown, which prints the
// page first (the scenario the Windows program's session end plays too,
// program_scenarios.h). Each case runs the real program on a private X
// server with a private CUPS server as the default printer.

#include "cups_relay.h"
#include "cups_server.h"
#include "program_host.h"
#include "program_scenarios.h"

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

class EndingTheSession : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
        client = std::make_unique<CupsClientEnvironment>(cups.socket_path(), home.path());
    }

    CupsServer cups;
    TemporaryDirectory home;
    std::unique_ptr<CupsClientEnvironment> client;
};

void end_by_signal(ProgramHost& host, int signal)
{
    kill(host.program->process(), signal);
}

// Well within the ten quiet seconds from the start, and within the
// printer's time-outs.
const SessionEndCase end_cases[] = {
    { "SigtermWithReport", on_linux, [](ProgramHost& host) { end_by_signal(host, SIGTERM); }, true, 0, 5s },
    { "SighupWithReport", on_linux, [](ProgramHost& host) { end_by_signal(host, SIGHUP); }, true, 0, 5s },
    { "SigintWithReport", on_linux, [](ProgramHost& host) { end_by_signal(host, SIGINT); }, true, 0, 5s },
    { "ServerGoneWithReport", on_linux, [](ProgramHost& host) { host.server.stop(); }, true, 1, 5s },
    { "SigtermAlone", on_linux, [](ProgramHost& host) { end_by_signal(host, SIGTERM); }, false, 0, 5s },
    { "SighupAlone", on_linux, [](ProgramHost& host) { end_by_signal(host, SIGHUP); }, false, 0, 5s },
    { "SigintAlone", on_linux, [](ProgramHost& host) { end_by_signal(host, SIGINT); }, false, 0, 5s },
    { "ServerGoneAlone", on_linux, [](ProgramHost& host) { host.server.stop(); }, false, 1, 5s },
    // The error report's box is open: it is withdrawn unanswered.
    { "SigtermWithReportAndErrorBox", on_linux, [](ProgramHost& host) { end_by_signal(host, SIGTERM); }, true, 0, 5s,
        true },
    { "ServerGoneWithReportAndErrorBox", on_linux, [](ProgramHost& host) { host.server.stop(); }, true, 1, 5s, true },
};

INSTANTIATE_TEST_SUITE_P(Linux, SessionEndCases, ::testing::ValuesIn(end_cases),
    [](const ::testing::TestParamInfo<SessionEndCase>& info) { return std::string(info.param.name); });

// A frozen print server holds the shutdown for its time-out; a second
// SIGTERM meanwhile ends the program at once.
TEST_F(EndingTheSession, ASecondSigtermEndsAShutdownThatWaitsForThePrinter)
{
    ASSERT_NO_FATAL_FAILURE(start_for_the_session_end(*host, true));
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
    program_command = host->pending_report_command();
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

    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(host->read_printed_rows(cups, 4, rows));
    ASSERT_EQ(rows.size(), 4U);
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
