// The verniers of 10 and 50 divisions drawn by the drill's routines: the
// overview's plate, and the magnified view, where every least count must
// show as the one vernier line that stands on a main-scale line while its
// neighbours stand at least a pixel off theirs; the 50-division vernier is
// seen in views along the scales. Whole pictures at fixed measures are
// kept as reference images, with a zero error of either sign too.

#include "drawing_expected.h"

#include "drill/drill.h"
#include "reading_support.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

class VernierDrawing : public ::testing::TestWithParam<int> {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    ScreenImage& page = select_drill_mode(*runtime);
    DrillState& d = runtime->drill;

    void SetUp() override
    {
        d.caliper = caliper_of_divisions(GetParam());
        place_caliper_as_the_drill_does(d);
    }

    void overview(bool opened, float opening_px)
    {
        clear_screen(*runtime);
        draw_overview_frame(*runtime, opened ? 12 : 26);
        d.opening_px = opening_px;
        draw_overview_jaw(*runtime, opened);
    }

    void magnified(int tens, int units, int steps, int view = 0)
    {
        clear_screen(*runtime);
        d.tens = static_cast<float>(tens);
        d.units = static_cast<float>(units);
        d.fraction = static_cast<float>(steps / static_cast<double>(d.caliper.divisions));
        d.view = static_cast<float>(view);
        draw_magnified_view(*runtime);
    }

    [[nodiscard]] int at(int x, int y) const { return colour_at(page, x, y); }

    [[nodiscard]] std::vector<int> columns_in(int y, int colour) const
    {
        std::vector<int> xs;
        for (int x = 0; x < 640; ++x) {
            if (at(x, y) == colour) {
                xs.push_back(x);
            }
        }
        return xs;
    }

    [[nodiscard]] std::string name(const std::string& what) const
    {
        return "drill_vernier" + std::to_string(GetParam()) + "_" + what;
    }

    [[nodiscard]] std::string text_row(int row) { return trimmed(row_text(page, row, 0)); }
};

TEST_P(VernierDrawing, OverviewPlateCarriesTheVernierTicksLongWhereNumbered)
{
    const Caliper& caliper = d.caliper;
    overview(false, 0);
    EXPECT_TRUE(matches_golden(name("overview_closed"), image_of_page(page)));
    // The ticks hang from y 110, from 276 down to the first long main-scale tick at 136.
    std::vector<int> expected;
    std::vector<int> long_ones;
    for (int n = 0; n <= caliper.divisions; ++n) {
        const int x = round_even(276 - caliper.overview_tick_px * static_cast<float>(n));
        expected.push_back(x);
        if (n % caliper.numbered_every == 0) {
            long_ones.push_back(x);
        }
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::sort(long_ones.begin(), long_ones.end());
    std::vector<int> at_118;
    std::vector<int> at_123;
    for (int x = 101; x < 630; ++x) {
        if (at(x, 118) == 15) {
            at_118.push_back(x);
        }
        if (at(x, 123) == 15) {
            at_123.push_back(x);
        }
    }
    EXPECT_EQ(at_118, expected);
    EXPECT_EQ(at_123, long_ones);
    EXPECT_EQ(expected.front(), 136);

    overview(true, 4 * 23);
    EXPECT_TRUE(matches_golden(name("overview_open_23"), image_of_page(page)));
    EXPECT_EQ(at(276 + 92, 125), 15);
    EXPECT_EQ(at(136 + 92, 125), 15);
}

// Lines of the vernier seen in the view: x of line n is zero_x + n × division_px.
struct SeenLines {
    std::set<int> on_main_lines;
    std::set<int> all;
};

TEST_P(VernierDrawing, EveryLeastCountShowsAsTheOneCoincidingLine)
{
    const Caliper& caliper = d.caliper;
    for (int steps = 0; steps < caliper.divisions; ++steps) {
        SCOPED_TRACE("fraction in least counts " + std::to_string(steps));
        SeenLines seen;
        for (int view = 0; view < caliper.views; ++view) {
            magnified(2, 3, steps, view);
            const std::vector<int> main = columns_in(200, 15);
            ASSERT_FALSE(main.empty());
            // Main-scale lines a millimetre apart at the view's scale.
            for (std::size_t i = 1; i < main.size(); ++i) {
                ASSERT_EQ(main[i] - main[i - 1], round_even(caliper.millimetre_px));
            }
            const float zero_x = d.zero_x;
            for (const int x : columns_in(230, 15)) {
                const float n = (static_cast<float>(x) - zero_x) / caliper.division_px;
                ASSERT_EQ(n, std::round(n)) << "a line at x " << x << " off the vernier's divisions";
                seen.all.insert(static_cast<int>(n));
                if (std::binary_search(main.begin(), main.end(), x)) {
                    seen.on_main_lines.insert(static_cast<int>(n));
                }
            }
        }
        // Every line was seen in some view; only line `steps` (and, at a
        // whole millimetre, the last) stands on a main-scale line.
        EXPECT_EQ(static_cast<int>(seen.all.size()), caliper.divisions + 1);
        std::set<int> coinciding { steps };
        if (steps == 0) {
            coinciding.insert(caliper.divisions);
        }
        EXPECT_EQ(seen.on_main_lines, coinciding);
    }
}

TEST_P(VernierDrawing, NumbersStandOnTheNumberedLines)
{
    const Caliper& caliper = d.caliper;
    magnified(2, 3, caliper.divisions / 2 + 1);
    EXPECT_TRUE(matches_golden(name("magnified_first_view"), image_of_page(page)));
    // The light-blue lines below the plate's ticks are the numbered ones.
    // The plate's edges are white over the first and the last.
    std::vector<int> numbered;
    std::vector<int> light_blue;
    for (int n = 0; n <= caliper.divisions; n += caliper.numbered_every) {
        const int x = round_even(d.zero_x + caliper.division_px * static_cast<float>(n));
        if (x >= 0 && x < 640) {
            numbered.push_back(x);
            if (n != 0 && n != caliper.divisions) {
                light_blue.push_back(x);
            }
        }
    }
    EXPECT_EQ(columns_in(263, 9), light_blue);
    EXPECT_EQ(at(numbered.front(), 263), 15);
    // Each number (0, 1, 2 …) centred on its line on row 20, the main scale's centimetres on row 9.
    const std::string vernier_numbers = text_row(20);
    for (std::size_t j = 0; j < numbered.size(); ++j) {
        const std::string number = std::to_string(j);
        const int x = numbered[j];
        const int column = static_cast<int>(std::floor((x - 4.0 * number.size() + 4) / 8)) + 1;
        EXPECT_EQ(vernier_numbers.substr(static_cast<std::size_t>(column - 1), number.size()), number)
            << "number " << j << " at x " << x << " in '" << vernier_numbers << "'";
    }
    const std::string main_numbers = text_row(9);
    EXPECT_NE(main_numbers.find('2'), std::string::npos) << main_numbers;
    EXPECT_NE(main_numbers.find('3'), std::string::npos) << main_numbers;
}

INSTANTIATE_TEST_SUITE_P(Verniers, VernierDrawing, ::testing::Values(10, 50),
    [](const ::testing::TestParamInfo<int>& info) { return "Divisions" + std::to_string(info.param); });

TEST(VernierDrawing50, TheViewsAreNamedAndTheLastShowsTheVerniersEnd)
{
    TestPlatform platform;
    const auto runtime = make_test_runtime(platform);
    ScreenImage& page = select_drill_mode(*runtime);
    DrillState& d = runtime->drill;
    d.caliper = caliper_of_divisions(50);
    d.scale_top = 80;
    d.label_row = 9;
    d.tens = 2;
    d.units = 3;
    d.fraction = static_cast<float>(37 / 50.0);
    struct Case {
        int view;
        const char* named;
    };
    const Case cases[] = {
        { 0, "VISTA 1 DI 6: SCALA DA 20 A 32 MM    \x1B \x1A SPOSTANO LA VISTA" },
        { 3, "VISTA 4 DI 6: SCALA DA 50 A 62 MM    \x1B \x1A SPOSTANO LA VISTA" },
        { 5, "VISTA 6 DI 6: SCALA DA 70 A 82 MM    \x1B \x1A SPOSTANO LA VISTA" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        clear_screen(*runtime);
        d.view = static_cast<float>(c.view);
        draw_magnified_view(*runtime);
        EXPECT_EQ(trimmed(row_text(page, 5, 0)), c.named);
        if (c.view == 5) {
            EXPECT_TRUE(matches_golden("drill_vernier50_magnified_last_view", image_of_page(page)));
            // The plate's right edge: 10 + 50 × 3.74 + 2450 − 2500 = 147.
            EXPECT_EQ(colour_at(page, 147, 262), 15);
            EXPECT_EQ(colour_at(page, 148, 262), 0);
            EXPECT_EQ(colour_at(page, 147, 281), 15);
            EXPECT_EQ(colour_at(page, 148, 281), 0);
            // The main scale numbered 7 and 8 at its long ticks (x 10 and 510).
            EXPECT_EQ(trimmed(row_text(page, 9, 0)).find('7'), 1U);
        }
    }
}

// A caliper with a zero error, in the four pictures of a reading: the
// closed overview, the closed caliper magnified with the lines that tell
// the error's sign, the opened overview and the reading's magnified view,
// which shows the measure plus the error (the 50-division one also moved
// on to the view of its coinciding line).
struct ZeroErrorCase {
    const char* name;
    int divisions;
    int zero_counts;
    Measure measure;
    const char* measure_name;
    int panned_view;
};

const ZeroErrorCase zero_error_cases[] = {
    { "drill_zero_error_plus", 20, 5, { 2, 3, 9 }, "23_45", 0 },
    { "drill_zero_error_minus", 20, -3, { 2, 3, 9 }, "23_45", 0 },
    { "drill_vernier10_zero_error_plus", 10, 3, { 2, 3, 6 }, "23_6", 0 },
    { "drill_vernier50_zero_error_minus", 50, -7, { 2, 3, 37 }, "23_74", 3 },
};

void PrintTo(const ZeroErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class ZeroErrorDrawing : public ::testing::TestWithParam<ZeroErrorCase> {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    ScreenImage& page = select_drill_mode(*runtime);
    DrillState& d = runtime->drill;
    const ZeroErrorCase& c = GetParam();

    void SetUp() override
    {
        d.caliper = caliper_of_divisions(c.divisions);
        d.zero_error = true;
        d.caliper.zero_error_counts = static_cast<float>(c.zero_counts);
        place_caliper_as_the_drill_does(d);
    }

    [[nodiscard]] std::string name(const std::string& what) const { return std::string(c.name) + "_" + what; }

    [[nodiscard]] std::vector<int> columns_in(int y, int colour) const
    {
        std::vector<int> xs;
        for (int x = 0; x < 640; ++x) {
            if (colour_at(page, x, y) == colour) {
                xs.push_back(x);
            }
        }
        return xs;
    }

    // The overview's first vernier tick, which stands at 136 on a true zero.
    [[nodiscard]] int first_vernier_tick() const
    {
        for (int x = 101; x < 630; ++x) {
            if (colour_at(page, x, 118) == 15) {
                return x;
            }
        }
        return -1;
    }

    // How many pixels the vernier's zero stands right of the main scale's
    // zero, the tick that row 9 numbers "0"; -1000 when none is numbered so.
    [[nodiscard]] int zero_offset_px()
    {
        const std::string numbers = row_text(page, 9, 0);
        const std::vector<int> ticks = columns_in(200, 15);
        for (std::size_t column = 0; column < numbers.size(); ++column) {
            const bool alone = (column == 0 || numbers[column - 1] == ' ')
                && (column + 1 == numbers.size() || numbers[column + 1] == ' ');
            if (numbers[column] != '0' || !alone) {
                continue;
            }
            // A number's cell stands on its tick, or (the 1/20 mm caliper's
            // columns) just left of it.
            const int centre = 8 * static_cast<int>(column) + 4;
            for (const int x : ticks) {
                if (std::abs(x - centre) <= 8) {
                    return columns_in(281, 15).front() - x;
                }
            }
        }
        return -1000;
    }

    // The vernier line that stands on a main-scale line in this view, or -1.
    [[nodiscard]] int coinciding_line() const
    {
        const std::vector<int> main = columns_in(200, 15);
        for (const int x : columns_in(230, 15)) {
            if (std::binary_search(main.begin(), main.end(), x)) {
                const int line
                    = static_cast<int>(std::lround((static_cast<float>(x) - d.zero_x) / d.caliper.division_px));
                return line == d.caliper.divisions ? 0 : line;
            }
        }
        return -1;
    }

    // The reading's vernier where the measure plus the zero error puts it.
    void place_reading(int view)
    {
        const int counts = (c.measure.tens * 10 + c.measure.units) * c.divisions + c.measure.steps + c.zero_counts;
        d.tens = static_cast<float>(counts / (10 * c.divisions));
        d.units = static_cast<float>(counts / c.divisions % 10);
        d.fraction = static_cast<float>((counts % c.divisions) / static_cast<double>(c.divisions));
        d.view = static_cast<float>(view);
    }
};

TEST_P(ZeroErrorDrawing, EveryPictureShowsTheErrorsLeastCountsOnItsSide)
{
    const Caliper& caliper = d.caliper;
    const int sign = c.zero_counts > 0 ? 1 : -1;

    clear_screen(*runtime);
    draw_overview_frame(*runtime, 26);
    d.opening_px = 0;
    draw_overview_jaw(*runtime, false);
    EXPECT_TRUE(matches_golden(name("overview_closed"), image_of_page(page)));
    // Five overview pixels a millimetre, and never less than one.
    const int overview_shift
        = std::max(1, round_even(5 * static_cast<float>(std::abs(c.zero_counts)) * caliper.least_count));
    EXPECT_EQ(first_vernier_tick(), 136 + sign * overview_shift);

    clear_screen(*runtime);
    draw_closed_zero_error_view(*runtime);
    EXPECT_TRUE(matches_golden(name("closed_magnified"), image_of_page(page)));
    EXPECT_EQ(
        zero_offset_px(), round_even(static_cast<float>(c.zero_counts) * caliper.least_count * caliper.millimetre_px));
    EXPECT_EQ(trimmed(row_text(page, 1, 0)), "      CALIBRO CHIUSO: LO ZERO DEL NONIO NON E' SULLO ZERO DELLA SCALA");
    EXPECT_EQ(
        trimmed(row_text(page, 22, 0)), "  A BECCHI CHIUSI IL NONIO LEGGE L'ERRORE DI ZERO (NEGATIVO SE A SINISTRA).");
    EXPECT_EQ(trimmed(row_text(page, 23, 0)), "  LA MISURA E' LA LETTURA MENO L'ERRORE DI ZERO.");
    if (c.zero_counts > 0) {
        EXPECT_EQ(coinciding_line(), c.zero_counts);
    }

    clear_screen(*runtime);
    draw_overview_frame(*runtime, 12);
    d.opening_px = static_cast<float>(4 * (c.measure.tens * 10 + c.measure.units));
    draw_overview_jaw(*runtime, true);
    EXPECT_TRUE(matches_golden(name("overview_open_23"), image_of_page(page)));
    EXPECT_EQ(first_vernier_tick(), 136 + 92 + sign * overview_shift);

    clear_screen(*runtime);
    place_reading(0);
    draw_reading_view(*runtime);
    EXPECT_TRUE(matches_golden(name("magnified_") + c.measure_name, image_of_page(page)));
    EXPECT_EQ(trimmed(row_text(page, 2, 0)), "ERRORE DI ZERO: LA MISURA E' LA LETTURA MENO L'ERRORE DI ZERO");
    const int reading_line = (c.measure.steps + c.zero_counts + c.divisions) % c.divisions;
    if (c.panned_view == 0) {
        EXPECT_EQ(coinciding_line(), reading_line);
    } else {
        EXPECT_EQ(coinciding_line(), -1);
        clear_screen(*runtime);
        place_reading(c.panned_view);
        draw_reading_view(*runtime);
        EXPECT_TRUE(matches_golden(
            name("magnified_") + c.measure_name + "_view_" + std::to_string(c.panned_view + 1), image_of_page(page)));
        EXPECT_EQ(coinciding_line(), reading_line);
    }
}

INSTANTIATE_TEST_SUITE_P(ZeroErrors, ZeroErrorDrawing, ::testing::ValuesIn(zero_error_cases),
    [](const ::testing::TestParamInfo<ZeroErrorCase>& info) { return std::string(info.param.name).substr(6); });

} // namespace
