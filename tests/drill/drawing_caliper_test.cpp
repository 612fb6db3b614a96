// The caliper's overview and magnified view, drawn by the drill's own drawing
// routines on a mode 9 page and compared with pages drawn from the pixels
// written out in drawing_expected.h, with the reference images, and at the
// pixel positions each test names.

#include "drawing_expected.h"

#include "drill/drill.h"

#include <algorithm>
#include <vector>

namespace {

class CaliperDrawing : public ::testing::Test {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    ScreenImage& page = select_drill_mode(*runtime);
    DrillState& d = runtime->drill;

    void SetUp() override
    {
        place_caliper_as_the_drill_does(d);
    }

    void overview(bool opened, float opening_px)
    {
        draw_overview_frame(*runtime, opened ? 12 : 26);
        d.opening_px = opening_px;
        draw_overview_jaw(*runtime, opened);
    }

    void magnified(float tens, float units, float fraction)
    {
        d.tens = tens;
        d.units = units;
        d.fraction = fraction;
        draw_magnified_view(*runtime);
    }

    [[nodiscard]] int at(int x, int y) const { return colour_at(page, x, y); }

    // The columns of a pixel row that hold the colour, as first..last runs.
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
};

TEST_F(CaliperDrawing, ClosedOverview)
{
    overview(false, 0);
    ExpectedPage expected;
    draw_expected_overview(expected, 26, 0, false);
    EXPECT_TRUE(same_image(expected.image(), image_of_page(page)));
    EXPECT_TRUE(matches_golden("drill_overview_closed", image_of_page(page)));

    // Top edge of the beam from x 30 to 630 at y 20, and nothing of it beyond.
    for (int x = 30; x <= 630; ++x) {
        ASSERT_EQ(at(x, 20), 2) << "x=" << x;
    }
    EXPECT_EQ(at(29, 20), 0);
    EXPECT_EQ(at(631, 20), 0);
    // Vernier ticks every 7 pixels from 276 down to 136 hanging from y 110: long (to 125) on even ticks.
    std::vector<int> vernier_ticks;
    for (int x = 276; x >= 136; x -= 7) {
        vernier_ticks.push_back(x);
    }
    std::vector<int> at_118;
    for (int x = 101; x < 630; ++x) {
        if (at(x, 118) == 15) {
            at_118.push_back(x);
        }
    }
    std::sort(vernier_ticks.begin(), vernier_ticks.end());
    EXPECT_EQ(at_118, vernier_ticks);
    EXPECT_EQ(at(276, 125), 15);
    EXPECT_EQ(at(269, 121), 0);
    EXPECT_EQ(at(269, 120), 15);
    // Main-scale ticks from 136 to 586, 5 apart; long ones every 50 reach y 75.
    EXPECT_EQ(columns_in(100, 15).front(), 136);
    EXPECT_EQ(columns_in(100, 15).back(), 586);
    EXPECT_EQ(columns_in(100, 15).size(), 91U);
    EXPECT_EQ(columns_in(80, 15), (std::vector<int> { 136, 186, 236, 286, 336, 386, 436, 486, 536, 586 }));
    // Both jaws' inner edges on x 100; the object's point (100, 250) is covered by the moving jaw's edge drawn after it.
    for (int y = 110; y <= 270; ++y) {
        ASSERT_EQ(at(100, y), 2) << "y=" << y;
    }
    EXPECT_TRUE(columns_in(250, 9).empty());
    // The vernier plate: its lower edge at y 150 from 160 to 290.
    EXPECT_EQ(at(160, 150), 2);
    EXPECT_EQ(at(290, 150), 2);
    EXPECT_EQ(at(291, 150), 0);
}

TEST_F(CaliperDrawing, OpenedOverview)
{
    struct Case {
        const char* golden;
        float opening_px;
    };
    for (const Case c : { Case { "drill_overview_open_0", 0 }, Case { "drill_overview_open_78", 312 } }) {
        SCOPED_TRACE(c.golden);
        clear_screen(*runtime);
        overview(true, c.opening_px);
        ExpectedPage expected;
        draw_expected_overview(expected, 12, c.opening_px, true);
        EXPECT_TRUE(same_image(expected.image(), image_of_page(page)));
        EXPECT_TRUE(matches_golden(c.golden, image_of_page(page)));
        EXPECT_FLOAT_EQ(d.lens_x, 160 + c.opening_px);
        EXPECT_FLOAT_EQ(d.lens_y, 150);
        EXPECT_FLOAT_EQ(d.vernier_x, 290 + c.opening_px);
        EXPECT_FLOAT_EQ(d.vernier_y, 110);
    }
    // At 78 mm: main-scale ticks 122..572, the lens around (512, 135) reaching 412..612 and 55..215,
    // the object circle from 100 to 412 running off the bottom of the screen.
    EXPECT_EQ(columns_in(100, 15).front(), 122);
    EXPECT_EQ(columns_in(100, 15).back(), 572);
    EXPECT_EQ(columns_in(135, 12), (std::vector<int> { 412, 612 }));
    EXPECT_EQ(at(512, 55), 12);
    EXPECT_EQ(at(512, 215), 12);
    EXPECT_EQ(at(512, 54), 0);
    EXPECT_EQ(at(512, 216), 0);
    EXPECT_EQ(at(100, 250), 9); // the circle drawn over the fixed jaw's edge
    EXPECT_EQ(at(412, 250), 2); // the moving jaw's edge stands on the circle's right end
    EXPECT_EQ(at(411, 250), 0);
    EXPECT_FALSE(columns_in(349, 9).empty());
    // The vernier's ticks moved with the jaw: 276 + 312 = 588 down to 448.
    EXPECT_EQ(at(588, 125), 15);
    EXPECT_EQ(at(448, 125), 15);
}

TEST_F(CaliperDrawing, MagnifiedView)
{
    struct Case {
        const char* golden;
        int tens;
        int units;
        float fraction;
        int zero_x;
        int first_label_column; // vernier number 0 on row 20
    };
    const Case cases[] = {
        { "drill_magnified_0_00", 0, 0, 0.0F, 10, 2 },
        // 2 + 1 (from 0.55 on) + 2.4 × 9 = 24.6
        { "drill_magnified_9_95", 0, 9, 0.95F, 209, 25 },
        { "drill_magnified_78mm", 7, 8, 0.0F, 170, 21 }, // 2 + 19.2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        clear_screen(*runtime);
        magnified(static_cast<float>(c.tens), static_cast<float>(c.units), c.fraction);
        ExpectedPage expected;
        draw_expected_magnified_view(expected, c.tens, c.units, c.fraction);
        EXPECT_TRUE(same_image(expected.image(), image_of_page(page)));
        EXPECT_TRUE(matches_golden(c.golden, image_of_page(page)));

        // Main-scale ticks at 10 + 20k between the scales.
        std::vector<int> main_ticks;
        for (int k = 0; k <= 30; ++k) {
            main_ticks.push_back(10 + 20 * k);
        }
        EXPECT_EQ(columns_in(200, 15), main_ticks);
        // The vernier plate: zero edge, right edge 380 further, lower edge on y 280 and 281.
        EXPECT_EQ(at(c.zero_x, 221), 15);
        EXPECT_EQ(at(c.zero_x, 270), 15);
        EXPECT_EQ(at(c.zero_x + 380, 270), 15);
        EXPECT_EQ(at(c.zero_x + 381, 270), 0);
        EXPECT_EQ(at(c.zero_x - 1, 281), 0);
        EXPECT_EQ(at(c.zero_x + 190, 281), 15);
        EXPECT_EQ(at(c.zero_x + 381, 281), 0);
        // The beam's band y 30..33 to the right end of the screen.
        EXPECT_EQ(at(639, 30), 2);
        EXPECT_EQ(at(639, 33), 2);
        EXPECT_EQ(at(639, 34), 0);
        // Labels: the cells of the main-scale numbers on row 9 and of number 0 on row 20 hold glyph pixels.
        for (const int column : { 1, 26, 51, 77 }) {
            bool inked = false;
            for (int y = 112; y <= 125; ++y) {
                for (int x = 8 * (column - 1); x < 8 * column; ++x) {
                    inked = inked || at(x, y) == 15;
                }
            }
            EXPECT_TRUE(inked) << "column " << column;
        }
        bool zero_inked = false;
        for (int y = 266; y <= 279; ++y) {
            for (int x = 8 * (c.first_label_column - 1); x < 8 * c.first_label_column; ++x) {
                zero_inked = zero_inked || at(x, y) == 15;
            }
        }
        EXPECT_TRUE(zero_inked);
        EXPECT_EQ(d.label_text, "10"); // the last vernier number printed
    }
}

} // namespace
