// The drill's program with its readings opened at given measures and zero
// errors, whose views the real-window tests compare with the Linux drill's
// pictures of those measures; the program's own come from the clock.
//
// CALIBRO_TEST_READINGS lists the measures in millimetres, one a reading
// ("23.6 23.74"); each reading's opening is seeded with a number from which
// the drill's own draw gives the next of them in least counts of the
// command line's vernier. The readings after the list draw from the timer,
// as the program's do. A measure that no seed draws is named on standard
// error, and that reading draws from the timer.
//
// CALIBRO_TEST_ZERO_ERRORS lists the zero errors of the readings under
// --zero-error in millimetres ("-0.14"): at each reading's start the
// generator is set where the drill's draw of the zero error gives the next
// of them. Readings after the list draw theirs from where the last reading
// left the generator; a zero error that no state draws is named on
// standard error.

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
// `divisions`: "23.52" of 50 divisions is 23 × 50 + 26, "-0.14" is -7.
std::optional<int> least_counts(const std::string& signed_millimetres, int divisions)
{
    const bool negative = !signed_millimetres.empty() && signed_millimetres.front() == '-';
    const std::string millimetres = negative ? signed_millimetres.substr(1) : signed_millimetres;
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
    const int counts = std::stoi(whole) * divisions + hundredths / 100;
    return negative ? -counts : counts;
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

// A state of the generator from which the drill's draw of a zero error
// (its size, then its sign) gives `counts`. The state is left as it was.
std::optional<std::uint32_t> state_drawing_zero_error(DrillRuntime& runtime, int counts)
{
    const std::uint32_t state = runtime.clock.random_seed;
    const float most = static_cast<float>(runtime.drill.caliper.zero_error_max_counts);
    std::optional<std::uint32_t> found;
    for (std::uint32_t candidate = 0; candidate <= 0xFFFFFF && !found; ++candidate) {
        runtime.clock.random_seed = candidate;
        const double size = 1 + std::floor(most * next_random(runtime));
        const bool negative = next_random(runtime) < 0.5F;
        if ((negative ? -size : size) == counts) {
            found = candidate;
        }
    }
    runtime.clock.random_seed = state;
    return found;
}

std::vector<std::string> listed(const char* variable)
{
    std::vector<std::string> values;
    if (const char* list = std::getenv(variable)) {
        std::istringstream words(list);
        for (std::string word; words >> word;) {
            values.push_back(word);
        }
    }
    return values;
}

// The opening seed that draws each listed measure in turn, then the timer's.
class ListedMeasures {
public:
    double operator()(DrillRuntime& runtime)
    {
        if (next_ >= measures_.size()) {
            return timer_seconds(runtime);
        }
        const std::string& measure = measures_[next_++];
        const std::optional<int> counts = least_counts(measure, runtime.drill.caliper.divisions);
        const std::optional<double> seed = counts ? seed_drawing(runtime, *counts) : std::nullopt;
        if (!seed) {
            std::fprintf(stderr, "fixed_reading_program: no opening draws %s\n", measure.c_str());
            return timer_seconds(runtime);
        }
        return *seed;
    }

private:
    std::vector<std::string> measures_ = listed("CALIBRO_TEST_READINGS");
    std::size_t next_ = 0;
};

// At each reading's start, told on the drill's thread before the reading's
// first draw: the generator set to draw the next listed zero error.
class ListedZeroErrors {
public:
    explicit ListedZeroErrors(Runtime& runtime)
        : runtime_(runtime)
    {
    }

    void operator()(const DrillEvent& event)
    {
        if (event.kind != DrillEventKind::reading_started || next_ >= zero_errors_.size()) {
            return;
        }
        const std::string& zero_error = zero_errors_[next_++];
        const std::optional<int> counts = least_counts(zero_error, runtime_.drill.caliper.divisions);
        const std::optional<std::uint32_t> state = counts ? state_drawing_zero_error(runtime_, *counts) : std::nullopt;
        if (!state) {
            std::fprintf(stderr, "fixed_reading_program: no zero error draws %s\n", zero_error.c_str());
            return;
        }
        runtime_.clock.random_seed = *state;
    }

private:
    Runtime& runtime_;
    std::vector<std::string> zero_errors_ = listed("CALIBRO_TEST_ZERO_ERRORS");
    std::size_t next_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const CommandLine command = read_command_line(argc, argv);
    run_program(
        argc, argv,
        [&command](Runtime& runtime) {
            apply_drill_options(runtime.drill, command.drill);
            runtime.opening_seed = ListedMeasures();
            runtime.drill_event_observer = ListedZeroErrors(runtime);
        },
        command.start);
}
