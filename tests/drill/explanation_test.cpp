// The explanation after a wrong answer: the reading's view again with the
// main-scale mark left of the vernier's zero and the coinciding line
// marked, the reading spelled out, the zero error taken off it, and the
// kind of mistake; a right answer, or a drill without the option, goes
// straight on.

#include "reading_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr KeyCode right_arrow = 0x4D00;

int colour_at(ReadingDrill& drill, int x, int y)
{
    std::lock_guard lock(drill.harness.runtime->screen.pixel_lock);
    const ScreenImage& page = *visible_image(*drill.harness.runtime);
    return page.pixels[static_cast<std::size_t>(y) * page.width + static_cast<std::size_t>(x)];
}

TEST(Explanation, AWrongAnswerIsShownOnTheMarkedViewWithItsKind)
{
    ReadingDrill drill;
    drill.start("MARIO", 0, DrillOptions { .explain = true });
    drill.open_at({ 2, 3, 9 });
    drill.answer("23.9");
    drill.next();
    EXPECT_EQ(trimmed(drill.row(1)), "      SPIEGAZIONE DELLA LETTURA  (RISPOSTA DATA: 23.9)");
    EXPECT_EQ(trimmed(drill.row(2)), "HAI MOLTIPLICATO LE DIVISIONI PER UN VALORE CHE NON E' QUELLO DEL NONIO.");
    EXPECT_EQ(trimmed(drill.row(22)), "LETTURA: 23 MM + 9 x 0.05 MM = 23.45 MM  (COINCIDE LA LINEA 9 DEL NONIO)");
    EXPECT_EQ(trimmed(drill.row(24)), "PREMI UN TASTO PER CONTINUARE...");
    // The main-scale mark of 23 mm (x 10 + 20 × 3) in light red above the
    // band, white beside it; vernier line 9 (zero at 79, 19 pixels a line) in yellow below.
    EXPECT_EQ(colour_at(drill, 70, 200), 12);
    EXPECT_EQ(colour_at(drill, 70, 141), 12);
    EXPECT_EQ(colour_at(drill, 90, 200), 15);
    EXPECT_EQ(colour_at(drill, 79 + 9 * 19, 230), 14);
    EXPECT_EQ(colour_at(drill, 79 + 9 * 19, 262), 14);
    EXPECT_EQ(colour_at(drill, 79 + 8 * 19, 230), 15);
    EXPECT_EQ(colour_at(drill, 79 + 9 * 19, 200), 15) << "the line stands on a main-scale line";
    EXPECT_TRUE(matches_golden("drill_explanation_23_45", drill.harness.snapshot()));
    drill.next();
    // The next reading's closed caliper; its answer right, and no explanation.
    drill.open_at({ 0, 7, 1 });
    EXPECT_EQ(trimmed(drill.row(1)), "      LETT. IMPOSTATE: 10  --->  LETTURA n\xA7 2  ERRORI >> 1 <<");
    drill.answer("7.05");
    drill.next();
    drill.open_at({ 0, 0, 10 });
    EXPECT_EQ(trimmed(drill.row(1)), "      LETT. IMPOSTATE: 10  --->  LETTURA n\xA7 3  ERRORI >> 1 <<");
    // A wrong answer that fits no kind: no sentence.
    drill.answer("31.7");
    drill.next();
    EXPECT_EQ(trimmed(drill.row(2)), "");
    EXPECT_EQ(trimmed(drill.row(22)), "LETTURA: 0 MM + 10 x 0.05 MM = 0.5 MM  (COINCIDE LA LINEA 10 DEL NONIO)");
}

TEST(Explanation, WithoutTheOptionAWrongAnswerGoesStraightOn)
{
    ReadingDrill drill;
    drill.start("MARIO");
    drill.open_at({ 2, 3, 9 });
    drill.answer("23.9");
    drill.next();
    drill.open_at({ 0, 7, 1 });
    EXPECT_EQ(trimmed(drill.row(1)), "      LETT. IMPOSTATE: 10  --->  LETTURA n\xA7 2  ERRORI >> 1 <<");
}

TEST(Explanation, TheZeroErrorIsTakenOffAndTheViewsMoveWithTheirMarks)
{
    ReadingDrill drill;
    drill.start("MARIO", 0, DrillOptions { .vernier_divisions = 50, .zero_error = true, .explain = true });
    drill.open_at({ 2, 3, 26 });
    const DrillState& d = drill.state();
    const int zero_counts = static_cast<int>(d.caliper.zero_error_counts);
    // The reading the vernier shows, 23.52 mm plus the error, typed as the answer.
    const int reading_counts = 23 * 50 + 26 + zero_counts;
    char reading_text[16];
    std::snprintf(reading_text, sizeof reading_text, "%d.%02d", reading_counts / 50, reading_counts % 50 * 2);
    char zero_text[16];
    std::snprintf(zero_text, sizeof zero_text, "%s0.%02d", zero_counts < 0 ? "-" : "", std::abs(zero_counts) * 2);
    std::string zero_shown = zero_text;
    while (zero_shown.back() == '0') {
        zero_shown.pop_back();
    }
    std::string reading_shown = reading_text;
    while (reading_shown.back() == '0') {
        reading_shown.pop_back();
    }
    drill.answer(reading_text);
    drill.next();
    EXPECT_EQ(trimmed(drill.row(2)), "NON HAI TOLTO L'ERRORE DI ZERO DALLA LETTURA.");
    const int whole = reading_counts / 50;
    const int line = reading_counts % 50;
    EXPECT_EQ(trimmed(drill.row(22)),
        "LETTURA: " + std::to_string(whole) + " MM + " + std::to_string(line) + " x 0.02 MM = " + reading_shown
            + " MM  (COINCIDE LA LINEA " + std::to_string(line) + " DEL NONIO)");
    EXPECT_EQ(trimmed(drill.row(23)), "MISURA: " + reading_shown + " MM - (" + zero_shown + " MM) = 23.52 MM");
    // The views move; each keeps the sentence and its marks, and the coinciding line is yellow in one of them.
    bool yellow_seen = false;
    for (int view = 0; view < 6; ++view) {
        EXPECT_EQ(trimmed(drill.row(2)), "NON HAI TOLTO L'ERRORE DI ZERO DALLA LETTURA.") << "view " << view + 1;
        for (int x = 0; x < 640; ++x) {
            yellow_seen = yellow_seen || colour_at(drill, x, 230) == 14;
        }
        drill.press(right_arrow);
    }
    EXPECT_TRUE(yellow_seen);
    EXPECT_EQ(trimmed(drill.row(24)), "PREMI UN TASTO PER CONTINUARE...");
    drill.next();
    EXPECT_NE(trimmed(drill.row(2)), "NON HAI TOLTO L'ERRORE DI ZERO DALLA LETTURA.");
}

// A measure of 0 under a zero error to the left: the vernier stands below
// the main scale's zero, and the measure still shows as 0.
TEST(Explanation, AMeasureOfZeroUnderANegativeZeroErrorShowsAsZero)
{
    ReadingDrill drill;
    drill.start("MARIO", 1, DrillOptions { .vernier_divisions = 50, .zero_error = true, .explain = true });
    for (int reading = 1; drill.state().caliper.zero_error_counts > 0; ++reading) {
        ASSERT_LT(reading, 20) << "no zero error to the left in a round";
        drill.open_at({ 1, 2, 3 });
        drill.answer("12.06");
        drill.next();
    }
    drill.open_at({ 0, 0, 0 });
    drill.answer("1");
    EXPECT_EQ(trimmed(drill.row(23).substr(18)), "*** RISPOSTA ERRATA *** : LA MISURA E' 0");
    drill.next();
    const std::string measure = trimmed(drill.row(23));
    EXPECT_TRUE(measure.starts_with("MISURA: ")) << measure;
    EXPECT_TRUE(measure.ends_with(" MM) = 0 MM")) << measure;
}

} // namespace
