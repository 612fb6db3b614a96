// The kinds of mistake told after a wrong answer, as a table: for each
// kind a typed answer that shows it and one that must not be taken for it,
// on the three verniers and with a zero error.

#include "drill/error_kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct KindCase {
    int divisions;
    double whole_mm;
    int line;
    double zero_error;
    double typed;
    std::optional<ErrorKind> kind; // nullopt: none of them
};

const KindCase cases[] = {
    // 23.45 on the 1/20 mm vernier: 23 mm and line 9, between the numbers 4 and 5.
    { 20, 23, 9, 0, 22.45, ErrorKind::main_scale_off_by_one },
    { 20, 23, 9, 0, 24.45, ErrorKind::main_scale_off_by_one },
    { 20, 23, 9, 0, 2.345, ErrorKind::centimetres },
    { 20, 23, 9, 0, 2.34, ErrorKind::centimetres },
    { 20, 23, 9, 0, 2.36, std::nullopt },
    { 20, 23, 9, 0, 23.4, ErrorKind::numbered_mark },
    { 20, 23, 9, 0, 23.5, ErrorKind::numbered_mark },
    { 20, 23, 9, 0, 23.05, ErrorKind::numbered_mark },
    { 20, 23, 9, 0, 23.9, ErrorKind::wrong_least_count },
    { 20, 23, 9, 0, 23.18, ErrorKind::wrong_least_count },
    { 20, 23, 9, 0, 23.09, ErrorKind::wrong_least_count },
    { 20, 23, 9, 0, 31.7, std::nullopt },
    { 20, 23, 9, 0, 23.3, std::nullopt },
    { 20, 23, 9, 0, 23.95, std::nullopt },
    // 23.40: line 8 stands on the number 4, whose tenths are the right answer.
    { 20, 23, 8, 0, 23.45, ErrorKind::zero_tick_counted },
    { 20, 23, 8, 0, 23.04, ErrorKind::numbered_mark },
    { 20, 23, 8, 0, 23.35, std::nullopt },
    { 20, 23, 8, 0, 24.4, ErrorKind::main_scale_off_by_one },
    { 20, 23, 8, 0, 23.8, ErrorKind::wrong_least_count },
    // A zero error of +0.15 mm: the vernier reads 23.45, the measure is 23.30.
    { 20, 23, 9, 0.15, 23.45, ErrorKind::zero_error_ignored },
    { 20, 23, 9, 0.15, 23.6, ErrorKind::zero_error_added },
    { 20, 23, 9, 0.15, 23.15, std::nullopt },
    { 20, 23, 9, 0.15, 22.3, ErrorKind::main_scale_off_by_one },
    // -0.25 mm: the vernier reads 23.45, the measure is 23.70.
    { 20, 23, 9, -0.25, 23.45, ErrorKind::zero_error_ignored },
    { 20, 23, 9, -0.25, 23.2, ErrorKind::zero_error_added },
    { 20, 23, 9, -0.25, 23.95, std::nullopt },
    // Without a zero error neither of its kinds is named.
    { 20, 23, 9, 0, 23.45 + 0.3, std::nullopt },
    // 7.3 on the 1/10 mm vernier: every line numbered, its tenths right.
    { 10, 7, 3, 0, 7.03, ErrorKind::numbered_mark },
    { 10, 7, 3, 0, 7.15, ErrorKind::wrong_least_count },
    { 10, 7, 3, 0, 7.4, ErrorKind::zero_tick_counted },
    { 10, 7, 3, 0, 7.2, std::nullopt },
    { 10, 7, 3, 0, 0.73, ErrorKind::centimetres },
    { 10, 7, 3, 0, 7.8, std::nullopt },
    // 23.52 on the 1/50 mm vernier: line 26, between the numbers 5 and 6.
    { 50, 23, 26, 0, 23.26, ErrorKind::wrong_least_count },
    { 50, 23, 26, 0, 23.6, ErrorKind::numbered_mark },
    { 50, 23, 26, 0, 23.06, ErrorKind::numbered_mark },
    { 50, 23, 26, 0, 23.54, ErrorKind::zero_tick_counted },
    { 50, 23, 26, 0, 22.52, ErrorKind::main_scale_off_by_one },
    { 50, 23, 26, 0, 23.56, std::nullopt },
};

TEST(ErrorKinds, EachKindByItsRuleAndNoneForAnAnswerThatFitsNone)
{
    for (const KindCase& c : cases) {
        const Caliper caliper = caliper_of_divisions(c.divisions);
        AnswerFacts facts;
        facts.typed = c.typed;
        facts.whole_mm = c.whole_mm;
        facts.line = c.line;
        facts.zero_error = c.zero_error;
        facts.right = c.whole_mm + c.line * static_cast<double>(caliper.least_count) - c.zero_error;
        const std::optional<ErrorKind> kind = kind_of_error(caliper, facts);
        const std::string trace = "1/" + std::to_string(c.divisions) + " reading " + std::to_string(facts.right)
            + " typed " + std::to_string(c.typed);
        EXPECT_EQ(kind.has_value(), c.kind.has_value()) << trace;
        if (kind && c.kind) {
            EXPECT_EQ(static_cast<int>(*kind), static_cast<int>(*c.kind)) << trace;
        }
    }
}

TEST(ErrorKinds, TheRightMeasureIsNeverAKindOfMistake)
{
    for (const int divisions : { 10, 20, 50 }) {
        const Caliper caliper = caliper_of_divisions(divisions);
        for (int line = 0; line < divisions; ++line) {
            for (const double zero_error : { 0.0, 0.2, -0.1 }) {
                AnswerFacts facts;
                facts.whole_mm = 23;
                facts.line = line;
                facts.zero_error = zero_error;
                facts.right = 23 + line * static_cast<double>(caliper.least_count) - zero_error;
                facts.typed = facts.right;
                EXPECT_FALSE(kind_of_error(caliper, facts).has_value())
                    << divisions << " line " << line << " zero error " << zero_error;
            }
        }
    }
}

TEST(ErrorKinds, EveryKindHasItsSentenceThatFitsTheScreen)
{
    for (const ErrorKind kind : { ErrorKind::main_scale_off_by_one, ErrorKind::zero_error_ignored,
             ErrorKind::zero_error_added, ErrorKind::centimetres, ErrorKind::numbered_mark,
             ErrorKind::wrong_least_count, ErrorKind::zero_tick_counted }) {
        const std::string_view sentence = sentence_of(kind);
        EXPECT_FALSE(sentence.empty()) << static_cast<int>(kind);
        EXPECT_LE(sentence.size(), 80U) << sentence;
    }
}

} // namespace
