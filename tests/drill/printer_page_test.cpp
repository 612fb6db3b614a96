// The printer page: 60 lines of 80 columns, black 8 × 16 text on white, sent
// to the printer when full, on a form feed, after ten seconds of quiet and at
// the end.

#include "drill/printer_page.h"
#include "reading_support.h"
#include "test_needs.h"

#include "display/startup.h"
#include "screen/glyphs.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <gtest/gtest.h>

namespace {

// Each test drives the printer through a runtime of its own and looks at two places: the page
// still being written, held by the runtime, and the finished pages that the test platform's
// printer has recorded. Time passes only when a test advances the platform's clock, so the
// ten-second limit can be approached to the millisecond.
class PrinterPage : public ::testing::Test {
protected:
    // The screen is put into a mode before anything is printed, so the tests have a screen cursor,
    // pixels and a drawing destination to compare after printing.
    PrinterPage()
    {
        prepare_runtime(*runtime);
        set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
    }

    // The page does not exist until the first text is printed, so this may be called only after a
    // print; before that it would dereference null.
    const ScreenImage& page() { return *runtime->printer.printer_page; }
    // Rows count from 1. The 15 is the paper's white, passed as the background, where the tests of
    // the black screen pass 0.
    std::string line(int row) { return trimmed(row_text(page(), row, 15)); }
    std::size_t pages_printed() { return platform.printer.pages().size(); }
    // Row `row` of the first page handed to the printer, as text.
    std::string printed_line(int row)
    {
        // `at` throws when nothing has been printed, so a test first asserts the page count. The
        // recorded page holds only a size and pixels; they are copied into a ScreenImage, with the
        // font height of 16, because row_text reads that type.
        const RecordedPage printed = platform.printer.pages().at(0);
        ScreenImage copy;
        copy.width = static_cast<std::uint16_t>(printed.width);
        copy.height = static_cast<std::uint16_t>(printed.height);
        copy.font = 16;
        copy.pixels = printed.pixels;
        return trimmed(row_text(copy, row, 15));
    }
    // The text and the line's end go in two calls. That gives one line only for texts shorter than
    // 80 columns: a full line has already ended by itself, and the second call would add an empty
    // one.
    void print_line(const ByteString& text)
    {
        printer_print(*runtime, text, false);
        printer_print(*runtime, ByteString(), true);
    }

    // Declared before the runtime, which is built on it: members are initialised in this order and
    // destroyed in reverse, so the platform outlives the runtime.
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};

TEST_F(PrinterPage, FirstTextMakesAWhitePageOfBlack8x16Text)
{
    EXPECT_EQ(runtime->printer.printer_page, nullptr);
    // Noted before printing, since drawing on the page needs another destination for a while and
    // the old one must be back afterwards.
    const std::int32_t screen_destination = get_destination(*runtime);
    printer_print(*runtime, "A", false);

    const ScreenImage& paper = page();
    EXPECT_EQ(paper.width, 640);
    EXPECT_EQ(paper.height, 960);
    EXPECT_EQ(paper.bits_per_pixel, 8);
    EXPECT_EQ(paper.color_mask, 255U);
    EXPECT_EQ(paper.font, 16U);
    EXPECT_EQ(paper.top_row, 1);
    EXPECT_EQ(paper.bottom_row, 60);
    EXPECT_EQ((*paper.palette)[0] & 0xFFFFFF, 0x000000U);
    EXPECT_EQ((*paper.palette)[15] & 0xFFFFFF, 0xFFFFFFU);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The glyph table has one entry per pixel, 8 × 16 = 128 for each character, so 'A'
            // (65) starts at 65 × 128 = 8320. A set entry must be ink 0 on the page, a clear one
            // paper 15.
            const bool on = glyphs_8x16['A' * 128 + y * 8 + x] != 0;
            ASSERT_EQ(paper.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)], on ? 0 : 15)
                << "x " << x << " y " << y;
        }
    }
    // Everything else stays white, the cell below included.
    for (std::size_t i = 16 * 640; i < paper.pixels.size(); ++i) {
        ASSERT_EQ(paper.pixels[i], 15) << "pixel " << i % 640 << ", " << i / 640;
    }
    EXPECT_EQ(paper.cursor_column, 2);
    EXPECT_EQ(runtime->print_head.printer_column, 2);
    EXPECT_EQ(runtime->print_head.page_dirty, 1);
    // Text and drawing go back to the screen, which printing leaves alone.
    EXPECT_EQ(get_destination(*runtime), screen_destination);
    const ScreenImage& screen = *destination_image(runtime->screen);
    EXPECT_EQ(screen.cursor_row, 1);
    EXPECT_EQ(screen.cursor_column, 1);
    // A fresh screen is all 0, so a single glyph pixel drawn on the wrong image would show here.
    EXPECT_TRUE(std::all_of(screen.pixels.begin(), screen.pixels.end(), [](std::uint8_t p) { return p == 0; }));
    EXPECT_EQ(pages_printed(), 0U);
}

TEST_F(PrinterPage, NewlineAfterTheSixtiethLinePrintsThePageAndStartsAFreshOne)
{
    for (int n = 1; n <= 59; ++n) {
        print_line("LINE " + std::to_string(n));
    }
    // Text on the last line does not send the page by itself; the end of that line does.
    printer_print(*runtime, "LINE 60", false);
    EXPECT_EQ(pages_printed(), 0U);
    printer_print(*runtime, ByteString(), true);

    ASSERT_EQ(pages_printed(), 1U);
    const RecordedPage printed = platform.printer.pages()[0];
    ASSERT_EQ(printed.width, 640);
    ASSERT_EQ(printed.height, 960);
    EXPECT_EQ(printed_line(1), "LINE 1");
    EXPECT_EQ(printed_line(60), "LINE 60");

    EXPECT_EQ(runtime->print_head.page_dirty, 0);
    EXPECT_EQ(page().cursor_row, 1);
    EXPECT_EQ(page().cursor_column, 1);
    EXPECT_EQ(line(60), "");
    printer_print(*runtime, "NEXT", false);
    EXPECT_EQ(line(1), "NEXT");
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(pages_printed(), 1U);
}

TEST_F(PrinterPage, Column80EndsTheLine)
{
    const ByteString full(80, 'X');
    printer_print(*runtime, full, true);
    EXPECT_EQ(line(1), full);
    EXPECT_EQ(page().cursor_row, 2) << "a single call with the newline makes one line";
    EXPECT_EQ(page().cursor_column, 1);
    EXPECT_EQ(runtime->print_head.printer_column, 1);

    // The head goes from row 2 to row 3 without a newline. The end of line sent next then moves it
    // from 3 to 4, which is why row 3 stays empty and "Y" lands on row 4.
    printer_print(*runtime, full, false);
    EXPECT_EQ(page().cursor_row, 3) << "column 80 ends the line by itself";
    printer_print(*runtime, ByteString(), true);
    EXPECT_EQ(page().cursor_row, 4) << "the separate end of line leaves an empty line";
    printer_print(*runtime, "Y", false);
    EXPECT_EQ(line(2), full);
    EXPECT_EQ(line(3), "");
    EXPECT_EQ(line(4), "Y");
    EXPECT_EQ(page().cursor_held, 0);
}

TEST_F(PrinterPage, ZoneTabPadsToTheNextZoneOnPaperOnly)
{
    struct ZoneCase {
        int text_length;
        int row_after;
        int column_after;
    };
    // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. Two characters leave the head
    // at column 3, which pads to 15; 14 leave it at 15, already a zone's start, so it goes a whole
    // zone on to 29. From column 57 onwards no full zone is left in 80 columns, and the head goes
    // to the next line.
    const ZoneCase cases[]
        = { { 2, 1, 15 }, { 19, 1, 29 }, { 14, 1, 29 }, { 42, 1, 57 }, { 56, 2, 1 }, { 67, 2, 1 }, { 13, 1, 15 } };
    for (const ZoneCase& c : cases) {
        // A new runtime for each case, so that every text starts at row 1, column 1 of an empty
        // page.
        TestPlatform own_platform;
        auto own = make_test_runtime(own_platform);
        prepare_runtime(*own);
        set_screen_mode(*own, 9, 0, 0, 0, 0, mode_given);
        // A screen position away from the corner, so that a tab moving the screen's cursor too
        // would be noticed.
        locate_cursor(*own, 5, 7);
        printer_print(*own, ByteString(static_cast<std::size_t>(c.text_length), 'Z'), false);
        printer_zone_tab(*own);
        const ScreenImage& paper = *own->printer.printer_page;
        EXPECT_EQ(paper.cursor_row, c.row_after) << "from column " << c.text_length + 1;
        EXPECT_EQ(paper.cursor_column, c.column_after) << "from column " << c.text_length + 1;
        const ScreenImage& screen = *destination_image(own->screen);
        EXPECT_EQ(screen.cursor_row, 5);
        EXPECT_EQ(screen.cursor_column, 7);
    }
}

TEST_F(PrinterPage, ControlBytesMoveThePrintHead)
{
    // The carriage return also moves down a line: "D" starts row 2 and does not overwrite the "A".
    printer_print(*runtime, "ABC\rD", false);
    EXPECT_EQ(line(1), "ABC");
    EXPECT_EQ(line(2), "D");
    EXPECT_EQ(runtime->print_head.printer_column, 2);

    // The literal is split because a hex escape takes every hex digit after it: "\x0bE" would be
    // read as one number. Home brings the head back to row 1, where "E" replaces "A".
    printer_print(*runtime,
        "\x0b"
        "E",
        false); // home
    EXPECT_EQ(line(1), "EBC");
    EXPECT_EQ(runtime->print_head.printer_column, 2);

    // From column 2 the head moves to 4 and writes "F", which leaves it at 5; two steps left bring
    // it to 3, where "G" replaces "C" and leaves it at 4.
    printer_print(*runtime,
        "\x1c\x1c"
        "F\x1d\x1d"
        "G",
        false); // right twice, left twice
    EXPECT_EQ(line(1), "EBGF");
    EXPECT_EQ(runtime->print_head.printer_column, 4);
    // One step right from 4 passes over the "F" without erasing it; the glyph goes into column 5
    // and the head ends at 6.
    printer_print(*runtime, "\x1c\x0e", false);
    EXPECT_EQ(line(1), "EBGF\x0e") << "byte 14 is drawn as its glyph";
    EXPECT_EQ(runtime->print_head.printer_column, 6);
}

TEST_F(PrinterPage, FormFeedPrintsAndClearsThePage)
{
    printer_print(*runtime, "FIRST", false);
    printer_print(*runtime, "\x0c", false);
    ASSERT_EQ(pages_printed(), 1U);
    EXPECT_EQ(runtime->print_head.page_dirty, 0);
    EXPECT_EQ(runtime->print_head.printer_column, 1);
    EXPECT_EQ(line(1), "");
    EXPECT_EQ(page().cursor_row, 1);
    EXPECT_EQ(page().cursor_column, 1);

    // A form feed in the middle of a text splits it: "A" leaves with the second page, and "B"
    // starts the next one.
    printer_print(*runtime,
        "A\x0c"
        "B",
        false);
    EXPECT_EQ(pages_printed(), 2U);
    EXPECT_EQ(line(1), "B");
    EXPECT_EQ(runtime->print_head.page_dirty, 1) << "every byte after the form feed dirties the page again";
}

TEST_F(PrinterPage, TenSecondsOfQuietPrintTheTextOfBothReports)
{
    CALIBRO_TEST_NEEDS(mutex_held_against_another);
    using std::chrono::milliseconds;
    using Due = std::optional<milliseconds>;
    // An empty result means that no wait needs to be timed; otherwise it is the time left until
    // the page is due.
    EXPECT_EQ(check_printer_page(*runtime), Due {}) << "no page, nothing to wait for";
    print_line("REPORT ONE");
    platform.clock.advance(9000);
    EXPECT_EQ(check_printer_page(*runtime), Due { milliseconds(1000) });
    // Printed at nine seconds, this line starts the count again, so after 9999 ms more a single
    // millisecond is left.
    print_line("REPORT TWO");
    platform.clock.advance(9999);
    EXPECT_EQ(check_printer_page(*runtime), Due { milliseconds(1) }) << "ten seconds count from the last text";
    EXPECT_EQ(pages_printed(), 0U);

    // The check stands aside while printer_print holds the page; the line's
    // end wakes the main loop to look again.
    platform.clock.advance(1);
    {
        std::lock_guard writing(runtime->printer.page_mutex);
        // The ten seconds are now complete, so only the held lock keeps the page back. The result
        // is empty, not a short wait.
        EXPECT_EQ(check_printer_page(*runtime), Due {});
    }
    EXPECT_EQ(pages_printed(), 0U);

    const std::int32_t screen_destination = get_destination(*runtime);
    // The clock has not moved since the refused check: with the lock free, the same moment prints
    // the page, both reports on one sheet.
    EXPECT_EQ(check_printer_page(*runtime), Due {}) << "printed, nothing left to wait for";
    ASSERT_EQ(pages_printed(), 1U);
    EXPECT_EQ(printed_line(1), "REPORT ONE");
    EXPECT_EQ(printed_line(2), "REPORT TWO");
    EXPECT_EQ(runtime->print_head.page_dirty, 0);
    EXPECT_EQ(line(1), "");
    EXPECT_EQ(page().cursor_row, 1);
    EXPECT_EQ(get_destination(*runtime), screen_destination);

    platform.clock.advance(20000);
    EXPECT_EQ(check_printer_page(*runtime), Due {});
    print_pending_page(*runtime);
    EXPECT_EQ(pages_printed(), 1U) << "a clean page is not printed again";
}

// In the browser one thread runs the drill and the check, so the page's lock
// keeps nothing out: a drill resting in the middle of a line (at a bell)
// must not see its half-written line printed.
TEST_F(PrinterPage, AHalfWrittenLineWaitsForItsEndWhereTheLockKeepsNothingOut)
{
    using std::chrono::milliseconds;
    using Due = std::optional<milliseconds>;
    print_line("REPORT");
    platform.clock.advance(10000);
    // Set by hand to stand for a line in progress. The page is already due, but the check asks to
    // be called again in 16 ms, since here no lock tells it when the line is finished.
    runtime->print_head.printing_now = true;
    EXPECT_EQ(check_printer_page(*runtime), Due { milliseconds(16) });
    EXPECT_EQ(pages_printed(), 0U);
    runtime->print_head.printing_now = false;
    EXPECT_EQ(check_printer_page(*runtime), Due {});
    EXPECT_EQ(pages_printed(), 1U);
}

TEST_F(PrinterPage, ShutdownPrintsAPageThatStillHoldsText)
{
    // With no page yet, the call must return without touching it.
    print_pending_page(*runtime);
    EXPECT_EQ(pages_printed(), 0U) << "no page was ever written";
    print_line("PENDING");
    // Three seconds are well short of the ten: printing at the end does not wait for the quiet
    // time.
    platform.clock.advance(3000);
    print_pending_page(*runtime);
    ASSERT_EQ(pages_printed(), 1U);
    EXPECT_EQ(runtime->print_head.page_dirty, 0);
    EXPECT_EQ(printed_line(1), "PENDING");
}

} // namespace
