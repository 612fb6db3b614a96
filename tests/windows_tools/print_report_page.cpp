// Prints one report page through the Windows printing service, for the
// Linux-side test that runs this under Wine and compares what the print
// queue received with the page, pixel for pixel.
//
//   print_report_page PAGE_FILE
//
// The page is the drill's own: a real run of the drill in the headless
// harness prints its report, the student quits, and the page goes out as at
// shutdown. Before that, the rest of the page is filled through the drill's
// printer functions with lines that run to column 80 and down to line 60,
// cycling through every glyph, so that ink reaches the page's left, right
// and bottom edges and every one of a cell's 16 pixel rows.
//
// PAGE_FILE receives the page as the printer got it: "CLBPAGE1", width and
// height (32-bit little-endian), the 256 palette entries (0xAARRGGBB, 32-bit
// little-endian) and width × height palette indices, row by row.
// Standard output gets one line about the default printer as the printing
// service describes it ("device WIDTH HEIGHT OFFSET_X OFFSET_Y DPI_X DPI_Y",
// or "device none") and one with the outcome of the printer's one try at the
// page ("outcome printed", "outcome try_later" or "outcome dropped"); standard
// error gets the printer's report of a page not printed. The exit status is 0
// once the page was made and handed to the printer, printed or not.

#include "drill/printer_page.h"
#include "input/keyboard.h"
#include "platform/win32_printer.h"
#include "reading_support.h"
#include "wait_until.h"

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* outcome_name(SendOutcome outcome)
{
    switch (outcome) {
    case SendOutcome::printed:
        return "printed";
    case SendOutcome::try_later:
        return "try_later";
    case SendOutcome::dropped:
        return "dropped";
    }
    return "unknown";
}

using namespace std::chrono_literals;

const std::string report_heading = "       *******************   STATISTICHE  *********************";

bool write_page(const std::string& path, const RecordedPage& page)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const std::int32_t size[2] = { page.width, page.height };
    bool written = std::fwrite("CLBPAGE1", 1, 8, file) == 8 && std::fwrite(size, sizeof size, 1, file) == 1
        && std::fwrite(page.palette.data(), sizeof(std::uint32_t), 256, file) == 256
        && std::fwrite(page.pixels.data(), 1, page.pixels.size(), file) == page.pixels.size();
    written = std::fclose(file) == 0 && written;
    return written;
}

// What the default printer's device context says about its page, so that the
// test can hold the printed sheet against the printing service's own figures.
void describe_default_printer()
{
    std::vector<wchar_t> name(65536);
    DWORD size = static_cast<DWORD>(name.size());
    HDC dc = nullptr;
    if (GetDefaultPrinterW(name.data(), &size) != 0) {
        dc = CreateDCW(L"WINSPOOL", name.data(), nullptr, nullptr);
    }
    if (dc == nullptr) {
        std::printf("device none\n");
        return;
    }
    std::printf("device %d %d %d %d %d %d\n", GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
        GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY), GetDeviceCaps(dc, LOGPIXELSX),
        GetDeviceCaps(dc, LOGPIXELSY));
    DeleteDC(dc);
}

// Every byte that prints as a glyph; the control bytes move the cursor instead.
ByteString glyph_cycle()
{
    ByteString glyphs;
    for (int code = 1; code < 256; ++code) {
        if (code != 7 && !(code >= 9 && code <= 13) && !(code >= 28 && code <= 31)) {
            glyphs += static_cast<char>(code);
        }
    }
    return glyphs;
}

// The lines below the report, each from column 1 to 80 with a full block at
// both ends, the last on line 60. A line of 80 ends itself, and the one on
// line 60 fills the page, which then goes to the printer.
void fill_rest_of_page(Runtime& runtime)
{
    const ByteString glyphs = glyph_cycle();
    std::size_t next = 0;
    for (int lines = 0; lines < 60 && runtime.print_head.page_dirty != 0; ++lines) {
        ByteString line(1, '\xDB');
        for (int column = 2; column < 80; ++column) {
            line += glyphs[next++ % glyphs.size()];
        }
        line += '\xDB';
        printer_print(runtime, line, false);
    }
}

std::string page_line(const RecordedPage& page, int row)
{
    ScreenImage copy;
    copy.width = static_cast<std::uint16_t>(page.width);
    copy.height = static_cast<std::uint16_t>(page.height);
    copy.font = 16;
    copy.pixels = page.pixels;
    return trimmed(row_text(copy, row, paper_white));
}

int fail(const char* what)
{
    std::fprintf(stderr, "print_report_page: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        return fail("usage: print_report_page PAGE_FILE");
    }
    RecordedPage page;
    {
        ReadingDrill drill;
        run_mixed_readings(drill);
        drill.press('s');
        // F1, yes, and a key after "Press any key": the drill asks the
        // program to end and parks, leaving the page to this thread.
        Runtime& runtime = *drill.harness.runtime;
        drill.press(key_code_of_special_key(1));
        drill.press('S');
        if (!wait_until([&] { return trimmed(drill.row(25)) == "Press any key to continue"; }, 10s)) {
            return fail("the drill did not take the exit question's answer");
        }
        drill.harness.press('K');
        if (!wait_until([&] { return (runtime.program_end.parked_threads & parked_drill) != 0; }, 10s)) {
            return fail("the drill did not end");
        }
        if (runtime.print_head.page_dirty == 0 || !drill.harness.platform.printer.pages().empty()) {
            return fail("the report is not waiting on the printer page");
        }
        fill_rest_of_page(runtime);
        print_pending_page(runtime);
        const std::vector<RecordedPage> pages = drill.harness.platform.printer.pages();
        if (pages.size() != 1) {
            return fail("the drill did not print exactly one page");
        }
        page = pages[0];
    }
    if (page.width != 640 || page.height != 960 || page_line(page, 1) != report_heading
        || page_line(page, 4) != "                          NOME:MARIO") {
        return fail("the printed page does not start with the report");
    }
    if (!write_page(argv[1], page)) {
        return fail("the page file could not be written");
    }
    describe_default_printer();
    std::fflush(stdout);
    Win32Printer printer;
    const SendResult result
        = printer.send_page(PageImage { page.width, page.height, page.pixels.data(), page.palette.data() });
    std::printf("outcome %s\n", outcome_name(result.outcome));
    if (result.outcome != SendOutcome::printed) {
        printer.report_not_printed(result.cause);
    }
    return 0;
}
