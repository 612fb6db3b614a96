// The drill's program with its readings opened at given measures: the
// real-window tests compare its opened and magnified views with the Linux
// drill's pictures, which the program's own measures, drawn from the clock,
// could not be.
//
// CALIBRO_TEST_READINGS lists the measures in millimetres, one a reading
// ("23.6 23.74"); each reading's opening is seeded with a number from which
// the drill's own draw gives the next of them in least counts of the
// command line's vernier. The readings after the list draw from the timer,
// as the program's do. A measure that no seed draws is named on standard
// error, and that reading draws from the timer.

#include "display/command_line.h"
#include "display/program.h"
#include "drill/drill_options.h"
#include "input/clock_random.h"
#include "runtime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Millimetres with up to two decimals, as least counts of a vernier of
// `divisions`: "23.52" of 50 divisions is 23 × 50 + 26.
std::optional<int> least_counts(const std::string& millimetres, int divisions)
{
    const std::size_t point = millimetres.find('.');
    const std::string whole = millimetres.substr(0, point);
    std::string decimals = point == std::string::npos ? "" : millimetres.substr(point + 1);
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos
        || decimals.find_first_not_of("0123456789") != std::string::npos || decimals.size() > 2) {
        return std::nullopt;
    }
    decimals.resize(2, '0');
    const int hundredths = std::stoi(decimals) * divisions;
    if (hundredths % 100 != 0) {
        return std::nullopt;
    }
    return std::stoi(whole) * divisions + hundredths / 100;
}

// The drill's draw of an opening after `seed_random(x)`: the millimetres
// from the first number, the least counts from the second, in the drill's
// own single-precision arithmetic. The state of the generator is left as it was.
int counts_drawn_from(DrillRuntime& runtime, double x)
{
    const std::uint32_t state = runtime.clock.random_seed;
    const DrillState& d = runtime.drill;
    const float divisions = static_cast<float>(d.caliper.divisions);
    seed_random(runtime, x);
    const float product = (1 + d.tick) * (next_random(runtime) * 80);
    const double millimetres = std::floor(product / (3 + d.tick));
    const double counts = std::floor(divisions * next_random(runtime));
    runtime.clock.random_seed = state;
    return static_cast<int>(millimetres) * d.caliper.divisions + static_cast<int>(counts);
}

// A number the timer could give (whole ticks of 1/18.2 s in a day, in
// single precision) from which the drill draws `counts`.
std::optional<double> seed_drawing(DrillRuntime& runtime, int counts)
{
    for (int tick = 0; tick < 1572480; ++tick) {
        const double x = static_cast<double>(static_cast<float>(tick / 18.2));
        if (counts_drawn_from(runtime, x) == counts) {
            return x;
        }
    }
    return std::nullopt;
}

std::vector<std::string> listed_readings()
{
    std::vector<std::string> readings;
    if (const char* listed = std::getenv("CALIBRO_TEST_READINGS")) {
        std::istringstream words(listed);
        for (std::string word; words >> word;) {
            readings.push_back(word);
        }
    }
    return readings;
}

} // namespace

int main(int argc, char** argv)
{
    const CommandLine command = read_command_line(argc, argv);
    run_program(
        argc, argv,
        [&command](Runtime& runtime) {
            apply_drill_options(runtime.drill, command.drill);
            runtime.opening_seed
                = [readings = listed_readings(), next = std::size_t { 0 }](DrillRuntime& drill) mutable {
                      if (next >= readings.size()) {
                          return timer_seconds(drill);
                      }
                      const std::string& measure = readings[next++];
                      const std::optional<int> counts = least_counts(measure, drill.drill.caliper.divisions);
                      const std::optional<double> seed = counts ? seed_drawing(drill, *counts) : std::nullopt;
                      if (!seed) {
                          std::fprintf(stderr, "fixed_reading_program: no opening draws %s\n", measure.c_str());
                          return timer_seconds(drill);
                      }
                      return *seed;
                  };
        },
        command.start);
}
