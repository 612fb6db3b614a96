// The built program's results folder: a round played in the real window
// leaves its file there (the folder given relative to where the program
// was started); a folder that is missing keeps the round in the user's
// pending folder with one line on standard error, and the next start moves
// it; and --results-table over a folder with a stranger's file and a
// half-written one, without a display.

#include "cups_server.h"
#include "folder_contents.h"
#include "platform/results_csv.h"
#include "platform/results_file_name.h"
#include "program_host.h"
#include "program_scenarios.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Follows one file name through two runs of the program, then checks a table built from hand-made
// files. The fixture redirects the user's data folder before a program starts, and its tests start
// the program themselves because each run needs its own arguments. The name found pending in the
// first run is what the second must deliver. The table test needs no window, so it uses no
// fixture: it builds its input with the platform code's own naming and text functions and compares
// what the program writes and returns.
class ResultsProgram : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        // A child process inherits the environment as it is when it starts, so this has to come
        // before start_program. The last argument, 1, replaces a value that is already set.
        ASSERT_EQ(setenv("XDG_DATA_HOME", data_home.path().c_str(), 1), 0);
        pending = data_home.path() / "calibro" / "pending";
    }

    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    void close_and_end()
    {
        ASSERT_TRUE(request_window_close(server.display(), window));
        EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
    }

    TemporaryDirectory share;
    TemporaryDirectory data_home;
    fs::path pending;
};

// The folder given relative to where the program was started.
INSTANTIATE_TEST_SUITE_P(Linux, ResultsFolderScenarios,
    ::testing::Values(ResultsFolderCase { "FolderGivenRelativeToWhereTheProgramStarted", on_linux, "classe", true }),
    [](const ::testing::TestParamInfo<ResultsFolderCase>& info) { return std::string(info.param.name); });

TEST_F(ResultsProgram, AMissingFolderKeepsTheRoundPendingAndTheNextStartMovesIt)
{
    // Only the parent exists: the missing last component is what makes the first run fail to
    // write.
    const fs::path folder = share.path() / "not-mounted";
    start_program({ "--results=" + folder.string() });
    ASSERT_NE(window, 0UL);
    ASSERT_NO_FATAL_FAILURE(play_ten_readings_to_the_print_question());
    ASSERT_TRUE(wait_until([&] { return names_in(pending).size() == 1; }, scaled(10s))) << program->standard_error();
    // Read now, because the second run empties the pending folder and both expected messages need
    // the name.
    const std::string name = names_in(pending)[0];
    ASSERT_NO_FATAL_FAILURE(close_and_end());
    const std::string line = "calibro: results of MARIO kept in " + (pending / name).string() + ": " + folder.string()
        + " cannot be written (No such file or directory); they move there at the next round or start\n";
    const std::string errors = program->standard_error();
    EXPECT_NE(errors.find(line), std::string::npos) << errors;

    // The share is there at the next start: the file moves before any round.
    fs::create_directory(folder);
    start_program({ "--results=" + folder.string() });
    // The second run gets no key, so the move can only come from the start itself. Once pending is
    // empty, the target is listed once and must hold that one file, its name unchanged.
    ASSERT_TRUE(wait_until([&] { return names_in(pending).empty(); }, scaled(10s))) << program->standard_error();
    EXPECT_EQ(names_in(folder), std::vector<std::string> { name });
    ASSERT_NO_FATAL_FAILURE(close_and_end());
    EXPECT_NE(program->standard_error().find("calibro: results moved from " + (pending / name).string() + " to "
                  + (folder / name).string() + "\n"),
        std::string::npos)
        << program->standard_error();
}

TEST(ResultsTableProgram, TablesTheRoundsOldestFirstAndNamesWhatItLeavesOut)
{
    TemporaryDirectory folder;
    // The stream is a temporary, closed at the end of the statement, so each file is complete on
    // disk before the next step.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.path() / name, std::ios::binary) << text;
    };
    RoundResults round;
    round.options = "NONIO 1/20";
    round.readings = 1;
    round.errors = 0;
    round.rows = { { 1, " 1", "1", true } };
    // The separator and the quotes force CSV quoting: the field is wrapped in quotes and each
    // inner quote doubled, giving "LUCA; ""IL MAGO""" in the table.
    round.student = "LUCA; \"IL MAGO\"";
    // Written before the 09:59:30 round though it is stamped 10:05:00, so the expected order
    // differs from the order of writing.
    const RoundStamp later { 2027, 1, 3, 10, 5, 0, "PC02" };
    const std::string later_text = round_file_text(round, later);
    write(results_file_name(later, round.student, 1), later_text);
    round.student = "ANNA";
    const RoundStamp earlier { 2027, 1, 3, 9, 59, 30, "PC01" };
    write(results_file_name(earlier, round.student, 1), round_file_text(round, earlier));
    write("voti.csv", "nome;voto\r\n");
    // Two kinds of incomplete file: this one has a temporary name and 20 bytes, the next a
    // finished name but lacks its last four bytes. The first is reported as still being written,
    // the second as no results file.
    write(temporary_file_name(results_file_name(later, "X", 1), "99-1-1"), later_text.substr(0, 20));
    write(results_file_name(later, "CUT", 1), later_text.substr(0, later_text.size() - 4));

    const CommandOutput result
        = run_on_display("", { CALIBRO_PROGRAM, "--results-table=" + folder.path().string() }, scaled(10s));
    // Files left out do not make the run fail; they are named on standard error only.
    EXPECT_EQ(result.status, 0) << result.errors;
    // Compared whole, so a row from a left-out file, a missing byte order mark or a bare line feed
    // would fail.
    EXPECT_EQ(result.output,
        std::string(utf8_byte_order_mark)
            + "data;ora;computer;studente;opzioni;letture;errori;punteggio\r\n"
              "2027-01-03;09:59:30;PC01;ANNA;NONIO 1/20;1;0;1\r\n"
              "2027-01-03;10:05:00;PC02;\"LUCA; \"\"IL MAGO\"\"\";NONIO 1/20;1;0;1\r\n");
    for (const std::string& left_out : { (folder.path() / "voti.csv").string() + ": not a results file of calibro",
             (folder.path() / results_file_name(later, "CUT", 1)).string() + ": not a results file of calibro",
             (folder.path() / temporary_file_name(results_file_name(later, "X", 1), "99-1-1")).string()
                 + ": a file still being written, or left half-written" }) {
        EXPECT_NE(result.errors.find("calibro: left out " + left_out + "\n"), std::string::npos) << left_out << " in\n"
                                                                                                 << result.errors;
    }

    // A folder that cannot be read at all does fail: status 1 and exactly one line of error.
    const CommandOutput missing
        = run_on_display("", { CALIBRO_PROGRAM, "--results-table=" + (folder.path() / "none").string() }, scaled(10s));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors,
        "calibro: " + (folder.path() / "none").string() + " cannot be read: No such file or directory\n");
}

} // namespace
