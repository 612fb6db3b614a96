/*
 * Prints text through the runtime on a screen page and checks both results: the pixels, against an
 * ExpectedPage built alongside, and the cursor. Most tests place the cursor, print with print_text
 * or print_at and then look at page(). The last member of a CursorPosition is the hold: true when
 * column 80 has been filled and the break to the next row is still owed, which many of the tables
 * turn on. The two bell tests print on a second thread and steer it through the test clock and the
 * runtime's wakeup.
 */
#include "page_fixture.h"
#include "test_needs.h"

#include "screen/text_output.h"

#include "wait_until.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Code page 437's solid block: every pixel of the cell is lit, so the background colour never
// shows.
const ByteString full_block(1, static_cast<char>(219));

// The helpers leave their colour and cursor behind, so a test that fills rows sets its own colour
// again before printing.
class TextOutput : public Mode9Screen {
protected:
    void print_at(int row, int column, const ByteString& text, bool newline)
    {
        locate_cursor(*runtime, row, column);
        print_text(*runtime, text, newline);
    }
    // Every cell of a row solid in one colour, printed as 80 full blocks.
    void fill_row(int row, std::uint32_t color)
    {
        // Only the foreground is flagged as given here.
        set_color(*runtime, color, 0, 0, foreground_given);
        // Exactly 80 blocks and no newline leave the cursor held on column 80. A break after the
        // last block would scroll the page when row 24 is filled.
        print_at(row, 1, std::string(80, full_block[0]), false);
    }
    // Paints the page and the expectation alike, so that both start from the same picture.
    void fill_rows(std::uint8_t color, ExpectedPage& expected)
    {
        for (int row = 1; row <= 25; ++row) {
            fill_row(row, color);
            expected.fill_row(row, color);
        }
    }
};

// Cells on this page are 8 by 14 pixels, two rows shorter than a full 16-row glyph, so two of the
// glyph's rows have to be left out.
TEST_F(TextOutput, LettersAreDrawnFromGlyphRowsTwoToFifteenAtTheirCell)
{
    set_color(*runtime, 12, 0, 0, foreground_given);
    locate_cursor(*runtime, 3, 5);
    draw_glyph(*runtime, 'A');
    ExpectedPage expected;
    expected.draw_cell(3, 5, letter_a, 12, 0);
    EXPECT_TRUE(same_pixels(expected, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 3, 5, false })) << "draw_glyph leaves the cursor";

    // Background pixels of the cell are written too.
    std::fill(page().pixels.begin(), page().pixels.end(), std::uint8_t { 9 });
    // The cursor still stands on row 3, column 5, so this glyph and the later ones land on the
    // same cell. The fill with 9, which is neither the foreground 12 nor the background 0, shows
    // up any pixel left unwritten.
    draw_glyph(*runtime, 'A');
    std::fill(expected.pixels.begin(), expected.pixels.end(), std::uint8_t { 9 });
    expected.draw_cell(3, 5, letter_a, 12, 0);
    EXPECT_TRUE(same_pixels(expected, page()));

    // The print mode chooses which of the two a glyph writes: lit pixels
    // (bit 0), unlit ones (bit 1), both, or neither.
    struct Case {
        std::uint8_t print_mode, lit, unlit;
    };
    // A 9 in the table is the prefilled value and so means "not written": mode 1 puts 12 on the
    // lit pixels and leaves the others at 9, while mode 2 leaves the lit ones and writes 0
    // elsewhere.
    for (const Case c : { Case { 0, 9, 9 }, Case { 1, 12, 9 }, Case { 2, 9, 0 }, Case { 3, 12, 0 } }) {
        page().print_mode = c.print_mode;
        std::fill(page().pixels.begin(), page().pixels.end(), std::uint8_t { 9 });
        draw_glyph(*runtime, 'A');
        // The expectation needs no new fill: outside the cell it has been 9 since the fill above,
        // and inside it both kinds of pixel are set again here.
        expected.draw_cell(3, 5, letter_a, c.lit, c.unlit);
        EXPECT_TRUE(same_pixels(expected, page())) << "print mode " << int { c.print_mode };
    }
}

TEST_F(TextOutput, SixteenPixelCellsUseEveryGlyphRow)
{
    // Once this image is the destination, page() returns it, and its text cells are 16 pixels
    // high.
    set_destination(*runtime, create_offscreen_image(*runtime, 640, 960));
    // Black on 15, the reverse of the other tests: the cell's background is what stands out from
    // an image that is otherwise 0.
    set_color(*runtime, 0, 15, 0, foreground_given | background_given);
    locate_cursor(*runtime, 2, 3);
    print_text(*runtime, "A", false);
    const ScreenImage& image = page();
    const char* const letter[16] = { "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.",
        "#######.", "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........" };
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Row 2 starts at y = (2 - 1) * 16 = 16 and column 3 at x = (3 - 1) * 8 = 16.
            const bool in_cell = x >= 16 && x < 24 && y >= 16 && y < 32;
            const std::uint8_t expected = in_cell && letter[y - 16][x - 16] == '#' ? 0 : (in_cell ? 15 : 0);
            // An assertion that ends the test at the first wrong pixel, since a misplaced cell
            // could otherwise report thousands of the 614,400.
            ASSERT_EQ(image.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)], expected)
                << "x " << x << ", y " << y;
        }
    }
    EXPECT_EQ(cursor_of(image), (CursorPosition { 2, 4, false }));
}

// Filling column 80 does not break the row at once; the break waits for more output. So 80 letters
// end held on row 1, the 81st goes to row 2, column 1, and a newline after 80 uses up the owed
// break instead of adding a second one.
TEST_F(TextOutput, WrappingAndTheHeldCursor)
{
    struct Case {
        const char* name;
        int column;
        int length;
        bool newline;
        CursorPosition after;
    };
    const Case cases[] = {
        { "80 from column 1 end held on column 80", 1, 80, false, { 1, 80, true } },
        { "80 with newline break once", 1, 80, true, { 2, 1, false } },
        { "81 wrap onto the next row", 1, 81, false, { 2, 2, false } },
        { "79 with newline", 1, 79, true, { 2, 1, false } },
        { "10 from column 75 wrap after six", 75, 10, false, { 2, 5, false } },
        { "6 from column 75 end held", 75, 6, false, { 1, 80, true } },
    };
    for (const Case& c : cases) {
        clear_screen(*runtime);
        print_at(1, c.column, std::string(static_cast<std::size_t>(c.length), 'A'), c.newline);
        EXPECT_EQ(cursor_of(page()), c.after) << c.name;
        ExpectedPage expected;
        for (int i = 0; i < c.length; ++i) {
            // The cell's number counted from 0 along the rows. From column 75 the seventh letter
            // has i = 6, so cell 80, which is row 2, column 1.
            const int cell = c.column - 1 + i;
            expected.draw_cell(cell / 80 + 1, cell % 80 + 1, letter_a, 15, 0);
        }
        EXPECT_TRUE(same_pixels(expected, page())) << c.name;
    }
}

TEST_F(TextOutput, AHeldCursorMovesToTheNextRowExactlyOnce)
{
    print_at(1, 1, std::string(80, 'A'), false);
    // The owed break comes before the letter is drawn: it lands on row 2, column 1, and the cursor
    // ends on column 2.
    print_text(*runtime, "A", false);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 2, 2, false }));
    ExpectedPage expected;
    for (int column = 1; column <= 80; ++column) {
        expected.draw_cell(1, column, letter_a, 15, 0);
    }
    expected.draw_cell(2, 1, letter_a, 15, 0);
    EXPECT_TRUE(same_pixels(expected, page()));

    print_at(5, 1, std::string(80, 'A'), false);
    print_text(*runtime, "", false);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 5, 80, true })) << "an empty print keeps the hold";
    print_text(*runtime, "", true);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 6, 1, false })) << "a newline request breaks once";

    print_at(10, 1, std::string(80, 'A'), false);
    new_line(*runtime);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 11, 1, false })) << "new_line is the break the row was owed";
    // Were the hold still set after new_line, this letter would land on row 12.
    print_text(*runtime, "A", false);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 11, 2, false })) << "the next print stays on the new row";
}

// Clearing has to drop the hold as well as move the cursor to the top; with the hold left on, the
// letter would be drawn on row 2.
TEST_F(TextOutput, ClearScreenAfterAHeldCursorStartsAtTheTopRow)
{
    print_at(3, 1, std::string(80, 'A'), false);
    clear_screen(*runtime);
    print_text(*runtime, "A", false);
    ExpectedPage expected;
    expected.draw_cell(1, 1, letter_a, 15, 0);
    EXPECT_TRUE(same_pixels(expected, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 1, 2, false }));
}

// Row 25 lies outside the scrolling view. A newline on row 24 or on row 25 moves rows 2 to 24 up
// by one, blanks row 24 and leaves the cursor there.
TEST_F(TextOutput, ANewLineBelowTheTextViewScrollsRowsOneToTwentyFourOnly)
{
    for (const int start_row : { 24, 25 }) {
        clear_screen(*runtime);
        ExpectedPage before;
        for (int row = 1; row <= 25; ++row) {
            // Gives colours 1 to 15 with neighbouring rows different, so a shift by one row shows,
            // and never 0, so the blanked row can be told from a filled one.
            const auto color = static_cast<std::uint8_t>(row % 15 + 1);
            fill_row(row, color);
            before.fill_row(row, color);
        }
        set_color(*runtime, 15, 0, 0, foreground_given);
        print_at(start_row, 1, "", true);

        ExpectedPage expected;
        for (int row = 1; row <= 23; ++row) {
            // Each row now has the colour of the row below it: row 1 shows row 2's, 2 % 15 + 1 =
            // 3. Row 25 keeps its own, 11.
            expected.fill_row(row, static_cast<std::uint8_t>((row + 1) % 15 + 1));
        }
        expected.fill_row(24, 0);
        expected.fill_row(25, static_cast<std::uint8_t>(25 % 15 + 1));
        EXPECT_TRUE(same_pixels(expected, page())) << "newline on row " << start_row;
        EXPECT_EQ(cursor_of(page()), (CursorPosition { 24, 1, false })) << "newline on row " << start_row;
    }
}

TEST_F(TextOutput, WrappingOffTheLastViewRowScrollsAndKeepsWriting)
{
    // Six letters fill columns 75 to 80 of row 24. The seventh needs a new row, so the view
    // scrolls, the six move up to row 23 and the last two start row 24.
    print_at(24, 75, "AAAAAAAA", false);
    ExpectedPage expected;
    for (int column = 75; column <= 80; ++column) {
        expected.draw_cell(23, column, letter_a, 15, 0);
    }
    expected.draw_cell(24, 1, letter_a, 15, 0);
    expected.draw_cell(24, 2, letter_a, 15, 0);
    EXPECT_TRUE(same_pixels(expected, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 24, 3, false }));
}

// The check runs before the print and compares the text with the columns left from the cursor.
// From column 75 six are left, so ten letters start on row 2 and end at column 11; from column 71
// ten are left and the row is just filled. In column 1 a new row would gain nothing, so longer
// text simply wraps.
TEST_F(TextOutput, FitCheckStartsANewRowForTextThatWouldNotFit)
{
    struct Case {
        int column;
        int length;
        CursorPosition after;
    };
    const Case cases[] = {
        { 75, 10, { 2, 11, false } }, // would not fit: a new row first
        { 71, 10, { 1, 80, true } }, // fits exactly and holds
        { 1, 100, { 2, 21, false } }, // from column 1 it just wraps
        { 80, 1, { 1, 80, true } },
        { 80, 2, { 2, 3, false } },
    };
    for (const Case& c : cases) {
        clear_screen(*runtime);
        const std::string text(static_cast<std::size_t>(c.length), 'A');
        locate_cursor(*runtime, 1, c.column);
        print_fit_check(*runtime, text);
        print_text(*runtime, text, false);
        EXPECT_EQ(cursor_of(page()), c.after) << c.length << " from column " << c.column;
    }
    // A held cursor is left for the print to move.
    print_at(1, 71, "AAAAAAAAAA", false);
    // A break here as well as the one the next print makes would leave an empty row between them.
    print_fit_check(*runtime, "AAAAAAAAAA");
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 1, 80, true }));
}

TEST_F(TextOutput, ZoneTabMovesToTheNextFourteenColumnZone)
{
    struct Case {
        int column;
        CursorPosition after;
    };
    // Zones start at columns 1, 15, 29, 43 and 57. A cursor already on a start goes on to the next
    // one, so 14 leads to 15 but 15 leads to 29. A zone from column 71 would run past column 80
    // and is not used, so from 57 on the tab ends held on column 80.
    const Case cases[] = {
        { 1, { 1, 15, false } },
        { 15, { 1, 29, false } },
        { 14, { 1, 15, false } },
        { 29, { 1, 43, false } },
        { 43, { 1, 57, false } },
        { 56, { 1, 57, false } },
        { 57, { 1, 80, true } },
        { 60, { 1, 80, true } },
        { 80, { 1, 80, true } },
    };
    for (const Case& c : cases) {
        clear_screen(*runtime);
        locate_cursor(*runtime, 1, c.column);
        print_zone_tab(*runtime);
        EXPECT_EQ(cursor_of(page()), c.after) << "from column " << c.column;
    }
}

TEST_F(TextOutput, ZoneTabFromTheLastZonePadsThroughColumnEighty)
{
    ExpectedPage expected;
    // A coloured row makes the padding visible, as spaces printed on a blank row would change no
    // pixels.
    fill_row(1, 4);
    expected.fill_row(1, 4);
    set_color(*runtime, 15, 0, 0, foreground_given);
    locate_cursor(*runtime, 1, 60);
    print_zone_tab(*runtime);
    for (int column = 60; column <= 80; ++column) {
        expected.fill_cell(1, column, 0);
    }
    EXPECT_TRUE(same_pixels(expected, page()));

    // The tab left the cursor held, so the check does nothing and the print makes the one break,
    // to row 2.
    print_fit_check(*runtime, "A");
    print_text(*runtime, "A", false);
    expected.draw_cell(2, 1, letter_a, 15, 0);
    EXPECT_TRUE(same_pixels(expected, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 2, 2, false }));

    // A zone tab on a held cursor only moves to the next row.
    print_at(5, 71, "AAAAAAAAAA", false);
    print_zone_tab(*runtime);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 6, 1, false }));
}

TEST_F(TextOutput, TabWritesSpacesThroughTheNextMultipleOfEight)
{
    struct Case {
        int column;
        int last_space;
        CursorPosition after;
    };
    // A tab always writes at least one space and stops after a column divisible by 8: from 3 it
    // fills 3 to 8, from 8 only column 8, from 9 it fills 9 to 16. From 73 it reaches column 80
    // and holds there like any other text.
    const Case cases[] = { { 3, 8, { 1, 9, false } }, { 8, 8, { 1, 9, false } }, { 9, 16, { 1, 17, false } },
        { 73, 80, { 1, 80, true } } };
    for (const Case& c : cases) {
        ExpectedPage expected;
        // Painted again for each case, because the tab before it left blank cells in this row.
        fill_row(1, 4);
        expected.fill_row(1, 4);
        set_color(*runtime, 15, 0, 0, foreground_given);
        print_at(1, c.column, "\t", false);
        for (int column = c.column; column <= c.last_space; ++column) {
            expected.fill_cell(1, column, 0);
        }
        EXPECT_TRUE(same_pixels(expected, page())) << "tab from column " << c.column;
        EXPECT_EQ(cursor_of(page()), c.after) << "tab from column " << c.column;
    }
}

TEST_F(TextOutput, CursorBytesMoveWithoutDrawing)
{
    struct Case {
        std::uint8_t code;
        int row;
        int column;
        int expected_row;
        int expected_column;
    };
    // Byte 28 moves right, 29 left, 30 up, 31 down and 11 to the top left. Right from column 80
    // goes on to the next row and left from column 1 back to column 80 of the row before. The
    // moves stop at the corners of rows 1 to 24 and never scroll. Row 25 stands apart: the cursor
    // moves sideways within it, but none of the four arrows leaves it or enters it from row 24.
    const Case cases[] = {
        { 28, 1, 5, 1, 6 },
        { 28, 1, 80, 2, 1 },
        { 28, 24, 79, 24, 80 },
        { 28, 24, 80, 24, 80 },
        { 28, 25, 80, 25, 80 },
        { 29, 3, 5, 3, 4 },
        { 29, 2, 1, 1, 80 },
        { 29, 1, 1, 1, 1 },
        { 29, 25, 1, 25, 1 },
        { 29, 25, 2, 25, 1 },
        { 30, 2, 5, 1, 5 },
        { 30, 1, 5, 1, 5 },
        { 30, 25, 5, 25, 5 },
        { 30, 24, 5, 23, 5 },
        { 31, 23, 5, 24, 5 },
        { 31, 24, 5, 24, 5 },
        { 31, 25, 5, 25, 5 },
        { 31, 1, 5, 2, 5 },
        { 11, 10, 10, 1, 1 },
    };
    for (const Case& c : cases) {
        // With 5 everywhere, even a space drawn in the background colour would be noticed.
        std::fill(page().pixels.begin(), page().pixels.end(), std::uint8_t { 5 });
        locate_cursor(*runtime, c.row, c.column);
        print_text(*runtime, ByteString(1, static_cast<char>(c.code)), false);
        EXPECT_EQ(cursor_of(page()), (CursorPosition { c.expected_row, c.expected_column, false }))
            << "byte " << int { c.code } << " at row " << c.row << ", column " << c.column;
        ExpectedPage untouched;
        std::fill(untouched.pixels.begin(), untouched.pixels.end(), std::uint8_t { 5 });
        EXPECT_TRUE(same_pixels(untouched, page())) << "byte " << int { c.code };
    }
}

TEST_F(TextOutput, FormFeedClearsThePage)
{
    ExpectedPage filled;
    fill_rows(4, filled);
    set_color(*runtime, 15, 0, 0, foreground_given);
    // The literal is split because a hex escape takes in every hex digit after it: written
    // together, "\x0cA" would be the single byte 0xCA.
    print_at(10, 10,
        "AB\x0c"
        "A",
        false);
    ExpectedPage expected;
    expected.draw_cell(1, 1, letter_a, 15, 0);
    EXPECT_TRUE(same_pixels(expected, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 1, 2, false }));
}

TEST_F(TextOutput, LineBytesBreakTheRowAndControlCodesAreGlyphs)
{
    // Carriage return and line feed each break the row by themselves, so the three letters stand
    // on rows 1, 2 and 3.
    print_at(1, 5, "A\rA\nA", false);
    ExpectedPage expected;
    expected.draw_cell(1, 5, letter_a, 15, 0);
    expected.draw_cell(2, 1, letter_a, 15, 0);
    expected.draw_cell(3, 1, letter_a, 15, 0);
    EXPECT_TRUE(same_pixels(expected, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 3, 2, false }));

    // Byte 14 is the ♫ glyph, drawn like any letter.
    print_at(5, 1, "\x0e", false);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 5, 2, false }));
    // Row 5 starts at pixel row 4 * 14 = 56, so this is the second pixel of the cell's second
    // line, at x 1, y 57.
    EXPECT_EQ(page().pixels[static_cast<std::size_t>(4 * 14 + 1) * 640 + 1], 15) << "the note's top bar";
}

// The bell holds the print for 250 ms of the process clock, drawing nothing.
// A key in between does not end it; a stop does.
TEST_F(TextOutput, BellHoldsThePrintAQuarterOfASecondWithoutOutput)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    // Ties the clock to the runtime's wakeup, so that advancing it wakes the resting print to look
    // at the time again.
    platform.clock.waiting_drill = &runtime->wakeup;
    locate_cursor(*runtime, 4, 7);
    std::atomic<bool> done { false };
    std::thread printing([&] {
        print_text(*runtime, "\x07", false);
        done = true;
    });
    // The clock may move only once the print is resting. Moved earlier, it would shift the start
    // of the hold and the 249 ms would not count towards it.
    ASSERT_TRUE(wait_until([&] { return runtime->wakeup.resting.load(); }));
    platform.clock.advance(249);
    wake_drill(runtime->wakeup); // as a key press would
    // Real time, not the test clock: it gives a print that wrongly took the wake-up as its end the
    // chance to finish and be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load()) << "ended before its quarter of a second";
    // 249 + 1 = 250, so the limit is checked from both sides.
    platform.clock.advance(1);
    EXPECT_TRUE(wait_until([&] { return done.load(); })) << "still holding after its quarter of a second";
    // If the hold never ended, a stop releases the thread, so that join returns and the failure is
    // reported instead of the test hanging.
    if (!done) {
        runtime->shutdown.stop_requested = 1;
        wake_drill(runtime->wakeup);
    }
    printing.join();
    EXPECT_TRUE(same_pixels(ExpectedPage {}, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 4, 7, false }));
}

TEST_F(TextOutput, BellEndsAtAStop)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    platform.clock.waiting_drill = &runtime->wakeup;
    std::atomic<bool> done { false };
    std::thread printing([&] {
        print_text(*runtime, "\x07", false);
        done = true;
    });
    ASSERT_TRUE(wait_until([&] { return runtime->wakeup.resting.load(); }));
    // The flag is set before the wake-up, so the woken print finds it. The clock has not moved in
    // this test, so only the stop can end the bell.
    runtime->shutdown.stop_requested = 1;
    wake_drill(runtime->wakeup);
    EXPECT_TRUE(wait_until([&] { return done.load(); })) << "the bell held on after the stop";
    if (!done) {
        // Lets the full hold run out instead, so that join can return after a failure.
        platform.clock.advance(250);
    }
    printing.join();
}

} // namespace
