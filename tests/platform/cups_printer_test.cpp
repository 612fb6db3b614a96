#include "cups_relay.h"
#include "cups_server.h"
#include "platform/cups_printer.h"
#include "platform/print_spooler.h"
#include "pwg_sheet.h"

#include <cups/raster.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(NearestPageIndex, MapsPrinterPixelsToPagePixels)
{
    struct Case {
        int index;
        int printer_extent;
        int page_extent;
        int expected;
    };
    // Hand-worked from -0.499999 + i × (extent - 0.000002) ÷ (W - 1), halves to even.
    const Case cases[] = {
        // the outermost pixels meet
        { 0, 2480, 640, 0 },
        { 2479, 2480, 640, 639 },
        { 0, 3407, 960, 0 },
        { 3406, 3407, 960, 959 },
        // -0.499999 + 4 × 0.258169 = 0.53, the first pixel of page column 1
        { 3, 2480, 640, 0 },
        { 4, 2480, 640, 1 },
        { 7, 2480, 640, 1 },
        { 8, 2480, 640, 2 },
        { 2478, 2480, 640, 639 },
        // -0.499999 + 4 × 0.281855 = 0.63
        { 3, 3407, 960, 0 },
        { 4, 3407, 960, 1 },
        // one printer pixel per page pixel
        { 1, 640, 640, 1 },
        { 320, 640, 640, 320 },
        { 639, 640, 640, 639 },
        // fewer printer pixels than page pixels: -0.499999 + 1 × 2.006270 = 1.51
        { 1, 320, 640, 2 },
        { 2, 320, 640, 4 },
        { 319, 320, 640, 639 },
        // a single printer pixel
        { 0, 1, 640, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearest_page_index(c.index, c.printer_extent, c.page_extent), c.expected)
            << "pixel " << c.index << " of " << c.printer_extent << " over " << c.page_extent;
}

TEST(NearestPageIndex, GivesEveryPagePixelAnEqualShare)
{
    struct Case {
        int printer_extent;
        int page_extent;
        int share;
    };
    for (const Case c : { Case { 640, 640, 1 }, Case { 1280, 640, 2 }, Case { 1920, 640, 3 }, Case { 2880, 960, 3 } }) {
        std::map<int, int> shown;
        for (int index = 0; index < c.printer_extent; ++index)
            ++shown[nearest_page_index(index, c.printer_extent, c.page_extent)];
        ASSERT_EQ(static_cast<int>(shown.size()), c.page_extent) << c.printer_extent;
        for (const auto& [page_index, count] : shown)
            EXPECT_EQ(count, c.share) << "page pixel " << page_index << " over " << c.printer_extent;
    }
}

// A 640 × 960 page in which neighbouring pixels differ in both directions,
// drawn through a palette whose 256 colours are all different.
// Pages made with different `shift`s differ in every pixel.
struct TestPage {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 960);
    std::vector<std::uint32_t> palette = std::vector<std::uint32_t>(256);

    explicit TestPage(std::uint8_t shift = 0)
    {
        for (std::uint32_t entry = 0; entry < 256; ++entry)
            palette[entry] = 0xFF000000U | entry << 16 | ((entry * 7) & 0xFF) << 8 | (255 - entry);
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 640; ++x)
                pixels[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>(x * 3 + y * 5 + shift);
    }
    [[nodiscard]] PageImage image() const { return { 640, 960, pixels.data(), palette.data() }; }
};

// What one print call did: how long it took and what it wrote on its report
// descriptor.
struct PrintCall {
    double seconds = 0.0;
    std::string report;
};

// libcups reads its server and defaults once per thread, so the printer runs
// on a thread of its own that sees the environment the test has just set.
// Its report descriptor is a pipe, read once the call is over.
PrintCall print_once(const PageImage& page)
{
    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the printer's report";
        return {};
    }
    CupsPrinter printer(report_pipe[1]);
    const auto start = std::chrono::steady_clock::now();
    std::thread([&] { printer.print_page(page); }).join();
    PrintCall call;
    call.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(report_pipe[1]);
    char buffer[4096];
    for (ssize_t got; (got = read(report_pipe[0], buffer, sizeof buffer)) > 0;)
        call.report.append(buffer, static_cast<std::size_t>(got));
    close(report_pipe[0]);
    std::cout << "print_page took " << call.seconds << " s; report: " << call.report << "\n";
    return call;
}

// A page that was printed: nothing reported.
double seconds_to_print(const PageImage& page)
{
    const PrintCall call = print_once(page);
    EXPECT_EQ(call.report, "") << "printing worked, yet a page was reported";
    return call.seconds;
}

// A page that was dropped: one line that says so and holds every part.
::testing::AssertionResult reports_one_dropped_page(const std::string& report, const std::vector<std::string>& parts)
{
    const std::string start = "calibro: report page not printed: ";
    if (!report.starts_with(start) || report.find('\n') != report.size() - 1)
        return ::testing::AssertionFailure() << "not one report line: \"" << report << "\"";
    for (const std::string& part : parts)
        if (report.find(part) == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << part << "\" is not in: " << report;
    return ::testing::AssertionSuccess();
}

// The sheet must show `page` stretched over `area` by the nearest-pixel rule,
// and white everywhere around it. Reports the first pixel that differs.
void expect_sheet_shows(const PwgSheet& sheet, const TestPage& page, const SheetArea& area)
{
    for (int y = 0; y < static_cast<int>(sheet.header.cupsHeight); ++y) {
        for (int x = 0; x < static_cast<int>(sheet.header.cupsWidth); ++x) {
            const std::uint32_t shown = sheet_colour(sheet, x, y);
            std::uint32_t expected = 0xFFFFFF;
            const bool inside
                = x >= area.left && x < area.left + area.width && y >= area.top && y < area.top + area.height;
            if (inside) {
                const int page_x = nearest_page_index(x - area.left, area.width, 640);
                const int page_y = nearest_page_index(y - area.top, area.height, 960);
                expected = page.palette[page.pixels[static_cast<std::size_t>(page_y * 640 + page_x)]] & 0xFFFFFF;
            }
            if (shown != expected) {
                ADD_FAILURE() << "sheet pixel " << x << ", " << y << (inside ? " (printable area)" : " (margin)")
                              << " is " << std::hex << shown << ", expected " << expected;
                return;
            }
        }
    }
}

// A driver for a printer that takes PWG raster as it comes, whose default is
// A5 at 200 dpi, with 18 pt (1/4 in) left and right and 36 pt (1/2 in) top
// and bottom that it cannot reach.
constexpr const char* a5_printer_ppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "CAPTURE.PPD"
*Manufacturer: "Test"
*Product: "(Capture)"
*ModelName: "Capture"
*ShortNickName: "Capture"
*NickName: "Capture"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*cupsVersion: 2.4
*cupsFilter: "image/pwg-raster 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A5
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A5
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A5
*ImageableArea A5/A5: "18 36 402 559"
*ImageableArea Letter/Letter: "18 36 594 756"
*DefaultPaperDimension: A5
*PaperDimension A5/A5: "420 595"
*PaperDimension Letter/Letter: "612 792"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 200dpi
*Resolution 200dpi/200 DPI: "<</HWResolution[200 200]>>setpagedevice"
*Resolution 400dpi/400 DPI: "<</HWResolution[400 400]>>setpagedevice"
*CloseUI: *Resolution
)ppd";

class PrintingOnAPrivateServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()) << server.failure(); }

    TemporaryDirectory home;
    CupsServer server;
    TestPage page;
};

TEST_F(PrintingOnAPrivateServer, RawQueueGetsTheWholePageOnA4At300DpiInsideASixthOfAnInch)
{
    ASSERT_TRUE(server.add_queue("raw")) << server.failure();
    ASSERT_TRUE(server.set_default("raw")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    RecordProperty("print_page_seconds", std::to_string(seconds_to_print(page.image())));

    const std::optional<PwgSheet> sheet = the_one_printed_sheet(server);
    ASSERT_TRUE(sheet);
    // A4, 210 × 297 mm, at 300 dpi: 2480.3 × 3507.9 pixels, whole pixels kept.
    EXPECT_EQ(sheet->header.cupsWidth, 2480U);
    EXPECT_EQ(sheet->header.cupsHeight, 3507U);
    EXPECT_EQ(sheet->header.HWResolution[0], 300U);
    EXPECT_EQ(sheet->header.HWResolution[1], 300U);
    EXPECT_STREQ(sheet->header.cupsPageSizeName, "iso_a4_210x297mm");
    // 1/6 in at 300 dpi is 50 pixels on each side.
    expect_sheet_shows(*sheet, page, { 50, 50, 2380, 3407 });
}

TEST_F(PrintingOnAPrivateServer, QueueWithKnownMediaGetsItsOwnPrintableArea)
{
    ASSERT_TRUE(server.add_queue("a5", a5_printer_ppd)) << server.failure();
    ASSERT_TRUE(server.set_default("a5")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    seconds_to_print(page.image());

    const std::optional<PwgSheet> sheet = the_one_printed_sheet(server);
    ASSERT_TRUE(sheet);
    // A5, 148 × 210 mm, at 200 dpi: 1165.4 × 1653.5 pixels, whole pixels kept.
    EXPECT_EQ(sheet->header.cupsWidth, 1165U);
    EXPECT_EQ(sheet->header.cupsHeight, 1653U);
    EXPECT_EQ(sheet->header.HWResolution[0], 200U);
    EXPECT_EQ(sheet->header.HWResolution[1], 200U);
    EXPECT_STREQ(sheet->header.cupsPageSizeName, "iso_a5_148x210mm");
    // 1/4 in is 50 pixels left and right, 1/2 in is 100 pixels top and bottom.
    expect_sheet_shows(*sheet, page, { 50, 100, 1165 - 100, 1653 - 200 });
}

TEST_F(PrintingOnAPrivateServer, DestinationAndMediaChosenByTheUserAreHonoured)
{
    ASSERT_TRUE(server.add_queue("server-default")) << server.failure();
    ASSERT_TRUE(server.add_queue("chosen")) << server.failure();
    ASSERT_TRUE(server.set_default("server-default")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    setenv("LPDEST", "chosen", 1);
    seconds_to_print(page.image());
    unsetenv("LPDEST");
    fs::create_directories(home.path() / ".cups");
    std::ofstream(home.path() / ".cups/lpoptions") << "Default chosen media=iso_a5_148x210mm\n";
    seconds_to_print(page.image());

    const std::vector<CapturedJob> captured = server.wait_for_captures(2, 10s);
    ASSERT_EQ(captured.size(), 2U);
    EXPECT_EQ(captured[0].queue, "chosen");
    EXPECT_EQ(captured[1].queue, "chosen");
    const std::optional<PwgSheet> a4 = read_pwg_sheet(captured[0].document);
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->header.cupsWidth, 2480U);
    // A5 at 300 dpi: 1748.0 × 2480.3 pixels, inside the 50-pixel border the
    // queue's unknown margins get.
    const std::optional<PwgSheet> a5 = read_pwg_sheet(captured[1].document);
    ASSERT_TRUE(a5);
    EXPECT_EQ(a5->header.cupsWidth, 1748U);
    EXPECT_EQ(a5->header.cupsHeight, 2480U);
    expect_sheet_shows(*a5, page, { 50, 50, 1748 - 100, 2480 - 100 });
}

TEST_F(PrintingOnAPrivateServer, RefusedJobIsDroppedQuickly)
{
    ASSERT_TRUE(server.add_queue("closed")) << server.failure();
    ASSERT_TRUE(server.set_default("closed")) << server.failure();
    ASSERT_TRUE(server.reject_jobs("closed")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    const PrintCall call = print_once(page.image());
    EXPECT_LT(call.seconds, 1.0);
    EXPECT_TRUE(
        reports_one_dropped_page(call.report, { "queue 'closed'", server.socket_path(), "not accepting jobs" }));
    EXPECT_TRUE(server.wait_for_captures(1, 500ms).empty());
    EXPECT_TRUE(server.job_names().empty());
}

TEST_F(PrintingOnAPrivateServer, StoppedQueueKeepsTheJobWithoutHoldingTheCaller)
{
    ASSERT_TRUE(server.add_queue("stopped")) << server.failure();
    ASSERT_TRUE(server.set_default("stopped")) << server.failure();
    ASSERT_TRUE(server.stop_queue("stopped")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    EXPECT_LT(seconds_to_print(page.image()), 1.0);
    EXPECT_TRUE(server.wait_for_captures(1, 500ms).empty()) << "a stopped queue prints nothing";
    EXPECT_EQ(server.job_names(), std::vector<std::string> { "Document" });
    ASSERT_TRUE(server.restart_queue("stopped")) << server.failure();
    EXPECT_EQ(server.wait_for_captures(1, 10s).size(), 1U) << "the kept job prints once the queue runs again";
}

TEST_F(PrintingOnAPrivateServer, ServerWithoutDefaultDestinationDropsThePageQuickly)
{
    ASSERT_TRUE(server.add_queue("not-default")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    const PrintCall call = print_once(page.image());
    EXPECT_LT(call.seconds, 1.0);
    EXPECT_TRUE(reports_one_dropped_page(
        call.report, { "no default printer", server.socket_path(), "lpadmin -d QUEUE", "lpoptions -d QUEUE" }));
    EXPECT_TRUE(server.wait_for_captures(1, 500ms).empty());
    EXPECT_TRUE(server.job_names().empty());
}

// LPDEST names a queue the server lacks, with an escape sequence that must
// not reach the teacher's terminal.
TEST_F(PrintingOnAPrivateServer, DefaultNamedByTheEnvironmentButMissingIsReportedByName)
{
    ASSERT_TRUE(server.add_queue("raw")) << server.failure();
    ASSERT_TRUE(server.set_default("raw")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    setenv("LPDEST", "aula-3\x1b[2J", 1);
    const PrintCall call = print_once(page.image());
    unsetenv("LPDEST");
    EXPECT_LT(call.seconds, 1.0);
    EXPECT_TRUE(reports_one_dropped_page(call.report, { "LPDEST", "'aula-3?[2J'", server.socket_path() }));
    EXPECT_EQ(call.report.find('\x1b'), std::string::npos);
    EXPECT_TRUE(server.wait_for_captures(1, 500ms).empty());
}

TEST_F(PrintingOnAPrivateServer, FrozenServerIsGivenUpWithinFiveSeconds)
{
    ASSERT_TRUE(server.add_queue("raw")) << server.failure();
    ASSERT_TRUE(server.set_default("raw")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    server.pause();
    const PrintCall call = print_once(page.image());
    server.resume();
    EXPECT_LT(call.seconds, 5.0);
    EXPECT_TRUE(reports_one_dropped_page(call.report, { server.socket_path(), "stopped answering", "time-out" }));
    EXPECT_TRUE(server.wait_for_captures(1, 1s).empty());
    EXPECT_TRUE(server.job_names().empty());
}

TEST_F(PrintingOnAPrivateServer, ServerGoneMidJobDropsThePage)
{
    ASSERT_TRUE(server.add_queue("raw")) << server.failure();
    ASSERT_TRUE(server.set_default("raw")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());

    // The scheduler dies as soon as the document starts arriving in its
    // spool (a file named by a request number, renamed to d… once complete),
    // while the page is still being written to it.
    std::atomic<bool> killed = false;
    std::atomic<bool> killed_while_receiving = false;
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!killed && std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(server.directory() / "spool", error))
                if (entry.path().filename().string().size() == 8) {
                    server.kill_now();
                    killed_while_receiving = killed = true;
                }
            std::this_thread::yield();
        }
    });
    const PrintCall call = print_once(page.image());
    killed = true;
    killer.join();
    ASSERT_TRUE(killed_while_receiving);
    EXPECT_LT(call.seconds, 5.0);
    EXPECT_TRUE(reports_one_dropped_page(call.report, { "queue 'raw'", server.socket_path() }));
    EXPECT_TRUE(server.wait_for_captures(1, 200ms).empty());
}

// The print server freezes (SIGSTOP) and thaws three seconds later, either
// just before the page is sent or while the page is arriving. The page is
// handed to the spooler and the caller goes on at once; its tries during
// the freeze are given up after the time-out, and the try after the thaw
// prints it: one page, no line on the report, and an earlier job that was
// left half-sent taken back rather than printed twice.
TEST_F(PrintingOnAPrivateServer, AServerFrozenForThreeSecondsStillPrintsThePageOnce)
{
    ASSERT_TRUE(server.add_queue("raw")) << server.failure();
    ASSERT_TRUE(server.set_default("raw")) << server.failure();
    const CupsClientEnvironment client(server.socket_path(), home.path());
    struct Case {
        const char* when;
        bool while_arriving;
    };
    std::size_t printed_so_far = 0;
    for (const Case c : { Case { "before the page", false }, Case { "while the page arrives", true } }) {
        SCOPED_TRACE(c.when);
        int report_pipe[2];
        ASSERT_EQ(pipe2(report_pipe, O_CLOEXEC | O_NONBLOCK), 0);
        CupsPrinter cups(report_pipe[1]);
        std::optional<PrintSpooler> spooler(std::in_place, cups);

        std::atomic<bool> frozen = false;
        std::thread freezer;
        if (c.while_arriving) {
            // The document's spool file, named by a request number, is there
            // once the page starts arriving.
            freezer = std::thread([&] {
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                while (!frozen && std::chrono::steady_clock::now() < deadline) {
                    std::error_code error;
                    for (const fs::directory_entry& entry : fs::directory_iterator(server.directory() / "spool", error))
                        if (!frozen && entry.path().filename().string().size() == 8) {
                            server.pause();
                            frozen = true;
                        }
                    std::this_thread::yield();
                }
            });
        } else {
            server.pause();
            frozen = true;
        }
        const auto handed = std::chrono::steady_clock::now();
        spooler->print_page(page.image());
        const double handing_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - handed).count();
        if (freezer.joinable())
            freezer.join();
        ASSERT_TRUE(frozen);
        std::this_thread::sleep_for(3s);
        server.resume();

        const std::vector<CapturedJob> captured = server.wait_for_captures(printed_so_far + 1, 20s);
        ASSERT_EQ(captured.size(), printed_so_far + 1) << "the page was not printed after the thaw";
        printed_so_far = captured.size();
        spooler.reset();
        EXPECT_EQ(server.wait_for_captures(printed_so_far + 1, 2s).size(), printed_so_far) << "printed twice";
        EXPECT_LT(handing_seconds, 0.1) << "the caller waited for the printer";
        close(report_pipe[1]);
        char buffer[4096];
        const ssize_t got = read(report_pipe[0], buffer, sizeof buffer);
        close(report_pipe[0]);
        EXPECT_LE(got, 0) << std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        std::cout << c.when << ": handed over in " << handing_seconds << " s; jobs:";
        for (const std::string& name : server.job_names())
            std::cout << " " << name;
        std::cout << "\n";
    }
}

// The server takes a page's whole job, yet the try is told that the server
// was unavailable, and it cannot take the job back (its request to cancel
// is lost): the job is left unsettled, and the page's one try is over. That
// job is the page's own: settled when the page is given up, it counts as
// the page printed, and the next page is sent and printed in its turn.
TEST_F(PrintingOnAPrivateServer, AJobThatAPageLeftUnsettledIsSettledForThatPageAndNotForTheNext)
{
    ASSERT_TRUE(server.add_queue("raw")) << server.failure();
    ASSERT_TRUE(server.set_default("raw")) << server.failure();
    CupsRelay relay(server.socket_path());
    ASSERT_TRUE(relay.listening());
    const CupsClientEnvironment client(relay.socket_path(), home.path());
    // Only a request that carries a page is this long.
    relay.fail_long_request(256 * 1024);
    relay.lose_cancel_requests();
    int report_pipe[2];
    ASSERT_EQ(pipe2(report_pipe, O_CLOEXEC | O_NONBLOCK), 0);
    CupsPrinter cups(report_pipe[1]);
    const TestPage next_page(128);
    std::vector<CapturedJob> captured;
    {
        // One try a page: no time is left for a second.
        PrintSpooler spooler(cups, { 100ms, 0ms, 5s });
        spooler.print_page(page.image());
        spooler.print_page(next_page.image());
        captured = server.wait_for_captures(2, 20s);
    }
    EXPECT_EQ(relay.failed(), 1) << "no try was told that its page failed";
    close(report_pipe[1]);
    char buffer[4096];
    const ssize_t got = read(report_pipe[0], buffer, sizeof buffer);
    close(report_pipe[0]);
    EXPECT_LE(got, 0) << "the first page arrived, yet: "
                      << std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    ASSERT_EQ(captured.size(), 2U) << "the next page was never sent";
    EXPECT_EQ(server.wait_for_captures(3, 1s).size(), 2U) << "a page printed twice";
    const TestPage* const pages[] = { &page, &next_page };
    for (std::size_t job = 0; job < 2; ++job) {
        SCOPED_TRACE("job " + std::to_string(job + 1));
        const std::optional<PwgSheet> sheet = read_pwg_sheet(captured[job].document);
        ASSERT_TRUE(sheet);
        expect_sheet_shows(*sheet, *pages[job], { 50, 50, 2380, 3407 });
    }
}

// The request that carries the page is sent whole, but the server never
// has all of it and closes the connection without an answer; libcups
// reports such a request as answered with success. The page did not
// arrive: the try says so and may be made again, and the next try prints
// the page, once.
TEST_F(PrintingOnAPrivateServer, APageWhoseRequestWasNeverAnsweredIsNotCountedAsPrinted)
{
    ASSERT_TRUE(server.add_queue("raw")) << server.failure();
    ASSERT_TRUE(server.set_default("raw")) << server.failure();
    CupsRelay relay(server.socket_path());
    ASSERT_TRUE(relay.listening());
    const CupsClientEnvironment client(relay.socket_path(), home.path());
    // Only a request that carries a page is this long.
    relay.cut_off_long_request(256 * 1024);
    CupsPrinter cups;
    // On a thread of its own, as the spooler sends: libcups reads the
    // environment's server once a thread.
    const auto send = [&] {
        SendResult result;
        std::thread([&] { result = cups.send_page(page.image()); }).join();
        return result;
    };

    const SendResult first = send();
    ASSERT_EQ(relay.cut_off(), 1) << "no request was cut off: " << first.cause;
    EXPECT_EQ(first.outcome, SendOutcome::try_later) << "the page that never arrived counted as printed";
    EXPECT_TRUE(server.wait_for_captures(1, 1s).empty());

    const SendResult second = send();
    EXPECT_EQ(second.outcome, SendOutcome::printed) << second.cause;
    const std::vector<CapturedJob> captured = server.wait_for_captures(1, 20s);
    ASSERT_EQ(captured.size(), 1U) << "the page was not printed";
    EXPECT_EQ(server.wait_for_captures(2, 1s).size(), 1U) << "the page printed twice";
    const std::optional<PwgSheet> sheet = read_pwg_sheet(captured[0].document);
    ASSERT_TRUE(sheet);
    expect_sheet_shows(*sheet, page, { 50, 50, 2380, 3407 });
}

// A Unix socket that takes connections but never serves them: either nobody
// accepts them (the kernel queues them) or each is closed at once.
class UnservedSocket {
public:
    enum class Behaviour { never_accept, close_at_once };

    UnservedSocket(const fs::path& path, Behaviour behaviour)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || listen(fd_, 16) != 0)
            return;
        listening_ = true;
        if (behaviour == Behaviour::close_at_once)
            closer_ = std::thread([fd = fd_] {
                for (int client; (client = accept(fd, nullptr, nullptr)) >= 0;)
                    close(client);
            });
    }
    ~UnservedSocket()
    {
        if (fd_ >= 0)
            shutdown(fd_, SHUT_RDWR); // ends a pending accept
        if (closer_.joinable())
            closer_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    UnservedSocket(const UnservedSocket&) = delete;
    UnservedSocket& operator=(const UnservedSocket&) = delete;
    [[nodiscard]] bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
    std::thread closer_;
};

TEST(CupsPrinterWithoutAServer, GivesUpInTime)
{
    struct Case {
        const char* what;
        std::optional<UnservedSocket::Behaviour> socket;
        double limit_seconds;
        const char* cause; // in the report line
    };
    const Case cases[] = {
        { "nothing listening", std::nullopt, 1.0, "cannot be reached" },
        { "connections closed at once", UnservedSocket::Behaviour::close_at_once, 1.0, "gave no answer" },
        { "connections never accepted", UnservedSocket::Behaviour::never_accept, 5.0, "stopped answering" },
    };
    const TestPage page;
    for (const Case& c : cases) {
        const TemporaryDirectory directory;
        const fs::path socket_path = directory.path() / "cupsd.sock";
        std::optional<UnservedSocket> socket;
        if (c.socket) {
            socket.emplace(socket_path, *c.socket);
            ASSERT_TRUE(socket->listening()) << c.what;
        }
        const CupsClientEnvironment client(socket_path.string(), directory.path());
        const PrintCall call = print_once(page.image());
        EXPECT_LT(call.seconds, c.limit_seconds) << c.what;
        EXPECT_TRUE(reports_one_dropped_page(call.report, { socket_path.string(), c.cause })) << c.what;
    }
}

} // namespace
