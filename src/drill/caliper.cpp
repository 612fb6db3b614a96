#include "drill/caliper.h"

#include <cmath>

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

float measure_less_zero_error(const Caliper& caliper, float tens, float units, float fraction)
{
    if (caliper.zero_error_counts == 0) {
        return ((tens * 10) + units) + fraction;
    }
    const double divisions = static_cast<double>(caliper.divisions);
    const double counts = std::round((10 * static_cast<double>(tens) + static_cast<double>(units)) * divisions
                              + static_cast<double>(fraction) * divisions)
        - static_cast<double>(caliper.zero_error_counts);
    const double whole_mm = std::floor(counts / divisions);
    const float measure_tens = static_cast<float>(std::floor(whole_mm / 10));
    const float measure_units = static_cast<float>(whole_mm - 10 * static_cast<double>(measure_tens));
    const float measure_fraction = static_cast<float>((counts - whole_mm * divisions) / divisions);
    return ((measure_tens * 10) + measure_units) + measure_fraction;
}
