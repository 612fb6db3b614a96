// The end of the Windows session under Wine while a report waits for its
// ten quiet seconds: `wineboot --end-session` sends the program's window
// WM_QUERYENDSESSION and WM_ENDSESSION, and the pending page must reach the
// printer before the program ends with status 0 (the Linux session end's
// scenario, program_scenarios.h). Then the critical errors and a frozen
// print server while a report waits.

#include "cups_server.h"
#include "program_scenarios.h"
#include "wait_until.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// `wineboot --end-session` in the program's prefix.
void end_the_windows_session(ProgramHost& host)
{
    const CommandOutput end_session = run_under_wine(host.server.display(), { "wineboot", "--end-session" });
    EXPECT_FALSE(end_session.timed_out);
}

// With the error report's box open over the window, too. The box is owned
// by the program's window, whose thread the system holds in WM_ENDSESSION
// while the program shuts down; the shutdown still prints the page and the
// program ends with status 0, within five seconds.
const SessionEndCase end_cases[] = {
    { "EndSessionWithReport", under_wine, end_the_windows_session, true, 0, 20s },
    { "EndSessionWithReportAndErrorBox", under_wine, end_the_windows_session, true, 0, 5s, true },
};

INSTANTIATE_TEST_SUITE_P(Wine, SessionEndCases, ::testing::ValuesIn(end_cases),
    [](const ::testing::TestParamInfo<SessionEndCase>& info) { return std::string(info.param.name); });

class WineSessionEnd : public ProgramWindowTest {
protected:
    WineSessionEnd()
        : ProgramWindowTest(std::make_unique<WineHost>())
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(host->ready());
        ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
        ASSERT_NO_FATAL_FAILURE(host->print_on(cups));
        program_command = host->pending_report_command();
    }

    CupsServer cups;
};

// A critical error just after the report went to the printer (at the key
// that ends the animation), by the error's box or by a division by zero in
// the processor, while the print server is frozen: the box is answered, and
// the server thaws a second later. The program's end waits for the printer,
// which prints the page once.
TEST_F(WineSessionEnd, ACriticalErrorEndsTheProgramOnlyOnceThePageHandedOverIsPrinted)
{
    struct Case {
        const char* how; // CALIBRO_TEST_PRINT_THEN_END
        const char* caption;
    };
    std::size_t printed_so_far = 0;
    for (const Case c : { Case { "error", "Critical Error #1" }, Case { "fault", "Critical Error" } }) {
        SCOPED_TRACE(c.how);
        setenv("CALIBRO_TEST_PRINT_THEN_END", c.how, 1);
        start_program();
        unsetenv("CALIBRO_TEST_PRINT_THEN_END");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end", 20s));
        // Wine has set its printing up; the server freezes before the page comes.
        cups.pause();
        press({ "space" });
        const std::optional<WindowId> box = find_window_by_title(server.display(), c.caption, 30s);
        ASSERT_TRUE(box) << "no box titled " << c.caption;
        const auto shown = std::chrono::steady_clock::now();
        // Wine's box may take a moment before it takes a click.
        bool answered = false;
        for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
            const std::optional<WindowGeometry> size = window_geometry(server.display(), *box);
            ASSERT_TRUE(size);
            // The box's one button, OK, sits in the middle of its bottom.
            ASSERT_TRUE(click_at(server.display(), *box, size->width / 2, size->height - 24));
            answered = wait_until_no_window_titled(server.display(), c.caption, 1s);
        }
        ASSERT_TRUE(answered) << "the box was not answered";
        std::cout << "box answered " << std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count()
                  << " s after it appeared\n";
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(program->running()) << "the process ended without waiting for the printer";
        cups.resume();
        EXPECT_EQ(program->wait_for_exit(20s), std::optional<int>(0));
        const std::vector<CapturedJob> jobs = cups.wait_for_captures(printed_so_far + 1, 10s);
        ASSERT_EQ(jobs.size(), printed_so_far + 1) << "the page handed over was lost";
        EXPECT_EQ(cups.wait_for_captures(printed_so_far + 2, 1s).size(), printed_so_far + 1) << "printed twice";
        printed_so_far = jobs.size();
        const std::string errors = program->standard_error();
        EXPECT_EQ(errors.find("not printed"), std::string::npos) << errors;
        program.reset();
    }
}

// The Windows program's print server thaws eight seconds after it froze,
// a span that holds the page's first try whatever Wine's start-up took; a
// student types a letter every half second meanwhile.
INSTANTIATE_TEST_SUITE_P(Wine, PrintServerHanging,
    ::testing::Values(
        FrozenPrintServerCase { "EightSecondFreeze", under_wine, 8s, 9s, "ABCDEFGHIJKLMNOP", 500ms, false }),
    [](const ::testing::TestParamInfo<FrozenPrintServerCase>& info) { return std::string(info.param.name); });

} // namespace
