// The end of a run: the statistics screen with each answer beside its own
// reading's measure, the print question, and the printed report on a
// 640 × 960 page that goes out after ten seconds of quiet.

#include "drill/printer_page.h"
#include "reading_support.h"

#include <gtest/gtest.h>

namespace {

// Plays whole runs of ten readings through the drill and checks what the end of a run leaves on
// screen and on paper. Each test answers its readings, compares the statistics rows, then replies
// to the print question with a key. Printing is driven by hand: the test moves the harness clock
// and calls the main loop's page check itself, then reads the pages the platform recorded. The row
// texts below are shared by screen and paper, so both are held to the same wording.
const std::string mark = "\xAF";
const std::string note = "\x0E";
// Five of the mixed run's six right entries fill this row, each answer followed by the mark and
// its measure; the sixth, 54.25, goes on a later row.
const std::string right_entries_first_line = "7.05" + mark + " 7.05    23.45" + mark + " 23.45  12.3" + mark
    + " 12.3    3" + mark + " 3          60.15" + mark + " 60.15";
const std::string heading = "       *******************   STATISTICHE  *********************";

// The palette is left behind, so text read from the result is matched by colour index and not by
// colour.
ScreenImage page_of(const RecordedPage& printed)
{
    ScreenImage page;
    page.width = static_cast<std::uint16_t>(printed.width);
    page.height = static_cast<std::uint16_t>(printed.height);
    page.font = 16;
    page.pixels = printed.pixels;
    return page;
}

TEST(Statistics, MixedRunIsShownAndPrintedWithEachAnswersOwnMeasure)
{
    ReadingDrill drill;
    run_mixed_readings(drill);
    // A reference to the live state, so the checks at the end of the test see the counts after the
    // drill has reset them.
    DrillState& d = drill.state();
    ASSERT_EQ(d.right_count, 6.0F);
    ASSERT_EQ(d.wrong_count, 4.0F);

    const std::vector<std::string> screen_rows = {
        heading,
        "",
        "NUMERO LETTURE: 10     NUMERO ERRORI: 4",
        "                          NOME:MARIO",
        "",
        "",
        "                  RISPOSTE ESATTE:",
        right_entries_first_line,
        "54.25" + mark + " 54.25",
        "                   RISPOSTE ERRATE:",
        "5" + mark + " .5         78.9" + mark + " 78.95   45.65" + mark + " 45.6   31.07" + mark + " 31.7",
        "",
        "     STAMPARE I RISULTATI?   [S/N]",
    };
    for (std::size_t i = 0; i < screen_rows.size(); ++i) {
        EXPECT_EQ(trimmed(drill.row(static_cast<int>(i) + 1)), screen_rows[i]) << "row " << i + 1;
    }
    {
        // The drill draws from its own thread, so the lock keeps the image still while its cells
        // are read; the block releases it before the drill is used again.
        std::lock_guard lock(drill.harness.runtime->screen.pixel_lock);
        const ScreenImage& screen = *visible_image(*drill.harness.runtime);
        EXPECT_EQ(ink_of_cell(screen, 8, 1, 0), 7) << "a right answer in grey";
        EXPECT_EQ(ink_of_cell(screen, 8, 5, 0), 15) << "its measure in white";
        EXPECT_EQ(ink_of_cell(screen, 11, 1, 0), 15) << "a wrong answer in white";
    }
    EXPECT_TRUE(matches_golden("drill_statistics_mixed", drill.harness.snapshot()));

    // A key that is neither yes nor no prints nothing and leaves the question open, since the 's'
    // that follows is still taken as the answer.
    drill.press('x');
    EXPECT_TRUE(drill.platform_pages().empty());
    drill.press('s');
    EXPECT_TRUE(drill.platform_pages().empty()) << "the report waits on the page";

    // The main loop's check every cycle: nothing until ten seconds after the last text.
    Runtime& runtime = *drill.harness.runtime;
    // 9990 ms is still too early and the next 10 ms make exactly 10000, which pins the limit as
    // inclusive.
    drill.harness.advance_clock(9990);
    check_printer_page(runtime);
    EXPECT_TRUE(drill.platform_pages().empty());
    drill.harness.advance_clock(10);
    check_printer_page(runtime);
    const auto pages = drill.platform_pages();
    ASSERT_EQ(pages.size(), 1U);
    ASSERT_EQ(pages[0].width, 640);
    ASSERT_EQ(pages[0].height, 960);

    // Paper differs from the screen: one blank row fewer above the right answers, a blank row
    // between their two lines, and a note before each wrong answer, which has no grey or white to
    // set it apart.
    const std::vector<std::string> paper_rows = {
        heading,
        "",
        "NUMERO LETTURE: 10     NUMERO ERRORI: 4",
        "                          NOME:MARIO",
        "",
        "                  RISPOSTE ESATTE:",
        right_entries_first_line,
        "",
        "54.25" + mark + " 54.25",
        "                   RISPOSTE ERRATE:",
        note + "5" + mark + " .5        " + note + "78.9" + mark + " 78.95  " + note + "45.65" + mark + " 45.6",
        note + "31.07" + mark + " 31.7",
    };
    const ScreenImage paper = page_of(pages[0]);
    // 60 rows of 16 pixels cover the 960-pixel page; rows 13 to 60 must be blank, so stray text
    // below the report fails too.
    for (int row = 1; row <= 60; ++row) {
        const std::string expected
            = row <= static_cast<int>(paper_rows.size()) ? paper_rows[static_cast<std::size_t>(row - 1)] : "";
        EXPECT_EQ(trimmed(row_text(paper, row, 15)), expected) << "printed row " << row;
    }
    RgbImage paper_image;
    paper_image.width = 640;
    paper_image.height = 960;
    // Turns indices into colours through the page's own palette, so the reference picture checks
    // the palette as well.
    for (const std::uint8_t index : pages[0].pixels) {
        paper_image.pixels.push_back(pages[0].palette[index]);
    }
    EXPECT_TRUE(matches_golden("drill_report_page", paper_image));

    // Back at the title, which passes at once: the name screen asks again, the name is kept.
    EXPECT_EQ(d.student_name, "MARIO");
    EXPECT_EQ(d.right_count, 0.0F);
    EXPECT_EQ(trimmed(drill.row(5)), "  NOME ALUNNO:");
    // Neither the timed check nor a direct request for the pending page may send the report a
    // second time.
    check_printer_page(runtime);
    print_pending_page(runtime);
    EXPECT_EQ(drill.platform_pages().size(), 1U);
}

// The caliper line takes row 5, blank in the mixed run, so the rows below it do not move on screen
// or paper.
TEST(Statistics, ARunOfAnotherVernierNamesItsCaliperUnderTheNameOnScreenAndOnPaper)
{
    struct Case {
        int divisions;
        const char* named;
    };
    const Case cases[] = {
        { 10, "                       CALIBRO: NONIO 1/10" },
        { 50, "                       CALIBRO: NONIO 1/50" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.divisions);
        // A fresh drill for each case starts with no recorded pages, so the count of one below
        // belongs to this case alone.
        ReadingDrill drill;
        drill.start("ANNA", 0, DrillOptions { .vernier_divisions = c.divisions });
        for (int i = 0; i < 10; ++i) {
            drill.open_at({ 0, i, 1 });
            // All ten answers count as errors here, even the plain values of i, so the heading for
            // right answers is still shown with none to list.
            drill.answer(i % 3 == 0 ? "99" : std::to_string(i).c_str());
            drill.next();
        }
        const std::vector<std::string> screen_rows = {
            heading,
            "",
            "NUMERO LETTURE: 10     NUMERO ERRORI: 10",
            "                          NOME:ANNA",
            c.named,
            "",
            "                  RISPOSTE ESATTE:",
        };
        for (std::size_t i = 0; i < screen_rows.size(); ++i) {
            EXPECT_EQ(trimmed(drill.row(static_cast<int>(i) + 1)), screen_rows[i]) << "row " << i + 1;
        }
        drill.press('s');
        drill.harness.advance_clock(10000);
        check_printer_page(*drill.harness.runtime);
        const auto pages = drill.platform_pages();
        ASSERT_EQ(pages.size(), 1U);
        const ScreenImage paper = page_of(pages[0]);
        EXPECT_EQ(trimmed(row_text(paper, 4, 15)), "                          NOME:ANNA");
        EXPECT_EQ(trimmed(row_text(paper, 5, 15)), c.named);
        EXPECT_EQ(trimmed(row_text(paper, 6, 15)), "                  RISPOSTE ESATTE:");
    }
}

TEST(Statistics, NoPageWhenTheStudentDeclines)
{
    ReadingDrill drill;
    drill.start("ANNA");
    for (int i = 0; i < 10; ++i) {
        drill.open_at({ 0, i, 0 });
        // Readings 0, 3, 6 and 9 get 99 and are wrong; the other six are answered with i and are
        // right, which gives the 4 errors expected below.
        drill.answer(i % 3 == 0 ? "99" : std::to_string(i).c_str());
        drill.next();
    }
    EXPECT_EQ(trimmed(drill.row(3)), "NUMERO LETTURE: 10     NUMERO ERRORI: 4");
    drill.press('n');
    // Six times the quiet period, so a page that was merely waiting would have gone out by now.
    drill.harness.advance_clock(60000);
    check_printer_page(*drill.harness.runtime);
    print_pending_page(*drill.harness.runtime);
    EXPECT_TRUE(drill.platform_pages().empty());
    // Declining leaves no page behind at all, not just an unsent one, and the drill moves on to
    // the name screen.
    EXPECT_EQ(drill.harness.runtime->printer.printer_page, nullptr);
    EXPECT_EQ(trimmed(drill.row(5)), "  NOME ALUNNO:");
}

} // namespace
