#pragma once
// The caliper a reading shows, as data: its vernier, the least count it
// reads to, the verdict's tolerance, and how the overview and the magnified
// view draw it. Every drawing, the random measure, the verdict and the
// report take the record; the default is the 1/20 mm caliper the drill has
// always drawn, and drawing from it gives the drill's own pictures.

#include <cstdint>

struct Caliper {
    // Vernier lines after the zero, and the main-scale millimetres they span.
    std::int32_t divisions = 20;
    float vernier_span_mm = 19;
    float least_count = 0.05F;
    // An answer closer than this to the measure is right. Half a least count
    // for the added verniers; the 1/20 mm caliper keeps its 0.01 mm.
    float tolerance = 0.01F;
    // Every n-th vernier line is long and carries its number of tenths.
    std::int32_t numbered_every = 2;

    // The magnified view: pixels per main-scale millimetre and per vernier
    // division, and the main-scale millimetres drawn after the first tick.
    float millimetre_px = 20;
    float division_px = 19;
    std::int32_t shown_mm = 30;
    // A vernier longer than the screen is seen in views, ← and → moving
    // `view_step_mm` along the scales; one view needs no moving.
    std::int32_t views = 1;
    float view_step_mm = 0;
    // The 1/20 mm caliper places its numbers by its own column rule; the
    // others centre each number on its line.
    bool classic_columns = true;

    // The overview: pixels between the vernier's ticks, 20 of them always
    // spanning 140 pixels.
    float overview_tick_px = 7;

    // This reading's zero error in least counts, what the closed caliper
    // reads (0 without the option), and the largest there is, half a
    // millimetre.
    float zero_error_counts = 0;
    std::int32_t zero_error_max_counts = 10;
};

// The zero error in millimetres.
[[nodiscard]] inline float zero_error_mm(const Caliper& caliper)
{
    return caliper.zero_error_counts * caliper.least_count;
}

// The measure where the vernier stands at tens × 10 + units + fraction,
// less the zero error: summed from the measure's own whole millimetres and
// fraction as a reading without a zero error is, so that it shows as such a
// reading does (0, not the 1.490116E-08 that the reading's own sums leave
// when the vernier stands at -0.08 mm with that error).
[[nodiscard]] float measure_less_zero_error(const Caliper& caliper, float tens, float units, float fraction);

// The three verniers: 10, 20 (the default) or 50 divisions over 9, 19 or
// 49 mm. Any other number gives the default.
[[nodiscard]] Caliper caliper_of_divisions(std::int32_t divisions);

[[nodiscard]] inline bool is_default_caliper(const Caliper& caliper)
{
    return caliper.divisions == 20;
}
