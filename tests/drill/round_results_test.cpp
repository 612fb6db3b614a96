// The round the statistics hand to the results keeper: once a round, at
// the statistics, before the print question is answered, every reading
// with its own measure, the answer as typed and its verdict.

#include "forwarded_results_files.h"
#include "platform/results_csv.h"
#include "platform/results_writer.h"
#include "reading_support.h"
#include "test_needs.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plays the same scripted round into two kinds of keeper. The first test swaps in a keeper that
// only stores rounds in memory, then compares the stored round with the measures and typed
// answers, before and after the print question. The second uses the real writer over file calls
// that block, and drives the drill on to the next student's name while the write is held. A mutex
// and condition variable tie the writer's thread to the test: the write announces itself, then
// waits for the release.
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
        // Returns a copy made under the lock, so the caller can go through the rounds while the
        // drill keeps running.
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
    for (const char answer : { 's', 'n' }) {
        SCOPED_TRACE(std::string("print question answered ") + answer);
        ReadingDrill drill;
        RecordingResults keeper;
        drill.harness.runtime->platform.results = &keeper;
        run_mixed_readings(drill);
        ASSERT_TRUE(drill.harness.settle());
        ASSERT_EQ(trimmed(drill.row(13)), "     STAMPARE I RISULTATI?   [S/N]");
        std::vector<RoundResults> rounds = keeper.rounds();
        // Stops the test here if no round came, since the next line takes the first element.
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
            // The expected verdict is worked out as text: reading 1 counts as right only if the
            // typed answer, once converted, is exactly "7,05".
            const bool typed_right = decimal_comma(mixed_run[i].typed) == measures[i];
            EXPECT_EQ(row.right, typed_right) << "reading " << i + 1;
        }
        drill.press(static_cast<std::uint32_t>(answer));
        // The title's own time, then the name screen.
        drill.harness.advance_clock(10000);
        EXPECT_EQ(trimmed(drill.row(5)), "  NOME ALUNNO:") << "the question is answered";
        // Counted again after the answer, so a second hand-over triggered by either S or N would
        // show up as 2.
        EXPECT_EQ(keeper.rounds().size(), 1U) << "one round, one hand-over";
    }
}

// A folder of its own under the system's temporary folder, removed at the end.
struct ScratchFolder {
    // The clock's tick count in the name keeps folders of separate runs apart.
    ScratchFolder()
        : path(std::filesystem::temp_directory_path()
            / ("calibro-round-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The system's file calls behind a share that hangs on every write until
// the test lets it go.
class HangingShare final : public ForwardedResultsFiles {
public:
    FileWriteResult write_new_file(const std::string& folder, const std::string& name, std::string_view text) override
    {
        {
            // The lock covers only the announcement and the wait, and ends before the real write.
            // Waiting gives the mutex up, which lets the test take it to read the writer's id and
            // set the release.
            std::unique_lock lock(mutex);
            writer = std::this_thread::get_id();
            changed.notify_all();
            // The release is never taken back, so writes after the first one pass straight
            // through.
            changed.wait(lock, [&] { return released; });
        }
        return system.write_new_file(folder, name, text);
    }
    std::string pending_folder() override { return {}; }

    std::mutex mutex;
    std::condition_variable changed;
    // A default id means that no write has begun; the test waits for it to change.
    std::thread::id writer;
    bool released = false;
};

bool some_row_holds(ReadingDrill& drill, const std::string& text)
{
    for (int row = 1; row <= 25; ++row) {
        if (drill.row(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(RoundResultsOfTheDrill, AShareThatHangsHoldsNeitherThePrintQuestionNorTheNextStudent)
{
    // The held write is let go by this test further down, so it has to block on another thread or
    // the test would never get there.
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    // Declared before the writer, so it is destroyed after it and the folder outlasts the writer.
    const ScratchFolder share;
    HangingShare files;
    ResultsWriter writer(files, [](std::string_view) {});
    writer.keep_rounds_in(share.path.string());
    ReadingDrill drill;
    drill.harness.runtime->platform.results = &writer;
    run_mixed_readings(drill);
    ASSERT_TRUE(drill.harness.settle());
    EXPECT_TRUE(some_row_holds(drill, "STAMPARE I RISULTATI?"));
    {
        std::unique_lock lock(files.mutex);
        // The condition is checked before waiting, so a write that began earlier is not missed;
        // ten seconds bound the wait if none comes.
        ASSERT_TRUE(files.changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return files.writer != std::thread::id();
        })) << "the round was never handed to the writer";
    }
    // While the file waits for the share the next student types a name.
    drill.press('n');
    drill.harness.advance_clock(10000);
    EXPECT_TRUE(some_row_holds(drill, "NOME ALUNNO:"));
    drill.harness.type("LUCA");
    ASSERT_TRUE(drill.harness.settle());
    EXPECT_TRUE(some_row_holds(drill, "LUCA"));
    // Still empty after the name was typed, which shows that the screens moved on without the
    // file.
    EXPECT_TRUE(std::filesystem::is_empty(share.path)) << "the write was to hang until now";
    {
        std::lock_guard lock(files.mutex);
        // The blocked call ran on the writer's own thread, not on the drill's.
        EXPECT_EQ(files.writer, writer.writer_thread());
        files.released = true;
    }
    files.changed.notify_all();
    // Comes after the release, because the held write cannot end before it and the file is looked
    // for right afterwards.
    writer.finish_rounds();
    EXPECT_FALSE(std::filesystem::is_empty(share.path));
}

} // namespace
