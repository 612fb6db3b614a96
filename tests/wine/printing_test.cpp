// The Windows printer under Wine, pixel for pixel: a Windows tool of the
// test build (print_report_page.exe) prints the drill's report page through
// Win32Printer; Wine's spooler hands the job to a private CUPS server whose
// default queue captures it; Ghostscript renders the PostScript at the job's
// resolution, and every pixel of the sheet is held against the page the tool
// wrote out, stretched over the printable area by the nearest-pixel rule.

#include "cups_server.h"
#include "platform/printer.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string dropped_line_start = "calibro: report page not printed: ";

std::string print_tool()
{
    return windows_build_directory() + "/tests/print_report_page.exe";
}

::testing::AssertionResult print_tool_built()
{
    for (const std::string& file : { print_tool(), wine_run_script() }) {
        if (!fs::exists(file)) {
            return ::testing::AssertionFailure()
                << file << " is missing: build the target print_report_page in the Windows build ("
                << windows_build_directory() << ", or set CALIBRO_WINDOWS_BUILD)";
        }
    }
    return ::testing::AssertionSuccess();
}

// The page as the tool wrote it (see tests/windows_tools/print_report_page.cpp).
struct PageFile {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> pixels;

    [[nodiscard]] std::uint32_t colour(int x, int y) const
    {
        return palette[pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                   + static_cast<std::size_t>(x)]]
            & 0xFFFFFFU;
    }
};

std::optional<PageFile> read_page_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    constexpr std::size_t header = 8 + 8 + 256 * 4;
    if (bytes.size() < header || std::memcmp(bytes.data(), "CLBPAGE1", 8) != 0) {
        return std::nullopt;
    }
    PageFile page;
    std::int32_t size[2];
    std::memcpy(size, bytes.data() + 8, sizeof size);
    page.width = size[0];
    page.height = size[1];
    if (page.width < 1 || page.height < 1
        || bytes.size() != header + static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height)) {
        return std::nullopt;
    }
    page.palette.resize(256);
    std::memcpy(page.palette.data(), bytes.data() + 16, 256 * 4);
    page.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
    return page;
}

// The default printer as the tool found it through the printing service.
struct DeviceFigures {
    int width = 0;
    int height = 0;
    int offset_x = 0;
    int offset_y = 0;
    int dpi_x = 0;
    int dpi_y = 0;
};

// The tool's "device ..." line: the figures, or nothing for "device none".
std::optional<DeviceFigures> device_figures(const std::string& output)
{
    std::istringstream in(without_carriage_returns(output));
    std::string word;
    DeviceFigures figures;
    if (in >> word && word == "device"
        && in >> figures.width >> figures.height >> figures.offset_x >> figures.offset_y >> figures.dpi_x
            >> figures.dpi_y) {
        return figures;
    }
    return std::nullopt;
}

// A bitmap that the job draws: Wine's PostScript driver writes one image
// for each band of rows the printer handed to it.
struct JobBitmap {
    int width = 0;
    int height = 0;
    int bits_per_component = 0;
};

std::vector<JobBitmap> job_bitmaps(const std::string& postscript)
{
    const std::regex image(R"(/Width (\d+)\s+/Height (\d+)\s+/BitsPerComponent (\d+))");
    std::vector<JobBitmap> bitmaps;
    for (std::sregex_iterator found(postscript.begin(), postscript.end(), image), end; found != end; ++found) {
        bitmaps.push_back({ std::stoi((*found)[1]), std::stoi((*found)[2]), std::stoi((*found)[3]) });
    }
    return bitmaps;
}

// The tool's "outcome ..." line: how the printer's one try at the page ended.
std::string outcome_of_the_try(const std::string& output)
{
    std::smatch match;
    const std::regex line(R"(\noutcome (\w+)\n)");
    return std::regex_search(output, match, line) ? match[1].str() : std::string();
}

// The resolution a job was laid out at: the page set-up scales PostScript
// points to device pixels ("72 R div 72 R div scale").
std::optional<int> job_resolution(const std::string& postscript)
{
    const std::size_t setup_end = postscript.find("%%EndPageSetup");
    const std::regex scale(R"(\n72 (\d+) div 72 (\d+) div scale\n)");
    std::smatch found;
    const std::string setup = postscript.substr(0, setup_end);
    if (setup_end == std::string::npos || !std::regex_search(setup, found, scale) || found[1] != found[2]) {
        return std::nullopt;
    }
    return std::stoi(found[1]);
}

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first and last index along one axis whose line holds a non-white pixel.
struct InkSpan {
    int first = -1;
    int last = -1;
};

template <typename IsInk> InkSpan ink_span(int extent, int other_extent, IsInk is_ink)
{
    InkSpan span;
    for (int i = 0; i < extent; ++i) {
        for (int j = 0; j < other_extent; ++j) {
            if (is_ink(i, j)) {
                span.last = i;
                if (span.first < 0) {
                    span.first = i;
                }
                break;
            }
        }
    }
    return span;
}

// Where the device's ink starts and ends along an axis of `device` pixels
// showing a page axis whose ink spans `page_ink`.
InkSpan device_ink_span(InkSpan page_ink, int device, int page)
{
    InkSpan span;
    for (int i = 0; i < device; ++i) {
        const int shown = nearest_page_index(i, device, page);
        if (shown >= page_ink.first && shown <= page_ink.last) {
            span.last = i;
            if (span.first < 0) {
                span.first = i;
            }
        }
    }
    return span;
}

// Copies the files into the test output folder when the test has failed by
// the time this goes out of scope, to look at afterwards.
struct EvidenceOnFailure {
    std::vector<fs::path> files;
    std::string prefix;
    ~EvidenceOnFailure()
    {
        if (!::testing::Test::HasFailure()) {
            return;
        }
        for (const fs::path& file : files) {
            std::error_code ignored;
            fs::copy_file(file, fs::path(test_output_directory()) / (prefix + file.filename().string()),
                fs::copy_options::overwrite_existing, ignored);
        }
    }
};

class WinePrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(print_tool_built());
        ASSERT_TRUE(cups.running()) << cups.failure();
    }

    // The tool in the current Wine prefix, its CUPS client pointed at `server`.
    CommandOutput run_tool(const std::string& server)
    {
        CupsClientEnvironment client(server, home.path());
        const auto start = std::chrono::steady_clock::now();
        CommandOutput result = run_under_wine("", { print_tool(), "Z:" + page_path.string() }, scaled(240s));
        tool_seconds = seconds_since(start);
        std::cout << "print_report_page.exe under Wine: " << tool_seconds << " s\n";
        EXPECT_FALSE(result.timed_out) << "the tool did not finish";
        return result;
    }

    TemporaryDirectory home;
    TemporaryDirectory work;
    fs::path page_path = work.path() / "page.bin";
    CupsServer cups;
    double tool_seconds = 0.0;
};

// The default printer by a plain name, and by one in Greek, which no ANSI
// code page of an Italian Windows can spell.
class WinePrintingOnQueue : public WinePrinting, public ::testing::WithParamInterface<const char*> { };

TEST_P(WinePrintingOnQueue, ReportPageArrivesAsOneDocumentWhoseSheetShowsEveryPagePixel)
{
    const std::string queue = GetParam();
    ASSERT_TRUE(cups.add_default_queue(queue)) << cups.failure();
    // Wine's spooler registers the server's queues in the prefix: one of the test's own.
    const WinePrefix prefix(WinePrefix::private_to_test);
    ASSERT_TRUE(prefix.ready());
    const CommandOutput tool = run_tool(cups.socket_path());
    ASSERT_EQ(tool.status, 0) << tool.errors;
    EXPECT_EQ(without_carriage_returns(tool.errors), "") << "the page was printed, yet reported";

    const std::optional<PageFile> page = read_page_file(page_path);
    ASSERT_TRUE(page) << "no page file from the tool";
    ASSERT_EQ(page->width, 640);
    ASSERT_EQ(page->height, 960);
    // The page carries ink to its left, right and bottom edges and in each of
    // a cell's 16 pixel rows, so that a lost or shifted edge row or column shows.
    const auto page_ink = [&](int x, int y) { return page->colour(x, y) != 0xFFFFFFU; };
    const InkSpan page_columns = ink_span(640, 960, page_ink);
    const InkSpan page_rows = ink_span(960, 640, [&](int y, int x) { return page_ink(x, y); });
    EXPECT_EQ(page_columns.first, 0);
    EXPECT_EQ(page_columns.last, 639);
    EXPECT_EQ(page_rows.last, 959);
    for (int glyph_row = 0; glyph_row < 16; ++glyph_row) {
        bool inked = false;
        for (int y = glyph_row; y < 960 && !inked; y += 16) {
            for (int x = 0; x < 640 && !inked; ++x) {
                inked = page_ink(x, y);
            }
        }
        EXPECT_TRUE(inked) << "no ink in pixel row " << glyph_row << " of any text cell";
    }

    const std::optional<DeviceFigures> device = device_figures(tool.output);
    ASSERT_TRUE(device) << "the tool did not describe the default printer: " << tool.output;
    std::cout << "device " << device->width << " x " << device->height << ", physical offset " << device->offset_x
              << ", " << device->offset_y << ", " << device->dpi_x << " x " << device->dpi_y << " dpi\n";
    ASSERT_GT(device->width, 1);
    ASSERT_GT(device->height, 1);

    EXPECT_EQ(outcome_of_the_try(without_carriage_returns(tool.output)), "printed") << tool.output;

    // Exactly one job, named "Document", and nothing else the scheduler knows of.
    const std::vector<CapturedJob> jobs = cups.wait_for_captures(1, scaled(30s));
    EXPECT_EQ(cups.wait_for_captures(2, 1s).size(), 1U) << "more than one job";
    EXPECT_EQ(cups.job_names(), std::vector<std::string> { "Document" });
    ASSERT_EQ(jobs.size(), 1U);
    const fs::path rendered = work.path() / "sheet.png";
    const EvidenceOnFailure evidence { { jobs[0].document, rendered }, "wine-printing-" };
    EXPECT_EQ(jobs[0].title, "Document");
    EXPECT_EQ(jobs[0].queue, queue);
    const std::string postscript = file_text(jobs[0].document);
    std::cout << "PostScript job: " << postscript.size() << " bytes\n";
    RecordProperty("job_bytes", std::to_string(postscript.size()));
    ASSERT_TRUE(postscript.starts_with("%!PS")) << "not PostScript: " << jobs[0].content_type;

    // A few bands of one bit a pixel, as the job shows them: each band as
    // wide as the printable area, their rows adding up to its height.
    const std::vector<JobBitmap> bitmaps = job_bitmaps(postscript);
    std::cout << "the job draws " << bitmaps.size() << " bitmaps\n";
    RecordProperty("job_bitmaps", std::to_string(bitmaps.size()));
    EXPECT_GE(bitmaps.size(), 1U);
    EXPECT_LE(bitmaps.size(), 64U);
    int bitmap_rows = 0;
    for (const JobBitmap& bitmap : bitmaps) {
        EXPECT_EQ(bitmap.width, device->width);
        EXPECT_EQ(bitmap.bits_per_component, 1);
        bitmap_rows += bitmap.height;
    }
    EXPECT_EQ(bitmap_rows, device->height);

    const std::optional<int> resolution = job_resolution(postscript);
    ASSERT_TRUE(resolution) << "the job names no resolution";
    EXPECT_EQ(*resolution, device->dpi_x);
    EXPECT_EQ(*resolution, device->dpi_y);

    const auto render_start = std::chrono::steady_clock::now();
    const CommandOutput gs = run_on_display("",
        { "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r" + std::to_string(*resolution), "-o",
            rendered.string(), jobs[0].document.string() },
        180s);
    std::cout << "Ghostscript at " << *resolution << " dpi: " << seconds_since(render_start) << " s\n";
    ASSERT_EQ(gs.status, 0) << gs.errors;
    RgbImage sheet;
    ASSERT_TRUE(read_png(rendered.string(), sheet));
    std::cout << "sheet " << sheet.width << " x " << sheet.height << "\n";
    const auto sheet_colour = [&](int x, int y) {
        return sheet.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.width)
                   + static_cast<std::size_t>(x)]
            & 0xFFFFFFU;
    };

    // The printable area's origin on the sheet, from where the ink starts
    // and ends: both ends must agree, and so must the driver's offset.
    const InkSpan device_columns = device_ink_span(page_columns, device->width, 640);
    const InkSpan device_rows = device_ink_span(page_rows, device->height, 960);
    const InkSpan sheet_columns
        = ink_span(sheet.width, sheet.height, [&](int x, int y) { return sheet_colour(x, y) != 0xFFFFFFU; });
    const InkSpan sheet_rows
        = ink_span(sheet.height, sheet.width, [&](int y, int x) { return sheet_colour(x, y) != 0xFFFFFFU; });
    ASSERT_GE(sheet_columns.first, 0) << "the sheet is blank";
    const int origin_x = sheet_columns.first - device_columns.first;
    const int origin_y = sheet_rows.first - device_rows.first;
    std::cout << "printable area origin on the sheet: " << origin_x << ", " << origin_y << "\n";
    EXPECT_EQ(sheet_columns.last - device_columns.last, origin_x) << "the area is stretched or cut across";
    EXPECT_EQ(sheet_rows.last - device_rows.last, origin_y) << "the area is stretched or cut down";
    EXPECT_EQ(origin_x, device->offset_x);
    EXPECT_EQ(origin_y, device->offset_y);
    ASSERT_GE(origin_x, 0);
    ASSERT_GE(origin_y, 0);
    ASSERT_LE(origin_x + device->width, sheet.width) << "the printable area runs off the sheet";
    ASSERT_LE(origin_y + device->height, sheet.height) << "the printable area runs off the sheet";

    // Every sheet pixel: the page pixel the nearest-pixel rule gives inside
    // the area, white around it.
    const auto compare_start = std::chrono::steady_clock::now();
    std::vector<int> page_x(static_cast<std::size_t>(device->width));
    for (int i = 0; i < device->width; ++i) {
        page_x[static_cast<std::size_t>(i)] = nearest_page_index(i, device->width, 640);
    }
    std::uint64_t differing_inside = 0;
    std::uint64_t differing_margin = 0;
    std::ostringstream first_differences;
    int listed = 0;
    for (int y = 0; y < sheet.height; ++y) {
        const int j = y - origin_y;
        const bool row_inside = j >= 0 && j < device->height;
        const int page_y = row_inside ? nearest_page_index(j, device->height, 960) : 0;
        for (int x = 0; x < sheet.width; ++x) {
            const int i = x - origin_x;
            const bool inside = row_inside && i >= 0 && i < device->width;
            const std::uint32_t expected
                = inside ? page->colour(page_x[static_cast<std::size_t>(i)], page_y) : 0xFFFFFFU;
            const std::uint32_t shown = sheet_colour(x, y);
            if (shown != expected) {
                ++(inside ? differing_inside : differing_margin);
                if (listed++ < 10) {
                    first_differences << "\n  sheet " << x << ", " << y << (inside ? " (area)" : " (margin)") << ": "
                                      << std::hex << shown << " instead of " << expected << std::dec;
                }
            }
        }
    }
    std::cout << "compared " << sheet.width << " x " << sheet.height << " pixels in " << seconds_since(compare_start)
              << " s: " << differing_inside << " differ inside the area, " << differing_margin << " outside\n";
    RecordProperty("differing_pixels", std::to_string(differing_inside + differing_margin));
    RecordProperty("device_size", std::to_string(device->width) + "x" + std::to_string(device->height));
    RecordProperty("area_origin", std::to_string(origin_x) + "," + std::to_string(origin_y));
    RecordProperty("tool_seconds", std::to_string(tool_seconds));
    EXPECT_EQ(differing_inside + differing_margin, 0U) << "first differences:" << first_differences.str();
}

INSTANTIATE_TEST_SUITE_P(Queues, WinePrintingOnQueue,
    ::testing::Values("capture", "\u0391\u03AF\u03B8\u03BF\u03C5\u03C3\u03B13"),
    [](const ::testing::TestParamInfo<const char*>& info) { return info.index == 0 ? "LatinName" : "GreekName"; });

// Nowhere to print: the page is dropped, the tool still ends normally, and
// its standard error holds the one line that names the cause. (A server
// whose queues include no default is not such a case under Wine: its
// spooler makes the first queue the Windows default printer.)
TEST_F(WinePrinting, PageWithoutADefaultPrinterIsDroppedWithOneLine)
{
    struct NowhereCase {
        const char* what;
        bool server_listening;
    };
    const NowhereCase cases[] = {
        { "a server with no queue", true },
        { "no server listening", false },
    };
    // Neither case registers a printer, so they can share a prefix.
    const WinePrefix prefix(WinePrefix::private_to_test);
    ASSERT_TRUE(prefix.ready());
    for (const NowhereCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string server = c.server_listening ? cups.socket_path() : (home.path() / "nobody.sock").string();
        const CommandOutput tool = run_tool(server);
        EXPECT_EQ(tool.status, 0) << tool.errors;
        EXPECT_EQ(without_carriage_returns(tool.output), "device none\noutcome dropped\n")
            << "no default printer is a cause that stays";
        const std::string errors = without_carriage_returns(tool.errors);
        EXPECT_TRUE(errors.starts_with(dropped_line_start) && errors.find('\n') == errors.size() - 1)
            << "not one report line: \"" << errors << "\"";
        EXPECT_NE(errors.find("no default printer"), std::string::npos) << errors;
        EXPECT_TRUE(read_page_file(page_path)) << "the page was not made";
        fs::remove(page_path);
    }
    EXPECT_TRUE(cups.wait_for_captures(1, 1s).empty());
    EXPECT_TRUE(cups.job_names().empty());
}

} // namespace
