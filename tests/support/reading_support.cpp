/*
 * Reads text back from a page's pixels by matching each character cell with the glyph table, and
 * plays the drill with measures known in advance. The drill's seed depends on the clock, so the
 * test moves the clock to a moment that gives the wanted draw. After the start, each reading is
 * opened, answered and dismissed in that order; press settles the harness after its key, before
 * the next step.
 */
#include "reading_support.h"

#include "drill/drill_options.h"
#include "input/clock_random.h"
#include "screen/glyphs.h"
#include "screen/screen_mode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <unordered_map>

namespace {

// A cell's ink, one byte per pixel row with bit 7 the leftmost pixel, rows
// 0..7 in `upper` and 8..15 in `lower` (row 0 in the lowest byte). Two words
// compare without memcmp, which a fuzz build would record on every lookup.
struct CellBits {
    std::uint64_t upper = 0;
    std::uint64_t lower = 0;
    void set(int row, int column)
    {
        std::uint64_t& word = row < 8 ? upper : lower;
        // Row 9, column 2 sets 0x20 << 8 in `lower`. The mask is widened to 64 bits before the
        // shift, which reaches 56 for rows 7 and 15.
        word |= std::uint64_t { 0x80U >> column } << ((row % 8) * 8);
    }
    bool operator==(const CellBits&) const = default;
};

struct CellBitsHash {
    std::size_t operator()(const CellBits& bits) const
    {
        // Without the multiplication, a cell whose two halves are equal would hash like a blank
        // one.
        return std::hash<std::uint64_t> {}(bits.upper * 0x9E3779B97F4A7C15ULL ^ bits.lower);
    }
};

using GlyphCodes = std::unordered_map<CellBits, char, CellBitsHash>;

// The code whose glyph a cell's bits show, for cells of 14 (glyph rows
// 1..14) or 16 pixel rows: a blank cell is a space, otherwise the lowest code
// with that glyph.
const GlyphCodes& glyph_codes(int cell_height)
{
    const auto make = [](int height) {
        const int first_glyph_row = height == 16 ? 0 : 1;
        GlyphCodes codes;
        // emplace keeps an entry that is already there, so the blank must go in before the loop,
        // and the codes must run upwards for the lowest to win.
        codes.emplace(CellBits {}, ' ');
        for (int code = 1; code < 256; ++code) {
            CellBits bits;
            for (int r = 0; r < height; ++r) {
                for (int n = 0; n < 8; ++n) {
                    // One byte per pixel, 128 per code: row 2, column 3 of code 65 is at 65 × 128
                    // + 2 × 8 + 3 = 8339.
                    if (glyphs_8x16[static_cast<std::size_t>(code) * 128
                            + static_cast<std::size_t>(first_glyph_row + r) * 8 + static_cast<std::size_t>(n)]
                        != 0) {
                        bits.set(r, n);
                    }
                }
            }
            codes.emplace(bits, static_cast<char>(code));
        }
        return codes;
    };
    static const GlyphCodes fourteen = make(14);
    static const GlyphCodes sixteen = make(16);
    return cell_height == 16 ? sixteen : fourteen;
}

} // namespace

std::string row_text(const ScreenImage& page, int row, std::uint8_t background, int first_column, int count)
{
    const int cell_height = page.font == 16 ? 16 : 14;
    const auto& codes = glyph_codes(cell_height);
    std::string text;
    for (int column = first_column; column < first_column + count; ++column) {
        // Rows and columns count from 1: row 2, column 3 with 14-row cells starts at x = 16, y =
        // 14. The cells asked for must lie on the page.
        const int x0 = (column - 1) * 8;
        const int y0 = (row - 1) * cell_height;
        CellBits bits;
        for (int r = 0; r < cell_height; ++r) {
            const std::uint8_t* pixel
                = &page.pixels[static_cast<std::size_t>(y0 + r) * page.width + static_cast<std::size_t>(x0)];
            for (int n = 0; n < 8; ++n) {
                if (pixel[n] != background) {
                    bits.set(r, n);
                }
            }
        }
        const auto found = codes.find(bits);
        text += found != codes.end() ? found->second : '?';
    }
    return text;
}

int ink_of_cell(const ScreenImage& page, int row, int column, std::uint8_t background)
{
    const int cell_height = page.font == 16 ? 16 : 14;
    for (int y = (row - 1) * cell_height; y < row * cell_height; ++y) {
        for (int x = (column - 1) * 8; x < column * 8; ++x) {
            const std::uint8_t pixel
                = page.pixels[static_cast<std::size_t>(y) * page.width + static_cast<std::size_t>(x)];
            if (pixel != background) {
                return pixel;
            }
        }
    }
    return -1;
}

std::string trimmed(std::string text)
{
    // For an empty or all-blank text the search gives npos, and npos + 1 wraps to 0, so the whole
    // text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

RgbImage crop_rows(const RgbImage& image, int first_row, int last_row, int cell_height)
{
    RgbImage crop;
    crop.width = image.width;
    crop.height = (last_row - first_row + 1) * cell_height;
    const auto begin = image.pixels.begin() + static_cast<std::ptrdiff_t>((first_row - 1) * cell_height * image.width);
    crop.pixels.assign(begin, begin + static_cast<std::ptrdiff_t>(crop.height * image.width));
    return crop;
}

void ReadingDrill::press(std::uint32_t code)
{
    harness.press(code);
    (void)harness.settle();
}

void ReadingDrill::start(std::string_view name, int plus_presses, DrillOptions options)
{
    apply_drill_options(harness.runtime->drill, options);
    harness.start();
    harness.finish_animation();
    // One key ends the opening animation, one passes the title.
    press(' ');
    press(' ');
    harness.type(name);
    press(13);
    press('S');
    for (int i = 0; i < plus_presses; ++i) {
        press('+');
    }
    press('S');
}

void ReadingDrill::open_at(const Measure& measure, const std::function<void()>& at_zero_view)
{
    Runtime& live = *harness.runtime;
    // A twin runtime on the same clock base draws as the drill will from a given moment.
    TestPlatform twin_platform;
    const auto twin = make_test_runtime(twin_platform);
    set_clock_base(*twin);
    // With another clock base the same moment would give the twin another seed than the drill's.
    ASSERT_EQ(twin->clock.start_ms, live.clock.start_ms);
    ASSERT_EQ(twin->clock.start_clock, live.clock.start_clock);
    const int wanted_units = measure.tens * 10 + measure.units;
    const float divisions = static_cast<float>(live.drill.caliper.divisions);
    // Far enough on that the closed caliper's five seconds are over.
    std::uint32_t moment = harness.platform.clock.milliseconds.load() + 6000;
    for (;; moment += 50) {
        ASSERT_LT(moment, 80'000'000U) << "no moment draws the measure";
        twin_platform.clock.milliseconds = moment;
        // The draws of the try before have moved the twin's random state on; each try starts again
        // from the live drill's.
        twin->clock.random_seed = live.clock.random_seed;
        seed_random(*twin, timer_seconds(*twin));
        const float product = 112.0F * (next_random(*twin) * 80.0F);
        // A draw of 0.3 gives floor(112 × 24 / 114) = 23 millimetres, and with 20 divisions a
        // second draw of 0.47 gives floor(9.4) = 9 steps: the measure { 2, 3, 9 }. Draws below 1
        // reach 78 millimetres at most; a larger measure runs the search to its limit.
        const double units = std::floor(product / 114.0F);
        const double steps = std::floor(divisions * next_random(*twin));
        if (units == wanted_units && steps == measure.steps) {
            break;
        }
    }
    harness.platform.clock.milliseconds = moment;
    wake_drill(live.wakeup);
    (void)harness.settle();
    if (live.drill.zero_error) {
        if (at_zero_view) {
            at_zero_view();
        }
        press(' ');
    }
    press(' ');
    // The search above repeats the drill's draw; the drill must agree.
    const DrillState& d = state();
    if (live.drill.zero_error) {
        // In least counts: with 20 divisions and an error of 2, the measure { 2, 3, 9 } stands at
        // 23 millimetres and 11 counts, and 460 + 11 - 2 = 469 = 23 × 20 + 9. Rounding removes the
        // float's inexactness.
        const double counts
            = (10.0 * d.tens + d.units) * divisions + std::round(d.fraction * divisions) - d.caliper.zero_error_counts;
        ASSERT_EQ(counts, (10.0 * measure.tens + measure.units) * divisions + measure.steps);
        return;
    }
    ASSERT_EQ(d.tens, static_cast<float>(measure.tens));
    ASSERT_EQ(d.units, static_cast<float>(measure.units));
    ASSERT_EQ(d.fraction, static_cast<float>(measure.steps / static_cast<double>(divisions)));
}

void ReadingDrill::answer(std::string_view typed)
{
    harness.type(typed);
    // "12.3" has four bytes and needs Enter; "23.45" fills all five and goes without.
    if (typed.size() < 5) {
        press(13);
    }
    press('S');
}

void ReadingDrill::next()
{
    press(' ');
}

std::string ReadingDrill::row(int row)
{
    std::lock_guard lock(harness.runtime->screen.pixel_lock);
    return row_text(*visible_image(*harness.runtime), row, 0);
}

// With 20 divisions { 2, 3, 9 } is 23 + 9 / 20 = 23.45. The wrong answers are slips: 0.50 typed as
// 5, 78.95 as 78.9, 45.60 as 45.65 and 31.70 as 31.07.
const std::array<PlannedReading, 10> mixed_run { {
    { { 0, 7, 1 }, "7.05" }, // right
    { { 0, 0, 10 }, "5" }, // wrong
    { { 2, 3, 9 }, "23.45" }, // right
    { { 7, 8, 19 }, "78.9" }, // wrong
    { { 1, 2, 6 }, "12.3" }, // right
    { { 4, 5, 12 }, "45.65" }, // wrong
    { { 0, 3, 0 }, "3" }, // right
    { { 6, 0, 3 }, "60.15" }, // right
    { { 3, 1, 14 }, "31.07" }, // wrong
    { { 5, 4, 5 }, "54.25" }, // right
} };

void run_mixed_readings(ReadingDrill& drill, std::string_view name)
{
    drill.start(name);
    for (const PlannedReading& reading : mixed_run) {
        drill.open_at(reading.measure);
        drill.answer(reading.typed);
        drill.next();
    }
}
