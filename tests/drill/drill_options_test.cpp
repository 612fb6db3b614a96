// The drill's options read from names and values, as the command line and
// the page's link hand them over: what each gives, and the one sentence
// that refuses a malformed one.

#include "drill/drill_options.h"
#include "drill/drill_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <utility>
#include <vector>

namespace {

// A bare name carries no value at all, which the reader keeps apart from an empty one: zero-error
// as a flag turns the zero error on, while zero-error= is refused.
GivenOption flag(std::string_view name, std::string_view as_written)
{
    return { name, std::nullopt, as_written };
}

// The written form is passed apart from name and value because the same pair can arrive with or
// without leading dashes, and a complaint quotes it as it came. Nothing here checks that the three
// agree, so a new row must keep them in step.
GivenOption valued(std::string_view name, std::string_view value, std::string_view as_written)
{
    return { name, value, as_written };
}

// A refusal discards the whole list, not just the bad option: vernier=10 followed by Vernier
// leaves 20 divisions, so each row with a complaint expects the defaults.
TEST(DrillOptions, ReadsTheOptionsOrRefusesTheFirstMalformedOneQuotingIt)
{
    struct Case {
        std::vector<GivenOption> given;
        int divisions;
        // Empty when the options are accepted.
        std::string complaint;
        // Defaulted so that rows about the vernier can leave both switches out. A row that sets
        // only explain must still write false for this one first.
        bool zero_error = false;
        bool explain = false;
    };
    // The rows also fix the order of the checks. In vernier=50 followed by vernier=x the complaint
    // is about the repetition, so that is looked at before the value. A count is matched as text,
    // since 050 is refused although it equals 50, and a line break inside a value is quoted as a
    // question mark, which keeps the complaint on one line.
    const Case cases[] = {
        { {}, 20, "" },
        { { valued("vernier", "10", "--vernier=10") }, 10, "" },
        { { valued("vernier", "20", "vernier=20") }, 20, "" },
        { { valued("vernier", "50", "vernier=50") }, 50, "" },
        { { valued("vernier", "15", "--vernier=15") }, 20, "'--vernier=15': the vernier has 10, 20 or 50 divisions" },
        { { valued("vernier", "abc", "vernier=abc") }, 20, "'vernier=abc': the vernier has 10, 20 or 50 divisions" },
        { { valued("vernier", "", "vernier=") }, 20, "'vernier=': the vernier has 10, 20 or 50 divisions" },
        { { valued("vernier", "050", "vernier=050") }, 20, "'vernier=050': the vernier has 10, 20 or 50 divisions" },
        { { flag("vernier", "vernier") }, 20, "'vernier': the vernier has 10, 20 or 50 divisions" },
        { { valued("vernier", "10", "vernier=10"), valued("vernier", "10", "vernier=10") }, 20,
            "'vernier=10': vernier is given twice" },
        { { valued("vernier", "50", "vernier=50"), valued("vernier", "x", "vernier=x") }, 20,
            "'vernier=x': vernier is given twice" },
        { { flag("zoom", "zoom") }, 20, "'zoom': not an option of the drill" },
        { { valued("vernier", "10", "vernier=10"), flag("Vernier", "Vernier") }, 20,
            "'Vernier': not an option of the drill" },
        { { valued("vernier", "1\n0", "vernier=1\n0") }, 20, "'vernier=1?0': the vernier has 10, 20 or 50 divisions" },
        { { flag("zero-error", "zero-error") }, 20, "", true },
        { { flag("zero-error", "zero-error"), valued("vernier", "50", "vernier=50") }, 50, "", true },
        { { valued("zero-error", "", "zero-error=") }, 20, "'zero-error=': zero-error takes no value" },
        { { valued("zero-error", "yes", "--zero-error=yes") }, 20, "'--zero-error=yes': zero-error takes no value" },
        { { flag("zero-error", "zero-error"), flag("zero-error", "zero-error") }, 20,
            "'zero-error': zero-error is given twice" },
        { { flag("explain", "explain"), valued("vernier", "10", "vernier=10") }, 10, "", false, true },
        { { flag("explain", "explain"), flag("zero-error", "zero-error") }, 20, "", true, true },
        { { valued("explain", "1", "explain=1") }, 20, "'explain=1': explain takes no value" },
        { { flag("explain", "explain"), flag("explain", "--explain") }, 20, "'--explain': explain is given twice" },
    };
    for (const Case& c : cases) {
        const DrillOptionsReading reading = read_drill_options(c.given);
        // The first option labels a failing row. The guard is needed because front() on an empty
        // vector is undefined.
        const std::string given = c.given.empty() ? "nothing" : std::string(c.given.front().as_written);
        EXPECT_EQ(reading.complaint, c.complaint) << given;
        EXPECT_EQ(reading.options.vernier_divisions, c.divisions) << given;
        EXPECT_EQ(reading.options.zero_error, c.zero_error) << given;
        EXPECT_EQ(reading.options.explain, c.explain) << given;
    }
}

// Unlike the option list, a link may hold names the drill does not know, and they are skipped:
// zoom=2 is refused there but passes here.
TEST(DrillOptions, ThePagesLinkIsReadByTheSameRules)
{
    struct Case {
        const char* query;
        int divisions;
        bool zero_error;
        bool explain;
        std::string complaint;
    };
    const Case cases[] = {
        { "", 20, false, false, "" },
        { "?", 20, false, false, "" },
        { "?vernier=50&zero-error&explain", 50, true, true, "" },
        { "explain&vernier=10", 10, false, true, "" },
        { "&&zero-error&", 20, true, false, "" },
        { "?vernier=15", 20, false, false, "'vernier=15': the vernier has 10, 20 or 50 divisions" },
        { "?vernier", 20, false, false, "'vernier': the vernier has 10, 20 or 50 divisions" },
        { "?vernier=10&vernier=50", 20, false, false, "'vernier=50': vernier is given twice" },
        { "?zero-error=", 20, false, false, "'zero-error=': zero-error takes no value" },
        { "?explain=1&bogus", 20, false, false, "'explain=1': explain takes no value" },
        // A learning platform's own parameters around the drill's.
        { "?zoom=2&vernier=50", 50, false, false, "" },
        { "?lang=it&explain&user_id=17&zero-error=1", 20, false, false, "'zero-error=1': zero-error takes no value" },
        { "??vernier=50", 20, false, false, "" },
        { "?vernier=20&course=7", 20, false, false, "" },
        { "?vernier=50=1", 20, false, false, "'vernier=50=1': the vernier has 10, 20 or 50 divisions" },
    };
    // The expected quotation is cut from the complaint up to and including its first colon and
    // space. For 'vernier=15' in its quotes the colon is at index 12, so 14 characters are kept.
    // An empty complaint gives an empty string, to match an empty refused.
    for (const Case& c : cases) {
        const DrillOptionsReading reading = read_link_options(c.query);
        EXPECT_EQ(reading.complaint, c.complaint) << c.query;
        // The option refused is the one the complaint quotes.
        EXPECT_EQ(reading.refused.empty() ? "" : "'" + reading.refused + "': ",
            c.complaint.substr(0, c.complaint.find(": ") + (c.complaint.empty() ? 0 : 2)))
            << c.query;
        EXPECT_EQ(reading.options.vernier_divisions, c.divisions) << c.query;
        EXPECT_EQ(reading.options.zero_error, c.zero_error) << c.query;
        EXPECT_EQ(reading.options.explain, c.explain) << c.query;
    }
}

// The given flag cannot be worked out by comparing the options with the defaults: vernier=20
// yields the default count and still sets it, while foreign parameters alone do not.
TEST(DrillOptions, ALinkThatNamesAnOptionFixesThemEvenAtTheDefault)
{
    const std::pair<const char*, bool> cases[] = {
        { "", false },
        { "?course=7&user=3", false },
        { "??vernier=50", false },
        { "?vernier=20", true },
        { "?course=7&explain", true },
        { "?zero-error", true },
    };
    for (const auto& [query, given] : cases) {
        EXPECT_EQ(read_link_options(query).given, given) << query;
    }
}

TEST(DrillOptions, TheVernierGivesItsCaliperAndAnyOtherCountTheDefault)
{
    // The expected figures follow from the count: n divisions span n - 1 millimetres and the least
    // count is 1/n. With 20 divisions, 19 mm / 20 is 0.95 mm each, 0.05 mm short of a millimetre.
    struct Case {
        int divisions;
        float least_count;
        float span_mm;
        float tolerance;
        int views;
    };
    const Case cases[] = {
        { 10, 0.1F, 9, 0.05F, 1 },
        { 20, 0.05F, 19, 0.01F, 1 },
        { 50, 0.02F, 49, 0.01F, 6 },
    };
    for (const Case& c : cases) {
        // A fresh state for each row, so a caliper set by the row before cannot make this one
        // pass.
        DrillState drill;
        apply_drill_options(drill, DrillOptions { .vernier_divisions = c.divisions });
        const Caliper& caliper = drill.caliper;
        EXPECT_EQ(caliper.divisions, c.divisions);
        EXPECT_FLOAT_EQ(caliper.least_count, c.least_count);
        EXPECT_FLOAT_EQ(caliper.vernier_span_mm, c.span_mm);
        EXPECT_FLOAT_EQ(caliper.tolerance, c.tolerance);
        EXPECT_EQ(caliper.views, c.views);
        // One division is a least count short of a millimetre, and the
        // magnified view shows that shortfall as at least one whole pixel.
        EXPECT_FLOAT_EQ(caliper.division_px, caliper.millimetre_px * (1 - caliper.least_count)) << c.divisions;
        // This equals the millimetre's pixels times the least count. At 0.02 a millimetre
        // therefore needs at least 50 pixels, in multiples of 50, to pass both checks below; at
        // 0.05 it needs 20.
        const float shortfall = caliper.millimetre_px - caliper.division_px;
        EXPECT_GE(shortfall, 1.0F) << c.divisions;
        EXPECT_FLOAT_EQ(shortfall, std::round(shortfall)) << c.divisions;
        // The overview's vernier spans 140 pixels whatever its divisions.
        EXPECT_FLOAT_EQ(caliper.overview_tick_px * static_cast<float>(caliper.divisions), 140.0F);
    }
    // An unsupported count falls back to 20 here without a complaint; refusing it with a sentence
    // is the option reader's part.
    EXPECT_EQ(caliper_of_divisions(15).divisions, 20);
    EXPECT_TRUE(is_default_caliper(Caliper {}));
}

} // namespace
