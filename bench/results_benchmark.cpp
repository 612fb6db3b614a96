// Figures of the results folder, on a scratch folder of this computer's
// disk: how long the drill's thread spends handing a round over (the file is
// written on the writer's thread), how long the writer takes for one file
// (written, flushed to the disk, renamed), and how long the table of a
// folder of 1,000 rounds takes.

#include "platform/results_csv.h"
#include "platform/results_file_name.h"
#include "platform/results_table.h"
#include "platform/results_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

RoundResults fifty_readings(int student)
{
    RoundResults round;
    round.student = "STUDENTE " + std::to_string(student);
    round.options = "NONIO 1/20";
    round.readings = 50;
    round.errors = 7;
    for (int i = 1; i <= 50; ++i) {
        round.rows.push_back({ i, " 23.45", "23.45", i % 7 != 0 });
    }
    return round;
}

double median_microseconds(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    char pattern[] = "/tmp/calibro-results-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path scratch = pattern;
    const std::string folder = (scratch / "share").string();
    std::filesystem::create_directory(folder);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    ResultsFiles& files = system_results_files();

    // The drill's side: one hand-over a round, each round already built.
    std::vector<double> hand_overs;
    {
        ResultsWriter writer(files, [](std::string_view) {});
        writer.keep_rounds_in(folder);
        for (int i = 0; i < 200; ++i) {
            RoundResults round = fifty_readings(i);
            const auto start = SteadyClock::now();
            writer.keep_round(std::move(round));
            hand_overs.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
        }
        writer.finish_rounds();
    }

    // The writer's side: one file of fifty readings, whole and on the disk.
    std::vector<double> writes;
    const RoundStamp stamp { 2027, 1, 3, 9, 35, 0, "LAB1-PC07" };
    for (int i = 0; i < 200; ++i) {
        const std::string text = round_file_text(fifty_readings(i), stamp);
        const auto start = SteadyClock::now();
        const PlacedFile placed = place_file(files, folder, results_file_name(stamp, "SCRITTURA", 1), text);
        writes.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
        if (placed.result.outcome != FileWrite::written) {
            std::fprintf(stderr, "not written: %s\n", placed.result.cause.c_str());
            return 1;
        }
    }

    // 1,000 rounds in one folder (the 400 above and 600 more), tabled.
    for (int i = 0; i < 600; ++i) {
        RoundStamp other = stamp;
        other.minutes = i % 60;
        other.hours = 8 + i / 60;
        (void)files.write_new_file(folder, results_file_name(other, "ALUNNO " + std::to_string(i), 1),
            round_file_text(fifty_readings(i), other));
    }
    const std::size_t in_folder = files.list_folder(folder).names.size();
    std::vector<double> tables;
    std::size_t rows = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = SteadyClock::now();
        const ResultsTable table = results_table(files, folder);
        tables.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        rows = std::count(table.text.begin(), table.text.end(), '\n') - 1;
    }

    std::printf("drill thread, one round handed over (median of 200): %.2f us\n", median_microseconds(hand_overs));
    std::printf("writer thread, one file of 50 readings written, flushed, renamed (median of 200): %.0f us\n",
        median_microseconds(writes));
    std::printf("table of %zu files (%zu rows), median of 5: %.1f ms\n", in_folder, rows, median_microseconds(tables));
    std::printf("ratio of the writer's time to the drill's, per round: %.0f\n",
        median_microseconds(writes) / median_microseconds(hand_overs));
    std::filesystem::remove_all(scratch);
    return 0;
}
