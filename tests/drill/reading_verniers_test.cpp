// Readings with the verniers of 10 and 50 divisions: the random measure in
// steps of the least count, the verdict right within half a least count,
// and whole rounds played by keys with each measure read off the picture
// as a student reads it (the 50-division vernier moved along with → to
// find its coinciding line).

#include "reading_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr KeyCode left_arrow = 0x4B00;
constexpr KeyCode right_arrow = 0x4D00;

const std::string right_verdict = "***  RISPOSTA ESATTA !! ***";
const std::string wrong_verdict = "*** RISPOSTA ERRATA *** : LA MISURA E'";

std::string verdict_of(ReadingDrill& drill)
{
    return trimmed(drill.row(23).substr(18));
}

TEST(VernierVerdict, RightWithinHalfALeastCount)
{
    struct Case {
        Measure measure;
        const char* typed;
        bool right;
        const char* shown_measure;
    };
    struct Run {
        int divisions;
        std::vector<Case> cases;
    };
    const Run runs[] = {
        { 10,
            {
                { { 0, 7, 1 }, "7.1", true, " 7.1" },
                { { 0, 7, 1 }, "7.14", true, " 7.1" },
                { { 0, 7, 1 }, "7.06", true, " 7.1" },
                { { 0, 7, 1 }, "7.16", false, " 7.1" },
                { { 0, 7, 1 }, "7.04", false, " 7.1" },
                { { 0, 7, 1 }, "7.2", false, " 7.1" },
                { { 7, 8, 9 }, "78.9", true, " 78.9" },
                { { 7, 8, 9 }, "78.8", false, " 78.9" },
            } },
        { 50,
            {
                { { 0, 7, 1 }, "7.02", true, " 7.02" },
                { { 0, 7, 1 }, "7.029", true, " 7.02" },
                { { 0, 7, 1 }, "7.011", true, " 7.02" },
                { { 0, 7, 1 }, "7.031", false, " 7.02" },
                { { 0, 7, 1 }, "7.009", false, " 7.02" },
                { { 0, 7, 1 }, "7.04", false, " 7.02" },
                { { 7, 8, 49 }, "78.98", true, " 78.98" },
                { { 7, 8, 49 }, "78.96", false, " 78.98" },
            } },
    };
    for (const Run& run : runs) {
        SCOPED_TRACE("divisions " + std::to_string(run.divisions));
        ReadingDrill drill;
        drill.start("ANNA", 0, DrillOptions { .vernier_divisions = run.divisions });
        for (const Case& c : run.cases) {
            SCOPED_TRACE(std::string("typed ") + c.typed);
            ASSERT_NO_FATAL_FAILURE(drill.open_at(c.measure));
            drill.answer(c.typed);
            EXPECT_EQ(verdict_of(drill), c.right ? right_verdict : wrong_verdict + c.shown_measure);
            drill.next();
        }
    }
}

// What a student reads off the magnified view on the screen: the main
// scale's spacing and the vernier's, the centimetre number of the first long
// tick (or, in a named view, its millimetres), the plate's zero, and the
// vernier line that stands on a main-scale line, moving the view on with →
// while none does.
class PictureReader {
public:
    explicit PictureReader(ReadingDrill& drill)
        : drill_(drill)
    {
    }

    // Where the vernier's zero stands, in whole millimetres (below zero
    // for a zero error to the left).
    int whole_millimetres()
    {
        look();
        main_px_ = main_.at(1) - main_.at(0);
        vernier_px_ = vernier_.at(1) - vernier_.at(0);
        zero_x_ = row281_.empty() ? -1 : row281_.front();
        first_view_mm_ = view_start_mm();
        const int from_first_tick = zero_x_ - main_.front();
        return first_view_mm_ + (from_first_tick - (from_first_tick < 0 ? main_px_ - 1 : 0)) / main_px_;
    }

    // After whole_millimetres(): the vernier line on a main-scale line,
    // which counts the least counts past the whole millimetres.
    int coinciding_line()
    {
        for (int moves = 0;; ++moves) {
            // The zero in this view, from how far along the scales it shows.
            const int zero_x = zero_x_ - (view_start_mm() - first_view_mm_) * main_px_;
            for (const int x : vernier_) {
                if (std::binary_search(main_.begin(), main_.end(), x)) {
                    const int line = (x - zero_x) / vernier_px_;
                    return line == divisions() ? 0 : line;
                }
            }
            EXPECT_LT(moves, 6) << "no vernier line on a main-scale line in any view";
            if (moves >= 6) {
                return -1000;
            }
            drill_.press(right_arrow);
            look();
        }
    }

    // The whole reading in least counts.
    int counts()
    {
        const int whole = whole_millimetres();
        return whole * divisions() + coinciding_line();
    }

    // One least count in hundredths of a millimetre, from the two spacings.
    [[nodiscard]] int least_count_hundredths() const { return (main_px_ - vernier_px_) * 100 / main_px_; }
    [[nodiscard]] int divisions() const { return main_px_ / (main_px_ - vernier_px_); }

private:
    void look()
    {
        std::lock_guard lock(drill_.harness.runtime->screen.pixel_lock);
        const ScreenImage& page = *visible_image(*drill_.harness.runtime);
        main_ = white_columns(page, 200);
        vernier_ = white_columns(page, 230);
        row9_ = row_text(page, 9, 0);
        row5_ = row_text(page, 5, 0);
        row281_ = white_columns(page, 281);
    }

    static std::vector<int> white_columns(const ScreenImage& page, int y)
    {
        std::vector<int> xs;
        for (int x = 0; x < 640; ++x) {
            if (page.pixels[static_cast<std::size_t>(y) * page.width + static_cast<std::size_t>(x)] == 15) {
                xs.push_back(x);
            }
        }
        return xs;
    }

    // The millimetres of the first main-scale tick: "SCALA DA n" when the
    // view is named, otherwise the first number of row 9 in centimetres.
    [[nodiscard]] int view_start_mm() const
    {
        const std::size_t named = row5_.find("SCALA DA ");
        if (named != std::string::npos) {
            return std::stoi(row5_.substr(named + 9));
        }
        return 10 * std::stoi(row9_.substr(row9_.find_first_not_of(' ')));
    }

    ReadingDrill& drill_;
    std::vector<int> main_;
    std::vector<int> vernier_;
    std::vector<int> row281_;
    std::string row9_;
    std::string row5_;
    int main_px_ = 1;
    int vernier_px_ = 0;
    int zero_x_ = 0;
    int first_view_mm_ = 0;
};

// A count of least counts as the student types it: "23.7", "23.52", "7".
std::string typed_measure(int counts, int least_count_hundredths)
{
    const int hundredths = counts * least_count_hundredths;
    std::string text = std::to_string(hundredths / 100);
    const int rest = hundredths % 100;
    if (rest != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, rest % 10 == 0 ? ".%d" : ".%02d", rest % 10 == 0 ? rest / 10 : rest);
        text += digits;
    }
    return text == "0" ? "0" : text.starts_with("0.") ? text.substr(1) : text;
}

// With a zero error the measure is the reading less it: an answer is right
// within the tolerance of that, and wrong at the reading itself and where
// the error was added instead of taken away, whichever its sign.
TEST(VernierVerdict, WithAZeroErrorRightWithinTheToleranceOfTheReadingLessIt)
{
    enum class Typed { as_written, the_reading, error_added };
    struct Case {
        Measure measure;
        const char* typed;
        bool right;
        Typed how = Typed::as_written;
    };
    struct Run {
        int divisions;
        int least_count_hundredths;
        std::vector<Case> cases;
    };
    const Run runs[] = {
        { 10, 10,
            {
                { { 0, 7, 1 }, "7.14", true },
                { { 0, 7, 1 }, "7.06", true },
                { { 0, 7, 1 }, "7.16", false },
                { { 0, 7, 1 }, "7.04", false },
                { { 0, 0, 0 }, "0", true },
                { { 0, 0, 0 }, ".06", false },
                { { 7, 8, 9 }, "78.94", true },
                { { 7, 8, 9 }, "78.96", false },
                { { 2, 3, 4 }, "", false, Typed::the_reading },
                { { 2, 3, 4 }, "", false, Typed::error_added },
                { { 0, 9, 9 }, "", false, Typed::the_reading },
                { { 0, 9, 9 }, "", false, Typed::error_added },
            } },
        { 20, 5,
            {
                { { 0, 7, 1 }, "7.059", true },
                { { 0, 7, 1 }, "7.041", true },
                { { 0, 7, 1 }, "7.061", false },
                { { 0, 7, 1 }, "7.039", false },
                { { 0, 0, 0 }, ".009", true },
                { { 0, 0, 0 }, ".011", false },
                { { 7, 8, 19 }, "78.95", true },
                { { 7, 8, 19 }, "78.9", false },
                { { 2, 3, 9 }, "", false, Typed::the_reading },
                { { 2, 3, 9 }, "", false, Typed::error_added },
                { { 0, 9, 19 }, "", false, Typed::the_reading },
                { { 0, 9, 19 }, "", false, Typed::error_added },
            } },
        { 50, 2,
            {
                { { 0, 7, 1 }, "7.029", true },
                { { 0, 7, 1 }, "7.011", true },
                { { 0, 7, 1 }, "7.031", false },
                { { 0, 7, 1 }, "7.009", false },
                { { 0, 0, 0 }, ".009", true },
                { { 0, 0, 0 }, ".011", false },
                { { 7, 8, 49 }, "78.98", true },
                { { 7, 8, 49 }, "78.96", false },
                { { 2, 3, 37 }, "", false, Typed::the_reading },
                { { 2, 3, 37 }, "", false, Typed::error_added },
                { { 0, 9, 49 }, "", false, Typed::the_reading },
                { { 0, 9, 49 }, "", false, Typed::error_added },
            } },
    };
    for (const Run& run : runs) {
        SCOPED_TRACE("divisions " + std::to_string(run.divisions));
        ReadingDrill drill;
        // Twenty readings, a round long enough for every case.
        drill.start("ANNA", 1, DrillOptions { .vernier_divisions = run.divisions, .zero_error = true });
        bool negative = false;
        bool positive = false;
        for (const Case& c : run.cases) {
            const int zero_counts = static_cast<int>(drill.state().caliper.zero_error_counts);
            negative = negative || zero_counts < 0;
            positive = positive || zero_counts > 0;
            const int measure_counts = (c.measure.tens * 10 + c.measure.units) * run.divisions + c.measure.steps;
            std::string typed = c.typed;
            if (c.how == Typed::the_reading) {
                typed = typed_measure(measure_counts + zero_counts, run.least_count_hundredths);
            } else if (c.how == Typed::error_added) {
                typed = typed_measure(measure_counts - zero_counts, run.least_count_hundredths);
            }
            SCOPED_TRACE("zero error " + std::to_string(zero_counts) + ", typed " + typed);
            ASSERT_NO_FATAL_FAILURE(drill.open_at(c.measure));
            drill.answer(typed);
            const float measure = static_cast<float>(c.measure.tens * 10 + c.measure.units)
                + static_cast<float>(c.measure.steps / static_cast<double>(run.divisions));
            EXPECT_EQ(verdict_of(drill), c.right ? right_verdict : wrong_verdict + format_number(measure));
            drill.next();
        }
        EXPECT_TRUE(negative && positive) << "zero errors of one sign only";
    }
}

class VernierRound : public ::testing::TestWithParam<int> { };

TEST_P(VernierRound, TenReadingsByKeysWithTheMeasuresReadOffThePicture)
{
    const int divisions = GetParam();
    const int last = divisions - 1;
    const Measure measures[] = {
        { 0, 0, 0 },
        { 2, 3, 7 % divisions },
        { 7, 8, last },
        { 0, 9, 1 },
        { 4, 5, divisions / 2 },
        { 1, 0, last - 1 },
        { 6, 1, 3 },
        { 3, 3, divisions / 5 },
        { 5, 7, last - 3 },
        { 0, 0, 1 },
    };
    ReadingDrill drill;
    drill.start("GIULIA", 0, DrillOptions { .vernier_divisions = divisions });
    int wrong = 0;
    for (std::size_t i = 0; i < std::size(measures); ++i) {
        const Measure& m = measures[i];
        SCOPED_TRACE("reading " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(drill.open_at(m));
        PictureReader reader(drill);
        const std::string whole = std::to_string(reader.whole_millimetres());
        drill.harness.type(whole);
        // Moving the view leaves the field as typed; ← in the first view does nothing.
        drill.press(left_arrow);
        const int line = reader.coinciding_line();
        EXPECT_EQ(trimmed(drill.row(22).substr(44)), whole);
        const int counts = std::stoi(whole) * divisions + line;
        EXPECT_EQ(counts, (m.tens * 10 + m.units) * divisions + m.steps);
        const std::string typed = typed_measure(counts, reader.least_count_hundredths());
        const float measure
            = static_cast<float>(m.tens * 10 + m.units) + static_cast<float>(m.steps / static_cast<double>(divisions));
        ASSERT_EQ(format_number(std::stof(typed)), format_number(measure)) << typed;
        // Every fourth reading answered a least count too high, and told the measure.
        for (std::size_t typed_byte = 0; typed_byte < whole.size(); ++typed_byte) {
            drill.press(8);
        }
        if (i % 4 == 2) {
            drill.answer(typed_measure(counts + 1, reader.least_count_hundredths()));
            ++wrong;
            EXPECT_EQ(verdict_of(drill), wrong_verdict + format_number(measure));
        } else {
            drill.answer(typed);
            EXPECT_EQ(verdict_of(drill), right_verdict);
        }
        drill.next();
    }
    EXPECT_EQ(trimmed(drill.row(3)), "NUMERO LETTURE: 10     NUMERO ERRORI: " + std::to_string(wrong));
}

// With a zero error: the closed caliper's vernier stands off its place in
// the overview, its magnified view shows the error, which is read off the
// picture like a reading, and the right answer is the reading less it; the
// reading itself, the error ignored, is wrong. The results name the option.
TEST_P(VernierRound, ZeroErrorReadOffTheClosedCaliperAndSubtracted)
{
    const int divisions = GetParam();
    const int last = divisions - 1;
    const Measure measures[] = {
        { 0, 0, 0 },
        { 2, 3, 7 % divisions },
        { 7, 8, last },
        { 0, 0, 1 },
        { 4, 5, divisions / 2 },
        { 1, 0, last - 1 },
        { 6, 1, 3 },
        { 3, 3, divisions / 5 },
        { 5, 9, last - 3 },
        { 0, 1, 1 },
    };
    ReadingDrill drill;
    drill.start("GIULIA", 0, DrillOptions { .vernier_divisions = divisions, .zero_error = true });
    const Caliper& caliper = drill.state().caliper;
    int wrong = 0;
    bool negative = false;
    bool positive = false;
    for (std::size_t i = 0; i < std::size(measures); ++i) {
        const Measure& m = measures[i];
        SCOPED_TRACE("reading " + std::to_string(i + 1));
        const int zero_counts = static_cast<int>(caliper.zero_error_counts);
        ASSERT_NE(zero_counts, 0);
        ASSERT_LE(std::abs(zero_counts) * caliper.least_count, 0.5F + 1e-6F);
        negative = negative || zero_counts < 0;
        positive = positive || zero_counts > 0;
        {
            // The overview's vernier ticks, 136 to 276 on a true zero, stand off to the error's side.
            std::lock_guard lock(drill.harness.runtime->screen.pixel_lock);
            const ScreenImage& page = *visible_image(*drill.harness.runtime);
            int first = -1;
            for (int x = 101; x < 630 && first < 0; ++x) {
                if (page.pixels[118 * static_cast<std::size_t>(page.width) + static_cast<std::size_t>(x)] == 15) {
                    first = x;
                }
            }
            EXPECT_EQ(first > 136, zero_counts > 0) << "first tick at " << first;
            EXPECT_EQ(first < 136, zero_counts < 0) << "first tick at " << first;
        }
        int read_zero = 0;
        ASSERT_NO_FATAL_FAILURE(drill.open_at(m, [&] {
            EXPECT_EQ(trimmed(drill.row(1)), "      CALIBRO CHIUSO: LO ZERO DEL NONIO NON E' SULLO ZERO DELLA SCALA");
            EXPECT_EQ(trimmed(drill.row(23)), "  LA MISURA E' LA LETTURA MENO L'ERRORE DI ZERO.");
            PictureReader reader(drill);
            read_zero = reader.counts();
        }));
        EXPECT_EQ(read_zero, zero_counts);
        EXPECT_EQ(trimmed(drill.row(2)), "ERRORE DI ZERO: LA MISURA E' LA LETTURA MENO L'ERRORE DI ZERO");
        PictureReader reader(drill);
        const int reading = reader.counts();
        const int measure_counts = (m.tens * 10 + m.units) * divisions + m.steps;
        EXPECT_EQ(reading, measure_counts + zero_counts);
        const float measure
            = static_cast<float>(m.tens * 10 + m.units) + static_cast<float>(m.steps / static_cast<double>(divisions));
        if (i % 3 == 1 && reading >= 0) {
            drill.answer(typed_measure(reading, reader.least_count_hundredths()));
            ++wrong;
            EXPECT_EQ(verdict_of(drill), wrong_verdict + format_number(measure));
        } else {
            drill.answer(typed_measure(reading - read_zero, reader.least_count_hundredths()));
            EXPECT_EQ(verdict_of(drill), right_verdict);
        }
        drill.next();
    }
    EXPECT_TRUE(negative && positive) << "zero errors of one sign only";
    EXPECT_EQ(trimmed(drill.row(3)), "NUMERO LETTURE: 10     NUMERO ERRORI: " + std::to_string(wrong));
    EXPECT_EQ(trimmed(drill.row(5)),
        "                       CALIBRO: NONIO 1/" + std::to_string(divisions) + ", ERRORE DI ZERO");
}

INSTANTIATE_TEST_SUITE_P(Verniers, VernierRound, ::testing::Values(10, 20, 50),
    [](const ::testing::TestParamInfo<int>& info) { return "Divisions" + std::to_string(info.param); });

} // namespace
