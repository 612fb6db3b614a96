#include "drill/caliper.h"

Caliper caliper_of_divisions(std::int32_t divisions)
{
    Caliper caliper;
    if (divisions == 10) {
        // 18 pixels against the main scale's 20: the neighbours of the
        // coinciding line stand two pixels off theirs.
        caliper.divisions = 10;
        caliper.vernier_span_mm = 9;
        caliper.least_count = 0.1F;
        caliper.tolerance = 0.05F;
        caliper.numbered_every = 1;
        caliper.division_px = 18;
        caliper.classic_columns = false;
        caliper.overview_tick_px = 14;
        caliper.zero_error_max_counts = 5;
    } else if (divisions == 50) {
        // A fiftieth of a millimetre shows only from 50 pixels a millimetre
        // on (49 against 50); the 2450 pixels of the vernier are seen in six
        // views 10 mm apart, the last reaching past its end.
        caliper.divisions = 50;
        caliper.vernier_span_mm = 49;
        caliper.least_count = 0.02F;
        caliper.tolerance = 0.01F;
        caliper.numbered_every = 5;
        caliper.millimetre_px = 50;
        caliper.division_px = 49;
        caliper.shown_mm = 12;
        caliper.views = 6;
        caliper.view_step_mm = 10;
        caliper.classic_columns = false;
        caliper.overview_tick_px = 2.8F;
        caliper.zero_error_max_counts = 25;
    }
    return caliper;
}
