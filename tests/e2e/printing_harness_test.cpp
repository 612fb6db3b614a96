// The printed report end to end: the real drill in the headless harness, its
// printer a real CupsPrinter talking to a private CUPS server whose default
// queue captures each job, and a stand-in for the main-loop thread that
// applies the ten-second rule every 16 ms (the program's main loop wakes
// for it instead; a steady look makes the test's waits simple).

#include "cups_server.h"
#include "drill/printer_page.h"
#include "platform/cups_printer.h"
#include "pwg_sheet.h"
#include "reading_support.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct PrintCall {
    std::string thread;
    double seconds = 0.0;
};

// The drill's printer: each page is kept, as the recording printer keeps it,
// and then sent through CUPS; the CUPS call is timed and its thread noted,
// and what the printer reports about dropped pages goes to a file.
class RecordedCupsPrinter final : public Printer {
public:
    explicit RecordedCupsPrinter(RecordingPrinter& recording)
        : recording_(recording)
    {
    }
    ~RecordedCupsPrinter() override
    {
        if (report_file_ != nullptr) {
            std::fclose(report_file_);
        }
    }
    RecordedCupsPrinter(const RecordedCupsPrinter&) = delete;
    RecordedCupsPrinter& operator=(const RecordedCupsPrinter&) = delete;

    void print_page(const PageImage& page) override
    {
        recording_.print_page(page);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        in_progress = true;
        const auto start = std::chrono::steady_clock::now();
        cups_.print_page(page);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({ name, seconds });
        }
        in_progress = false;
        std::cout << "print_page on thread \"" << name << "\" took " << seconds << " s\n";
    }

    [[nodiscard]] std::vector<PrintCall> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Everything the printer has reported so far.
    [[nodiscard]] std::string reports() const
    {
        std::string text;
        char buffer[4096];
        for (ssize_t got;
             (got = pread(report_descriptor_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    std::atomic<bool> in_progress = false;

private:
    RecordingPrinter& recording_;
    std::FILE* report_file_ = std::tmpfile();
    int report_descriptor_ = report_file_ != nullptr ? fileno(report_file_) : -1;
    CupsPrinter cups_ { report_descriptor_ };
    mutable std::mutex mutex_;
    std::vector<PrintCall> calls_;
};

// The main-loop thread's share of printing: the ten-second rule, looked at
// every 16 ms. libcups reads its environment once per thread, so this must
// start after the test has pointed the environment at its server.
class MainLoopStandIn {
public:
    explicit MainLoopStandIn(Runtime& runtime)
        : thread_([this, &runtime] {
            pthread_setname_np(pthread_self(), "main loop");
            while (!stop_) {
                check_printer_page(runtime);
                ++cycles_;
                std::this_thread::sleep_for(16ms);
            }
        })
    {
    }
    ~MainLoopStandIn()
    {
        stop_ = true;
        thread_.join();
    }
    MainLoopStandIn(const MainLoopStandIn&) = delete;
    MainLoopStandIn& operator=(const MainLoopStandIn&) = delete;

    // Waits until a whole cycle has run after this call; false when none did within `limit`.
    [[nodiscard]] bool wait_for_cycle(std::chrono::milliseconds limit = 10s)
    {
        const std::uint64_t seen = cycles_;
        return wait_until([&] { return cycles_ >= seen + 2; }, limit);
    }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<std::uint64_t> cycles_ = 0;
    std::thread thread_;
};

const std::string report_heading = "       *******************   STATISTICHE  *********************";

// The raw capture queue knows no paper, so the sheet is A4 at 300 dpi with a
// 1/6 inch (50 pixel) border.
constexpr unsigned a4_width = 2480;
constexpr unsigned a4_height = 3507;
constexpr SheetArea a4_printable { 50, 50, 2380, 3407 };

// Ten readings whose measures the drill draws itself: a key ends each of the
// caliper's pauses, so the clock hardly moves, and every answer is "1".
void quick_readings(ReadingDrill& drill)
{
    for (int reading = 0; reading < 10; ++reading) {
        drill.press(' ');
        drill.press(' ');
        drill.answer("1");
        drill.next();
    }
}

// From the name screen that follows a report: the name, its confirmation and ten readings.
void run_again(ReadingDrill& drill, std::string_view name)
{
    drill.harness.type(name);
    drill.press(13);
    drill.press('S');
    drill.press('S');
    quick_readings(drill);
}

// The sheet must show `page` stretched over the printable area by the
// nearest-pixel rule and be white around it. Reports the first pixel that differs.
::testing::AssertionResult sheet_shows(const PwgSheet& sheet, const RecordedPage& page)
{
    for (int y = 0; y < static_cast<int>(sheet.header.cupsHeight); ++y) {
        for (int x = 0; x < static_cast<int>(sheet.header.cupsWidth); ++x) {
            const SheetArea& area = a4_printable;
            const bool inside
                = x >= area.left && x < area.left + area.width && y >= area.top && y < area.top + area.height;
            std::uint32_t expected = 0xFFFFFF;
            if (inside) {
                const int page_x = nearest_page_index(x - area.left, area.width, page.width);
                const int page_y = nearest_page_index(y - area.top, area.height, page.height);
                expected = page.palette[page.pixels[static_cast<std::size_t>(page_y * page.width + page_x)]] & 0xFFFFFF;
            }
            const std::uint32_t shown = sheet_colour(sheet, x, y);
            if (shown != expected) {
                return ::testing::AssertionFailure()
                    << "sheet pixel " << x << ", " << y << (inside ? " (printable area)" : " (margin)") << " is "
                    << std::hex << shown << " instead of " << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A sampled-back page as black-on-white text cells, to read its lines.
ScreenImage text_page(const RgbImage& image)
{
    ScreenImage page;
    page.width = static_cast<std::uint16_t>(image.width);
    page.height = static_cast<std::uint16_t>(image.height);
    page.font = 16;
    for (const std::uint32_t colour : image.pixels) {
        page.pixels.push_back((colour & 0xFFFFFF) == 0xFFFFFF ? 15 : 0);
    }
    return page;
}

std::vector<std::string> printed_lines(const RgbImage& image)
{
    const ScreenImage page = text_page(image);
    std::vector<std::string> lines;
    for (int row = 1; row <= 60; ++row) {
        lines.push_back(trimmed(row_text(page, row, 15)));
    }
    return lines;
}

class PrintingThroughCups : public ::testing::Test {
protected:
    // Points libcups at `server`, puts the real printer in the drill's
    // runtime and starts the main loop's stand-in: all before the drill
    // thread starts, since libcups reads its environment once per thread.
    void use_server(const std::string& server)
    {
        client.emplace(server, home.path());
        drill.harness.runtime->platform.printer = &printer;
        main_loop.emplace(*drill.harness.runtime);
    }
    void use_capturing_default_queue()
    {
        ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
        use_server(cups.socket_path());
    }

    // Lets the main loop find the page ten seconds untouched.
    void let_ten_seconds_pass()
    {
        drill.harness.advance_clock(10'000);
        ASSERT_TRUE(main_loop->wait_for_cycle());
    }

    // The one job that arrived: named "Document", PWG raster, one A4 sheet at 300 dpi.
    std::optional<PwgSheet> the_one_a4_sheet()
    {
        std::optional<PwgSheet> sheet = the_one_printed_sheet(cups);
        if (sheet) {
            EXPECT_EQ(sheet->header.cupsWidth, a4_width);
            EXPECT_EQ(sheet->header.cupsHeight, a4_height);
            if (sheet->header.cupsWidth != a4_width || sheet->header.cupsHeight != a4_height) {
                return std::nullopt;
            }
        }
        return sheet;
    }

    // The one sheet the queue received, as the 640 × 960 page it was made
    // from; nothing unless the sheet shows the one page the printer was given.
    std::optional<RgbImage> the_one_page_as_printed()
    {
        const std::optional<PwgSheet> sheet = the_one_a4_sheet();
        const std::vector<RecordedPage> pages = recorded.pages();
        EXPECT_EQ(pages.size(), 1U);
        if (!sheet || pages.size() != 1) {
            return std::nullopt;
        }
        if (const ::testing::AssertionResult shows = sheet_shows(*sheet, pages[0]); !shows) {
            ADD_FAILURE() << shows.message();
            return std::nullopt;
        }
        return page_from_sheet(*sheet, a4_printable, 640, 960);
    }

    // The drill is back at the name screen and takes keys: nothing of the print shows.
    void expect_drill_goes_on(std::string_view name)
    {
        // The title waits half a second of the clock after the drill's last pause.
        drill.harness.advance_clock(1000);
        EXPECT_EQ(trimmed(drill.row(5)), "  NOME ALUNNO:");
        drill.harness.type(name);
        EXPECT_EQ(trimmed(drill.row(5)), "  NOME ALUNNO:" + std::string(name));
        EXPECT_TRUE(drill.harness.platform.message_boxes.shown().empty());
        EXPECT_EQ(drill.harness.process_ended, -1);
    }

    void print_report_to_nowhere(double limit_seconds);

    TemporaryDirectory home;
    CupsServer cups;
    std::optional<CupsClientEnvironment> client;
    // Every page the drill printed, as it left the runtime.
    RecordingPrinter recorded;
    RecordedCupsPrinter printer { recorded };
    ReadingDrill drill;
    std::optional<MainLoopStandIn> main_loop;
};

TEST_F(PrintingThroughCups, ReportArrivesAsOneDocumentShowingTheReportPage)
{
    use_capturing_default_queue();
    run_mixed_readings(drill);
    drill.press('s');
    ASSERT_TRUE(main_loop->wait_for_cycle());
    EXPECT_TRUE(cups.wait_for_captures(1, 300ms).empty()) << "printed before ten seconds of quiet";

    drill.harness.advance_clock(9'990);
    ASSERT_TRUE(main_loop->wait_for_cycle());
    EXPECT_TRUE(printer.calls().empty()) << "printed before ten seconds of quiet";
    drill.harness.advance_clock(10);
    ASSERT_TRUE(main_loop->wait_for_cycle());

    const std::optional<RgbImage> sampled = the_one_page_as_printed();
    ASSERT_TRUE(sampled);
    EXPECT_TRUE(matches_golden("drill_report_page", *sampled));
    const std::vector<std::string> lines = printed_lines(*sampled);
    EXPECT_EQ(lines[0], report_heading);
    EXPECT_EQ(lines[2], "NUMERO LETTURE: 10     NUMERO ERRORI: 4");
    EXPECT_EQ(lines[3], "                          NOME:MARIO");
    EXPECT_EQ(lines[12], "");

    const std::vector<PrintCall> calls = printer.calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].thread, "main loop");
    EXPECT_EQ(printer.reports(), "") << "the page was printed, yet reported";
    RecordProperty("main_loop_print_page_seconds", std::to_string(calls[0].seconds));
    expect_drill_goes_on("LUCA");
}

TEST_F(PrintingThroughCups, TwoReportsWithinTenSecondsArriveAsOnePage)
{
    use_capturing_default_queue();
    drill.start("MARIO");
    quick_readings(drill);
    drill.press('s');
    const std::uint32_t first_report_ms = drill.harness.platform.clock.milliseconds;
    run_again(drill, "MARIO");
    drill.press('s');
    ASSERT_LT(drill.harness.platform.clock.milliseconds - first_report_ms, 10'000U)
        << "the second run took ten seconds of the drill's clock";
    ASSERT_TRUE(main_loop->wait_for_cycle());
    EXPECT_TRUE(printer.calls().empty()) << "the first report went out alone";

    let_ten_seconds_pass();
    const std::optional<RgbImage> sampled = the_one_page_as_printed();
    ASSERT_TRUE(sampled);

    // Each report starts with its heading and names the student; the second follows the first.
    const std::vector<std::string> lines = printed_lines(*sampled);
    std::vector<std::size_t> headings;
    std::vector<std::size_t> names;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (lines[index] == report_heading) {
            headings.push_back(index);
        }
        if (lines[index] == "                          NOME:MARIO") {
            names.push_back(index);
        }
    }
    ASSERT_EQ(headings.size(), 2U);
    EXPECT_EQ(headings[0], 0U);
    EXPECT_EQ(names, (std::vector<std::size_t> { 3, headings[1] + 3 }));
    EXPECT_EQ(lines[headings[1] + 2], "NUMERO LETTURE: 10     NUMERO ERRORI: 10");
    expect_drill_goes_on("LUCA");
}

TEST_F(PrintingThroughCups, FullPageGoesOutFromTheDrillThread)
{
    use_capturing_default_queue();
    drill.start("MARIO");
    quick_readings(drill);
    drill.press('s');
    // Each report takes fewer than 15 lines: the fifth fills the page while
    // the drill lays it out, and the rest of it starts the next page.
    int reports = 1;
    while (printer.calls().empty() && reports < 6) {
        run_again(drill, "MARIO");
        drill.press('s');
        ++reports;
    }
    const std::vector<PrintCall> calls = printer.calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].thread, "drill");
    EXPECT_EQ(printer.reports(), "") << "the page was printed, yet reported";
    std::cout << "reports until the page was full: " << reports << "\n";
    RecordProperty("drill_print_page_seconds", std::to_string(calls[0].seconds));

    const std::optional<RgbImage> sampled = the_one_page_as_printed();
    ASSERT_TRUE(sampled);
    const std::vector<std::string> lines = printed_lines(*sampled);
    EXPECT_EQ(lines[0], report_heading);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), report_heading), 5);
    expect_drill_goes_on("LUCA");
}

// The drill's part of a print that goes nowhere: a quick run, "S", and the
// ten-second rule, whose print call must come back within `limit`.
void PrintingThroughCups::print_report_to_nowhere(double limit_seconds)
{
    drill.start("MARIO");
    quick_readings(drill);
    drill.press('s');
    let_ten_seconds_pass();
    const std::vector<PrintCall> calls = printer.calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].thread, "main loop");
    EXPECT_LT(calls[0].seconds, limit_seconds);
    EXPECT_EQ(drill.harness.runtime->print_head.page_dirty, 0) << "the page is dropped";
    expect_drill_goes_on("LUCA");
}

// The dropped page is reported in one line that holds every part.
void expect_one_report(const std::string& reports, const std::vector<std::string>& parts)
{
    const std::string start = "calibro: report page not printed: ";
    EXPECT_TRUE(reports.starts_with(start) && reports.find('\n') == reports.size() - 1)
        << "not one report line: \"" << reports << "\"";
    for (const std::string& part : parts) {
        EXPECT_NE(reports.find(part), std::string::npos) << "\"" << part << "\" is not in: " << reports;
    }
}

TEST_F(PrintingThroughCups, NothingListeningOnTheSocket)
{
    use_server((home.path() / "nobody.sock").string());
    print_report_to_nowhere(1.0);
    expect_one_report(printer.reports(), { (home.path() / "nobody.sock").string(), "cannot be reached" });
}

TEST_F(PrintingThroughCups, ServerWithoutADefaultQueue)
{
    ASSERT_TRUE(cups.running()) << cups.failure();
    ASSERT_TRUE(cups.add_queue("not-default")) << cups.failure();
    use_server(cups.socket_path());
    print_report_to_nowhere(1.0);
    expect_one_report(printer.reports(), { "no default printer", cups.socket_path(), "lpadmin -d QUEUE" });
    EXPECT_TRUE(cups.wait_for_captures(1, 500ms).empty());
    EXPECT_TRUE(cups.job_names().empty());
}

// A scheduler that still takes connections (the kernel queues them) but
// never answers: the main loop is held for a while, the drill is not.
TEST_F(PrintingThroughCups, FrozenServerHoldsTheMainLoopLessThanFiveSecondsAndNeverTheDrill)
{
    use_capturing_default_queue();
    drill.start("MARIO");
    quick_readings(drill);
    drill.press('s');
    cups.pause();
    drill.harness.advance_clock(10'000);
    ASSERT_TRUE(wait_until([&] { return printer.in_progress.load(); }, scaled(2s)));
    const auto print_started = std::chrono::steady_clock::now();

    expect_drill_goes_on("LUCA");
    EXPECT_TRUE(printer.in_progress) << "the drill was tested only after the print call had ended";

    EXPECT_TRUE(wait_until([&] { return !printer.calls().empty(); }, 6s));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - print_started).count(), 5.0);
    ASSERT_TRUE(main_loop->wait_for_cycle());
    cups.resume();
    const std::vector<PrintCall> calls = printer.calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_LT(calls[0].seconds, 5.0);
    EXPECT_TRUE(cups.wait_for_captures(1, 1s).empty());
    EXPECT_TRUE(drill.harness.platform.message_boxes.shown().empty());
    expect_one_report(printer.reports(), { cups.socket_path(), "stopped answering", "time-out" });
}

} // namespace
