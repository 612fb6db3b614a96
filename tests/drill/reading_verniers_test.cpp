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
        drill.start("ANNA", 0, run.divisions);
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
// tick, the plate's zero, and the vernier line that stands on a main-scale
// line, moving the view on with → while none does. Gives the answer to type.
class PictureReader {
public:
    explicit PictureReader(ReadingDrill& drill)
        : drill_(drill)
    {
    }

    std::string whole_millimetres()
    {
        look();
        const int main_px = main_.at(1) - main_.at(0);
        zero_x_ = row281_.empty() ? -1 : row281_.front();
        first_view_mm_ = view_start_mm();
        whole_mm_ = first_view_mm_ + (zero_x_ - main_.front()) / main_px;
        return std::to_string(whole_mm_);
    }

    // The rest of the answer, after whole_millimetres(): "" or "." and digits.
    std::string fraction()
    {
        const int main_px = main_.at(1) - main_.at(0);
        const int vernier_px = vernier_.at(1) - vernier_.at(0);
        for (int moves = 0;; ++moves) {
            // The zero in this view, from how far along the scales it shows.
            const int zero_x = zero_x_ - (view_start_mm() - first_view_mm_) * main_px;
            for (const int x : vernier_) {
                if (std::binary_search(main_.begin(), main_.end(), x)) {
                    const int line = (x - zero_x) / vernier_px;
                    const int hundredths = line * (main_px - vernier_px) * 100 / main_px;
                    if (hundredths == 0 || hundredths == 100) {
                        return "";
                    }
                    char digits[8];
                    std::snprintf(digits, sizeof digits, hundredths % 10 == 0 ? ".%d" : ".%02d",
                        hundredths % 10 == 0 ? hundredths / 10 : hundredths);
                    return digits;
                }
            }
            EXPECT_LT(moves, 6) << "no vernier line on a main-scale line in any view";
            if (moves >= 6) {
                return "?";
            }
            drill_.press(right_arrow);
            look();
        }
    }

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
    int zero_x_ = 0;
    int first_view_mm_ = 0;
    int whole_mm_ = 0;
};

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
    drill.start("GIULIA", 0, divisions);
    int wrong = 0;
    for (std::size_t i = 0; i < std::size(measures); ++i) {
        const Measure& m = measures[i];
        SCOPED_TRACE("reading " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(drill.open_at(m));
        PictureReader reader(drill);
        const std::string whole = reader.whole_millimetres();
        drill.harness.type(whole);
        // Moving the view leaves the field as typed; ← in the first view does nothing.
        drill.press(left_arrow);
        const std::string rest = reader.fraction();
        EXPECT_EQ(trimmed(drill.row(22).substr(44)), whole);
        const float measure
            = static_cast<float>(m.tens * 10 + m.units) + static_cast<float>(m.steps / static_cast<double>(divisions));
        EXPECT_EQ(format_number(std::stof(whole + rest)), format_number(measure)) << whole + rest;
        // Every fourth reading answered a least count too high, and told the measure.
        if (i % 4 == 2) {
            const float too_high = std::stof(whole + rest) + drill.state().caliper.least_count;
            for (std::size_t typed = 0; typed < whole.size(); ++typed) {
                drill.press(8);
            }
            drill.answer(trim_left(format_number(too_high)));
            ++wrong;
            EXPECT_EQ(verdict_of(drill), wrong_verdict + format_number(measure));
        } else {
            drill.answer(rest);
            EXPECT_EQ(verdict_of(drill), right_verdict);
        }
        drill.next();
    }
    EXPECT_EQ(trimmed(drill.row(3)), "NUMERO LETTURE: 10     NUMERO ERRORI: " + std::to_string(wrong));
}

INSTANTIATE_TEST_SUITE_P(Verniers, VernierRound, ::testing::Values(10, 50),
    [](const ::testing::TestParamInfo<int>& info) { return "Divisions" + std::to_string(info.param); });

} // namespace
