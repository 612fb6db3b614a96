/*
 * Checks the text copy that goes with a page's pixels: printed rows are read back as 80 bytes with
 * mirrored_row, and take_changed_rows gives a bit set of the rows whose cells changed. Text goes
 * in through the ordinary cursor and print functions, so wrapping, tabs, scrolling and clearing
 * are covered as they happen on screen. Taking the marks also resets them, which is why a test
 * discards those of its setup before the step it measures.
 */
#include "page_fixture.h"

#include "screen/graphics.h"
#include "screen/text_mirror.h"
#include "screen/text_output.h"

#include <string>

namespace {

// Row r is bit r - 1, so rows 5 and 18 give 16 + 131072 = 131088. Rows must lie between 1 and 64
// for the shift to be valid.
std::uint64_t rows_marked(std::initializer_list<int> rows)
{
    std::uint64_t marks = 0;
    for (const int row : rows) {
        marks |= std::uint64_t { 1 } << static_cast<unsigned>(row - 1);
    }
    return marks;
}

// An 80-column row: `text` from `column` on, blanks around it.
ByteString row_of(int column, const ByteString& text)
{
    // Text that runs past column 80 makes the row longer, and the final substr cuts it back to 80.
    ByteString row(80, ' ');
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row.substr(0, 80);
}

class TextMirrorOfPage : public Mode9Screen {
protected:
    TextMirrorOfPage()
    {
        // Clears the page and then discards the marks, so each test starts with blank rows and
        // nothing marked.
        clear_screen(*runtime);
        (void)take_changed_rows(page());
    }
    void print_at(int row, int column, const ByteString& text, bool newline)
    {
        // The row and column must be ones that locate_cursor accepts; a refusal leaves a pending
        // error, and nothing would be printed.
        locate_cursor(*runtime, row, column);
        print_text(*runtime, text, newline);
    }
};

TEST_F(TextMirrorOfPage, KeepsTheRowsAsPrintedAndMarksTheRowsWhoseCellsChanged)
{
    EXPECT_EQ(mirrored_row(page(), 1), ByteString(80, ' ')) << "a cleared page is blank";
    print_at(5, 3, "NOME ALUNNO:", false);
    print_at(18, 45, ByteString("LETTURA n") + '\xA7', true);
    EXPECT_EQ(mirrored_row(page(), 5), row_of(3, "NOME ALUNNO:"));
    EXPECT_EQ(mirrored_row(page(), 18), row_of(45, ByteString("LETTURA n") + '\xA7'));
    EXPECT_EQ(take_changed_rows(page()), rows_marked({ 5, 18 }));
    EXPECT_EQ(take_changed_rows(page()), 0U) << "the marks were taken";

    // The same text again changes no cell: no mark. A shorter field over a longer one changes its row.
    print_at(5, 3, "NOME ALUNNO:", false);
    EXPECT_EQ(take_changed_rows(page()), 0U);
    // The label takes columns 3 to 14, so the field starts at 15. The three blanks in the second
    // print are what remove "RIO".
    print_at(5, 15, "MARIO", false);
    print_at(5, 15, "MA   ", false);
    EXPECT_EQ(mirrored_row(page(), 5), row_of(3, "NOME ALUNNO:MA"));
    EXPECT_EQ(take_changed_rows(page()), rows_marked({ 5 }));
}

TEST_F(TextMirrorOfPage, FollowsTheCursorsRulesWrapTabsAndZones)
{
    struct Case {
        const char* what;
        int column;
        ByteString text;
        ByteString first_row, second_row;
    };
    // From column 75 six characters fit, up to column 80, and four wrap. After "A" the tab fills
    // columns 2 to 8, which puts "B" in column 9.
    const Case cases[] = {
        { "past column 80 the text goes on in the next row", 75, "0123456789", row_of(75, "012345"),
            row_of(1, "6789") },
        { "a tab pads with blanks to the next multiple of 8", 1, "A\tB", row_of(1, "A       B"), ByteString(80, ' ') },
        { "a line feed starts the next row and is no character", 1, "AB\nCD", row_of(1, "AB"), row_of(1, "CD") },
    };
    for (const Case& c : cases) {
        clear_screen(*runtime);
        print_at(3, c.column, c.text, false);
        EXPECT_EQ(mirrored_row(page(), 3), c.first_row) << c.what;
        EXPECT_EQ(mirrored_row(page(), 4), c.second_row) << c.what;
    }
    clear_screen(*runtime);
    locate_cursor(*runtime, 2, 1);
    print_text(*runtime, "A", false);
    print_zone_tab(*runtime);
    print_text(*runtime, "B", false);
    // Zones are 14 columns wide, so the second begins at column 15. The row is built around "B",
    // then "A" is put in its first cell.
    ByteString zones = row_of(15, "B");
    zones[0] = 'A';
    EXPECT_EQ(mirrored_row(page(), 2), zones) << "a zone tab pads to the next 14-column zone";
}

TEST_F(TextMirrorOfPage, ScrollsWithTheTextViewAndClearsWithThePage)
{
    for (int row = 1; row <= 24; ++row) {
        print_at(row, 1, "ROW " + std::to_string(row), false);
    }
    print_at(25, 1, "BELOW THE VIEW", false);
    (void)take_changed_rows(page());
    // A line break on the view's last row scrolls rows 1 to 24; row 25 stays.
    print_at(24, 1, "ROW 24", true);
    EXPECT_EQ(mirrored_row(page(), 1), row_of(1, "ROW 2"));
    EXPECT_EQ(mirrored_row(page(), 23), row_of(1, "ROW 24"));
    EXPECT_EQ(mirrored_row(page(), 24), ByteString(80, ' '));
    EXPECT_EQ(mirrored_row(page(), 25), row_of(1, "BELOW THE VIEW"));
    // The scroll changes the rows in between as well; the mask picks out the ones of interest and
    // shows that row 25 is unmarked.
    EXPECT_EQ(take_changed_rows(page()) & rows_marked({ 1, 23, 24, 25 }), rows_marked({ 1, 23, 24 }));

    // Graphics over the text leave its words; a clear blanks and marks the rows that held any.
    draw_line(*runtime, 0, 0, 639, 349, 4, filled_box, 0, first_point_given | line_color_given);
    EXPECT_EQ(mirrored_row(page(), 5), row_of(1, "ROW 6"));
    EXPECT_EQ(take_changed_rows(page()), 0U);
    clear_screen(*runtime);
    EXPECT_EQ(mirrored_row(page(), 25), ByteString(80, ' '));
    // Sets the low 25 bits, one for each row of the page.
    const std::uint64_t every_row = (std::uint64_t { 1 } << 25U) - 1;
    EXPECT_EQ(take_changed_rows(page()), every_row & ~rows_marked({ 24 })) << "row 24 was blank";
}

TEST_F(TextMirrorOfPage, EachPageKeepsItsOwnText)
{
    print_at(1, 1, "PAGE 0", false);
    // Makes page 1 active while page 0 stays visible, so the second print goes to a hidden page
    // and must still be mirrored there.
    set_screen_mode(*runtime, 9, 0, 1, 0, 0, mode_given | active_page_given | visible_page_given);
    print_at(1, 1, "PAGE 1", false);
    EXPECT_EQ(mirrored_row(page_number(0), 1), row_of(1, "PAGE 0"));
    EXPECT_EQ(mirrored_row(page_number(1), 1), row_of(1, "PAGE 1"));
}

} // namespace
