#pragma once
// The results folder's writer: each round handed over becomes one file in
// the folder, written from a thread of its own, so that a share that is
// slow or gone never holds the drill. A round that cannot be written there
// (the folder missing, read-only, full, the share gone) goes to the user's
// pending folder instead, with one line for the teacher about where and
// why, and moves to the folder at the next round or the next start.
//
// At the end of the program the writer gets `end_bound` to finish; a round
// still not in a file by then is written to the pending folder by the end
// itself, so that it is not lost with the process.

#include "platform/results_files.h"
#include "platform/round_results.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct ResultsTimes {
    std::chrono::milliseconds end_bound { 5000 };
};

// A file written where it belonged or where it waits, and its name there.
struct PlacedFile {
    FileWriteResult result;
    std::string name;
};

// Writes `text` as `plain_name`, or as the first of its counted names
// ("…-2.csv", "…-3.csv" …) that is free.
[[nodiscard]] PlacedFile place_file(
    ResultsFiles& files, const std::string& folder, const std::string& plain_name, std::string_view text);

// The program's way of telling: the line on standard error, at once.
void report_on_standard_error(std::string_view line);

class ResultsWriter final : public ResultsKeeper {
public:
    // `report` writes one line for the teacher (standard error in the program).
    ResultsWriter(ResultsFiles& files, std::function<void(std::string_view line)> report, ResultsTimes times = {})
        : files_(files)
        , report_(std::move(report))
        , times_(times)
    {
    }
    ~ResultsWriter() override;
    ResultsWriter(const ResultsWriter&) = delete;
    ResultsWriter& operator=(const ResultsWriter&) = delete;

    // Before the drill starts: the rounds go into `folder` (none without
    // one), and the files left pending move there now.
    void keep_rounds_in(std::string folder) override;
    void keep_round(RoundResults round) override;
    void finish_rounds() override;

    // The thread that writes the files; none before the first file.
    [[nodiscard]] std::thread::id writer_thread();

private:
    struct Job {
        bool has_round = false;
        RoundResults round;
        std::int64_t wall_seconds = 0;
    };
    void write_jobs();
    void move_pending_files();
    void write_round(const Job& job);
    void keep_pending(const Job& job, const std::string& why);

    ResultsFiles& files_;
    std::function<void(std::string_view)> report_;
    const ResultsTimes times_;
    std::string folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The job being written stays at the front until it is done.
    std::deque<Job> jobs_;
    bool abandoned_ = false; // the end stopped waiting: it writes the rest itself
    bool stopping_ = false;
    std::thread thread_;
};
