// A reading: the random opening drawn from the clock, the header line, the
// answer field, the confirmation and the verdict.

#include "reading_support.h"

#include "input/clock_random.h"
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the drill one reading at a time on measures the test chooses and compares the text, the
// colours and the counts that follow each answer. A reading is opened on its measure, answered,
// checked and then left with a key. The counts and the reading number carry over to the next
// reading, so the order of the calls matters. Text and colours are read from the visible image
// under its lock, while typed text and counts come from the drill's own state.
const std::string right_verdict = "***  RISPOSTA ESATTA !! ***";
const std::string wrong_verdict = "*** RISPOSTA ERRATA *** : LA MISURA E'";

// Rows and columns count from 1, and colour 0 is taken as the background. The lock is held until
// the text has been copied out, because the drill can draw into the same image.
std::string screen_row(ReadingDrill& drill, int row, int first_column, int count)
{
    std::lock_guard lock(drill.harness.runtime->screen.pixel_lock);
    return row_text(*visible_image(*drill.harness.runtime), row, 0, first_column, count);
}

// Gives the colour index a character is drawn in, or -1 for a cell that holds nothing but
// background.
int ink_at(ReadingDrill& drill, int row, int column)
{
    std::lock_guard lock(drill.harness.runtime->screen.pixel_lock);
    return ink_of_cell(*visible_image(*drill.harness.runtime), row, column, 0);
}

// The measure's three numbers are tens, units and twentieths of a millimetre: { 2, 3, 9 } is 23 +
// 9 × 0.05 = 23.45.
struct VerdictCase {
    Measure measure;
    const char* typed;
    // Begins with a blank and has no zero before the point, so half a millimetre is " .5". The
    // test reads it for wrong answers alone.
    const char* shown_measure; // the measure after the apostrophe of a wrong verdict
    bool right;
};

// Within 0.01 mm is right; exactly 0.01 away falls as the 32-bit arithmetic decides.
const VerdictCase verdict_cases[] = {
    { { 0, 7, 1 }, "7.05", " 7.05", true },
    { { 0, 7, 1 }, "07.05", " 7.05", true },
    { { 0, 7, 1 }, "7.051", " 7.05", true },
    { { 0, 7, 1 }, "7.059", " 7.05", true },
    { { 0, 7, 1 }, "7.1", " 7.05", false },
    { { 0, 7, 1 }, "7.5", " 7.05", false },
    { { 0, 7, 1 }, "7.06", " 7.05", true },
    { { 0, 7, 1 }, "7.04", " 7.05", false },
    { { 2, 3, 9 }, "23.46", " 23.45", true },
    { { 2, 3, 9 }, "23.44", " 23.45", false },
    { { 7, 8, 19 }, "78.94", " 78.95", true },
    { { 7, 8, 19 }, "78.96", " 78.95", false },
    // Two points: the number is read up to the second one.
    { { 0, 7, 1 }, "7.05.", " 7.05", true },
    { { 0, 7, 1 }, "7.0.5", " 7.05", false },
    { { 0, 0, 10 }, ".5", " .5", true },
    { { 0, 0, 10 }, "0.5.1", " .5", true },
    // A decimal comma is the point.
    { { 0, 7, 1 }, "7,05", " 7.05", true },
    { { 0, 7, 1 }, "7,5", " 7.05", false },
};

// All sixteen cases share one drill, and twenty readings leave room for them, so the run does not
// reach its statistics in the middle of the table.
TEST(ReadingVerdict, EdgeCasesFallAsTheDrillsArithmeticDecides)
{
    ReadingDrill drill;
    drill.start("ANNA", 1); // 20 readings
    float rights = 0;
    float wrongs = 0;
    for (const VerdictCase& c : verdict_cases) {
        SCOPED_TRACE(std::string("typed ") + c.typed);
        // A reading that fails to open ends the test, because the counts of the later cases build
        // on it.
        ASSERT_NO_FATAL_FAILURE(drill.open_at(c.measure));
        DrillState& d = drill.state();
        if (c.measure.tens == 7 && c.measure.units == 8) {
            // The magnified main scale of 78 mm is numbered 7 to 10.
            std::istringstream labels(drill.row(9));
            std::string label;
            std::vector<std::string> numbers;
            while (labels >> label) {
                numbers.push_back(label);
            }
            EXPECT_EQ(numbers, (std::vector<std::string> { "7", "8", "9", "10" }));
        }
        drill.answer(c.typed);
        // The confirmation text fills columns 1 to 18, so the verdict starts at 19, and 62 cells
        // reach to column 80.
        const std::string verdict = trimmed(screen_row(drill, 23, 19, 62));
        if (c.right) {
            ++rights;
            EXPECT_EQ(verdict, right_verdict);
            EXPECT_EQ(ink_at(drill, 23, 19), 8);
        } else {
            ++wrongs;
            EXPECT_EQ(verdict, wrong_verdict + c.shown_measure);
            EXPECT_EQ(ink_at(drill, 23, 19), 15);
        }
        // Comparing both running counts after each answer shows a verdict counted twice or on the
        // wrong side at its own case.
        EXPECT_EQ(d.right_count, rights);
        EXPECT_EQ(d.wrong_count, wrongs);
        EXPECT_EQ(trimmed(drill.row(24)), "PREMI UN TASTO PER CONTINUARE...");
        drill.next();
    }
}

TEST(ReadingScreens, HeaderAndVerdictsMatchTheirReferences)
{
    ReadingDrill drill;
    drill.start("MARIO");
    drill.open_at({ 2, 3, 9 });
    const std::string header = drill.row(1);
    EXPECT_EQ(trimmed(header), "      LETT. IMPOSTATE: 10  --->  LETTURA n\xA7 1  ERRORI >> 0 <<");
    EXPECT_TRUE(matches_golden("drill_reading_header", crop_rows(drill.harness.snapshot(), 1, 1)));

    EXPECT_EQ(trimmed(drill.row(22)), "     ***** INSERIRE RISPOSTA *****  MISURA:");
    drill.answer("23.45");
    // "MISURA:" ends in column 43, so the typed answer starts at 45 after one blank.
    EXPECT_EQ(screen_row(drill, 22, 45, 5), "23.45");
    EXPECT_EQ(trimmed(drill.row(23)), " CONFERMI ? [S/N] " + right_verdict);
    EXPECT_EQ(ink_at(drill, 23, 19), 8);
    EXPECT_EQ(ink_at(drill, 23, 18), -1);
    EXPECT_TRUE(matches_golden("drill_verdict_right", crop_rows(drill.harness.snapshot(), 22, 24)));
    drill.next();

    drill.open_at({ 0, 0, 10 });
    EXPECT_EQ(trimmed(drill.row(1)), "      LETT. IMPOSTATE: 10  --->  LETTURA n\xA7 2  ERRORI >> 0 <<");
    // Without its point the answer is 5 against 0.5, which is 4.5 away and therefore wrong.
    drill.answer("5");
    EXPECT_EQ(trimmed(screen_row(drill, 23, 19, 62)), wrong_verdict + " .5");
    EXPECT_TRUE(matches_golden("drill_verdict_wrong", crop_rows(drill.harness.snapshot(), 22, 24)));
    drill.next();

    drill.open_at({ 0, 1, 0 });
    // The error made in the second reading appears here, since the header is written when a
    // reading opens; the second header still showed 0.
    EXPECT_EQ(trimmed(drill.row(1)), "      LETT. IMPOSTATE: 10  --->  LETTURA n\xA7 3  ERRORI >> 1 <<");
}

// The runtime's opening seed, where one is set, seeds the reading in place
// of the timer: the drill draws what it would have drawn with the timer at
// that number, wherever its clock stands.
TEST(ReadingOpening, TheOpeningSeedDrawsWhatTheTimerDrawsAtThatNumber)
{
    ReadingDrill timed;
    timed.start("ANNA");
    ASSERT_NO_FATAL_FAILURE(timed.open_at({ 2, 3, 9 }));
    // The harness's clock moves only when moved: the seconds the drill seeded with.
    const double seconds = timer_seconds(*timed.harness.runtime);

    ReadingDrill seeded;
    seeded.harness.runtime->opening_seed = [seconds](DrillRuntime&) { return seconds; };
    seeded.start("ANNA");
    ASSERT_NE(timer_seconds(*seeded.harness.runtime), seconds);
    // A key ends the closed caliper, another the opened one.
    seeded.press(' ');
    seeded.press(' ');
    const DrillState& d = seeded.state();
    EXPECT_EQ(d.tens, 2.0F);
    EXPECT_EQ(d.units, 3.0F);
    EXPECT_EQ(d.fraction, timed.state().fraction);
    EXPECT_EQ(trimmed(seeded.row(22)), "     ***** INSERIRE RISPOSTA *****  MISURA:");
}

TEST(ReadingAnswer, OnlyDigitsPointBackspaceAndEnterAct)
{
    ReadingDrill drill;
    drill.start("LUCA");
    drill.open_at({ 1, 2, 6 });
    DrillState& d = drill.state();
    const auto field = [&] { return screen_row(drill, 22, 45, 6); };

    drill.press(13);
    drill.press(8);
    for (const char ignored : std::string("A-+ s")) {
        drill.press(static_cast<unsigned char>(ignored));
    }
    drill.press(key_code_of_special_key(2)); // F2: an extended key
    EXPECT_EQ(d.typed_text, "");
    EXPECT_EQ(field(), "      ");
    EXPECT_EQ(trimmed(drill.row(23)), "") << "no confirmation for an empty answer";

    drill.harness.type("12");
    drill.press(8);
    EXPECT_EQ(d.typed_text, "1");
    EXPECT_EQ(field(), "1     ");
    drill.harness.type("x.5");
    EXPECT_EQ(d.typed_text, "1.5");
    EXPECT_EQ(field(), "1.5   ");
    drill.press(13);
    EXPECT_EQ(trimmed(drill.row(23)), " CONFERMI ? [S/N]");

    // "n" blanks the field and takes the answer again; the question stays.
    drill.press('x');
    drill.press('n');
    EXPECT_EQ(d.typed_text, "");
    EXPECT_EQ(field(), "      ");
    EXPECT_EQ(trimmed(drill.row(23)), " CONFERMI ? [S/N]");

    // The fifth byte asks at once: a sixth is not taken into the answer.
    drill.harness.type("12.306");
    EXPECT_EQ(d.typed_text, "12.30");
    EXPECT_EQ(field(), "12.30 ");
    EXPECT_EQ(d.right_count + d.wrong_count, 0.0F);
    drill.press('s');
    EXPECT_EQ(d.right_count, 1.0F);
    EXPECT_EQ(d.right_answers[1], "12.30");
    EXPECT_EQ(d.right_measures[1], " 12.3");
}

TEST(ReadingAnswer, DecimalCommaIsTakenAndShownAsThePoint)
{
    ReadingDrill drill;
    drill.start("LUCA");
    drill.open_at({ 2, 3, 9 });
    DrillState& d = drill.state();
    drill.harness.type("23,45");
    EXPECT_EQ(d.typed_text, "23.45");
    EXPECT_EQ(screen_row(drill, 22, 45, 5), "23.45");
    drill.press('s');
    EXPECT_EQ(trimmed(screen_row(drill, 23, 19, 62)), right_verdict);
    EXPECT_EQ(d.right_answers[1], "23.45");
}

} // namespace
