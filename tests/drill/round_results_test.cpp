// The round the statistics hand to the results keeper: once a round, at
// the statistics, before the print question is answered, every reading
// with its own measure, the answer as typed and its verdict.

#include "platform/results_csv.h"
#include "reading_support.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

class RecordingResults final : public ResultsKeeper {
public:
    void keep_rounds_in(std::string /*folder*/) override { }
    void keep_round(RoundResults round) override
    {
        std::lock_guard lock(mutex_);
        rounds_.push_back(std::move(round));
    }
    [[nodiscard]] std::vector<RoundResults> rounds()
    {
        std::lock_guard lock(mutex_);
        return rounds_;
    }

private:
    std::mutex mutex_;
    std::vector<RoundResults> rounds_;
};

TEST(RoundResultsOfTheDrill, TheStatisticsHandOverEachReadingWithItsMeasureAnswerAndVerdict)
{
    const char* const measures[] = { "7,05", "0,5", "23,45", "78,95", "12,3", "45,6", "3", "60,15", "31,7", "54,25" };
    for (const char answer : { 'S', 'N' }) {
        SCOPED_TRACE(std::string("print question answered ") + answer);
        ReadingDrill drill;
        RecordingResults keeper;
        drill.harness.runtime->platform.results = &keeper;
        run_mixed_readings(drill);
        ASSERT_TRUE(drill.harness.settle());
        ASSERT_EQ(trimmed(drill.row(13)), "     STAMPARE I RISULTATI?   [S/N]");
        std::vector<RoundResults> rounds = keeper.rounds();
        ASSERT_EQ(rounds.size(), 1U) << "handed over before the question is answered";
        const RoundResults& round = rounds[0];
        EXPECT_EQ(round.student, "MARIO");
        EXPECT_EQ(round.options, "NONIO 1/20");
        EXPECT_EQ(round.readings, 10);
        EXPECT_EQ(round.errors, 4);
        ASSERT_EQ(round.rows.size(), 10U);
        for (std::size_t i = 0; i < round.rows.size(); ++i) {
            const ReadingResult& row = round.rows[i];
            EXPECT_EQ(row.number, static_cast<int>(i) + 1);
            EXPECT_EQ(decimal_comma(row.right_measure), measures[i]) << "reading " << i + 1;
            EXPECT_EQ(row.answer, mixed_run[i].typed) << "reading " << i + 1;
            const bool typed_right = decimal_comma(mixed_run[i].typed) == measures[i];
            EXPECT_EQ(row.right, typed_right) << "reading " << i + 1;
        }
        drill.press(static_cast<std::uint32_t>(answer));
        ASSERT_TRUE(drill.harness.settle());
        EXPECT_EQ(keeper.rounds().size(), 1U) << "one round, one hand-over";
    }
}

} // namespace
