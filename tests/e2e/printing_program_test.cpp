// The built program prints on the default destination of a private CUPS
// server: a report asked for just before the window is closed still goes
// out, at the shutdown, before the process ends.

#include "cups_server.h"
#include "pwg_sheet.h"
#include "reading_support.h"
#include "running_program.h"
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
        // The program inherits the environment that points libcups at the private server.
        client = std::make_unique<CupsClientEnvironment>(cups.socket_path(), home.path());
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

    // The one page the queue captured, as the printer page's 640 × 960
    // pixels, ink 0 on paper 15, for row_text with the printer's 8 × 16 glyphs.
    void read_the_printed_page(ScreenImage& page)
    {
        const std::optional<PwgSheet> sheet = the_one_printed_sheet(cups);
        ASSERT_TRUE(sheet);
        // A4 at 300 dpi inside a 50-pixel border, as a raw queue gets it.
        ASSERT_EQ(sheet->header.cupsWidth, 2480U);
        ASSERT_EQ(sheet->header.cupsHeight, 3507U);
        const RgbImage paper = page_from_sheet(*sheet, { 50, 50, 2380, 3407 }, 640, 960);
        page.width = 640;
        page.height = 960;
        page.font = 16;
        for (const std::uint32_t colour : paper.pixels) {
            page.pixels.push_back((colour & 0xFFFFFF) == 0xFFFFFF ? 15 : 0);
        }
    }

    CupsServer cups;
    TemporaryDirectory home;
    std::unique_ptr<CupsClientEnvironment> client;
};

// A name typed on an Italian keyboard: its ò and è keys (é is Shift with
// è), and ë, an emoji and a kanji, which the layout lacks and xdotool
// types on a spare key. The drill makes the ASCII letters upper case and
// leaves the others alone; each accented letter shows and prints with its
// own code page 437 glyph, and what that code page lacks is not typed.
class PrintingProgramOnAnItalianKeyboard : public PrintingProgram {
protected:
    void SetUp() override
    {
        const CommandOutput layout = run_on_display(server.display(), { "setxkbmap", "-layout", "it" });
        ASSERT_EQ(layout.status, 0) << layout.errors;
        PrintingProgram::SetUp();
    }
};

TEST_F(PrintingProgramOnAnItalianKeyboard, AccentedLettersShowAndPrintAsTyped)
{
    // Niccolò Zoë José, as the code page's bytes: ò 0x95, ë 0x89, é 0x82.
    const std::string name = "NICCOL\x95 ZO\x89 JOS\x82";
    ASSERT_NO_FATAL_FAILURE(reach_title());
    press({ "space" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_name"));
    press({ "N", "i", "c", "c", "o", "l", "ograve", "U1F600", "space", "Z", "o", "ediaeresis", "U6F22", "space", "J",
        "o", "s", "eacute", "Return" });
    // The name field starts in column 15 of row 5, the question below it.
    std::vector<std::string> rows;
    EXPECT_TRUE(wait_until([&] {
        rows = window_rows(server.display(), window);
        return rows.size() == 25 && rows[5].starts_with(" CONFERMI ? [S/N]");
    })) << rows_as_text(rows);
    ASSERT_EQ(rows.size(), 25U);
    EXPECT_EQ(trimmed(rows[4]), "  NOME ALUNNO:" + name);
    press({ "s" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_count"));
    ASSERT_NO_FATAL_FAILURE(answer_ten_readings());
    EXPECT_TRUE(window_has_text(server.display(), window, "NOME:" + name))
        << rows_as_text(window_rows(server.display(), window));

    ASSERT_NO_FATAL_FAILURE(print_report());
    ASSERT_TRUE(request_window_close(server.display(), window));
    EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
    ScreenImage page;
    ASSERT_NO_FATAL_FAILURE(read_the_printed_page(page));
    EXPECT_EQ(trimmed(row_text(page, 4, 15)), std::string(26, ' ') + "NOME:" + name);
}

TEST_F(PrintingProgram, ReportAskedForJustBeforeTheWindowClosesIsPrintedAtShutdown)
{
    ASSERT_NO_FATAL_FAILURE(reach_print_question());
    EXPECT_TRUE(cups.wait_for_captures(1, 0ms).empty());

    ASSERT_NO_FATAL_FAILURE(print_report());
    ASSERT_TRUE(request_window_close(server.display(), window));
    EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
    EXPECT_EQ(program->standard_error().find("not printed"), std::string::npos) << program->standard_error();

    ScreenImage page;
    ASSERT_NO_FATAL_FAILURE(read_the_printed_page(page));
    EXPECT_EQ(trimmed(row_text(page, 1, 15)), "       *******************   STATISTICHE  *********************");
    EXPECT_TRUE(row_text(page, 3, 15).starts_with("NUMERO LETTURE: 10     NUMERO ERRORI: ")) << row_text(page, 3, 15);
    EXPECT_EQ(trimmed(row_text(page, 4, 15)), "                          NOME:MARIO");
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

// The next student types a name while the report of the one before waits
// for a print server that has frozen (SIGSTOP) just before the page's ten
// quiet seconds end, and thaws three seconds later: each letter shows at
// once, and the page is printed once after the thaw, with no line about it.
// A sanitizer's slower build gets a longer freeze to type the letters in.
class PrintServerHanging : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
        client = std::make_unique<CupsClientEnvironment>(cups.socket_path(), home.path());
        program_command = { CALIBRO_PENDING_REPORT_PROGRAM };
    }

    CupsServer cups;
    TemporaryDirectory home;
    std::unique_ptr<CupsClientEnvironment> client;
};

TEST_F(PrintServerHanging, LettersShowAtOnceAndThePageIsPrintedOnceAfterTheThaw)
{
    using SteadyClock = std::chrono::steady_clock;
    // The page has been waiting since before the window opened.
    const auto started = SteadyClock::now();
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(reach_title());
    press({ "space" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_name"));
    std::this_thread::sleep_until(started + 9s);
    ASSERT_TRUE(cups.wait_for_captures(1, 0ms).empty()) << "printed before the server froze";
    cups.pause();
    const auto frozen = SteadyClock::now();

    // From here the page's try waits on the frozen server.
    std::this_thread::sleep_until(started + 10500ms);
    std::string typed;
    std::vector<double> latencies;
    for (const char* letter : { "l", "u", "c", "a" }) {
        const auto pressed = SteadyClock::now();
        press({ letter });
        typed += static_cast<char>(std::toupper(static_cast<unsigned char>(*letter)));
        const bool shown
            = wait_until([&] { return window_has_text(server.display(), window, typed); }, scaled(5s), 5ms);
        latencies.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - pressed).count());
        EXPECT_TRUE(shown) << typed;
    }
    const double frozen_seconds = std::chrono::duration<double>(SteadyClock::now() - frozen).count();
    std::this_thread::sleep_until(frozen + scaled(3s));
    cups.resume();
    std::cout << "key to text seen (ms, polled):";
    for (const double latency : latencies) {
        std::cout << " " << latency;
        EXPECT_LT(latency, 1000.0 * time_limit_factor) << "a letter waited for the printer";
    }
    std::cout << "; all typed " << frozen_seconds << " s into the freeze\n";
    EXPECT_LT(frozen_seconds, 3.0 * time_limit_factor) << "the letters were not all typed while the server was frozen";

    const std::vector<CapturedJob> captured = cups.wait_for_captures(1, scaled(20s));
    ASSERT_EQ(captured.size(), 1U) << "the page was not printed after the thaw";
    EXPECT_EQ(cups.wait_for_captures(2, 3s).size(), 1U) << "the page was printed twice";
    ASSERT_TRUE(request_window_close(server.display(), window));
    EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
    EXPECT_EQ(program->standard_error().find("not printed"), std::string::npos) << program->standard_error();
}

} // namespace
