#pragma once
// Helpers of the reading, statistics, report, exit and printing tests: the text of a
// page read back from its glyphs, and a drill run whose random measures the
// test chooses by moving the clock to a moment whose seed draws them.

#include "drill/drill_options.h"
#include "drill_harness.h"
#include "screen/screen_mode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A reading's opening: tens × 10 + units millimetres and `steps` least
// counts of the drill's caliper (twentieths of a millimetre by default).
struct Measure {
    int tens = 0;
    int units = 0;
    int steps = 0;
};

// The characters of text row `row` from `first_column` on, recognised by
// their glyphs (8 × 14 cells use glyph rows 1..14, 8 × 16 cells all 16).
// Ink is every pixel that is not `background`; a blank cell reads as a space,
// a cell that matches no glyph as '?'.
[[nodiscard]] std::string row_text(
    const ScreenImage& page, int row, std::uint8_t background, int first_column = 1, int count = 80);
// The first ink colour of a cell, or -1 for a blank cell.
[[nodiscard]] int ink_of_cell(const ScreenImage& page, int row, int column, std::uint8_t background);
// The same row with trailing spaces removed.
[[nodiscard]] std::string trimmed(std::string text);
// Rows first_row..last_row of an image (1-based text rows of `cell_height` pixels).
[[nodiscard]] RgbImage crop_rows(const RgbImage& image, int first_row, int last_row, int cell_height = 14);

class ReadingDrill {
public:
    // Starts the drill with the options (the plain drill's when none are
    // given) and goes through title, name and count screens:
    // `plus_presses` presses of "+" choose 10 × (1 + plus_presses) readings.
    void start(std::string_view name, int plus_presses = 0, DrillOptions options = {});
    // With the closed caliper of a reading on view: moves the clock to a
    // moment whose seed draws `measure`, lets the closed caliper's zero
    // error (when it has one) and the opened caliper pass, and returns when
    // the drill waits for the answer. With a zero error the drill's tens,
    // units and fraction are where the vernier stands, the measure plus the
    // error.
    // `at_zero_view` runs while the closed caliper's magnified view is up.
    void open_at(const Measure& measure, const std::function<void()>& at_zero_view = {});
    // Types the answer (Enter when it is shorter than five bytes) and "S".
    void answer(std::string_view typed);
    // The key after the verdict.
    void next();
    void press(std::uint32_t code);
    // Text of a row of the visible page (background colour 0).
    [[nodiscard]] std::string row(int row);
    [[nodiscard]] DrillState& state() { return harness.runtime->drill; }
    [[nodiscard]] std::vector<RecordedPage> platform_pages() const { return harness.platform.printer.pages(); }

    DrillHarness harness;
};

// A reading of a planned run: the measure the drill draws and the answer typed.
struct PlannedReading {
    Measure measure;
    const char* typed;
};

// Ten readings, six right and four wrong, with right and wrong alternating so
// that a pairing of answers with measures by position would show wrong
// measures. Its printed report is kept as tests/golden/drill_report_page.png.
extern const std::array<PlannedReading, 10> mixed_run;

// Starts the drill for the name (its bytes typed as keys) and plays the
// mixed run, each verdict dismissed: the drill ends at its statistics.
void run_mixed_readings(ReadingDrill& drill, std::string_view name = "MARIO");
