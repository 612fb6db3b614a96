// The results writer over the real file calls in scratch folders: many
// writers into one folder at once, a folder that cannot take the file (the
// round waits in the pending folder, one line says where and why, and it
// moves at the next round or start), and the drill's thread never the one
// that writes.

#include "cups_server.h"
#include "folder_contents.h"
#include "forwarded_results_files.h"
#include "platform/results_csv.h"
#include "platform/results_file_name.h"
#include "platform/results_table.h"
#include "platform/results_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Rounds are written into scratch folders with the real file calls, and the folders are then read
// back to judge what the writer did. The fixture puts a shared folder and the pending folder in
// separate scratch directories, so both sides of a failed write can be examined. Lines gathers
// what the writer reports, and ScriptedFiles lets a test rename the folder or block just before a
// write. The tests that use a writer follow one order: keep_rounds_in names the folder, keep_round
// hands rounds over, and finish_rounds comes before the final look at files and lines.
RoundResults round_of(const std::string& student, int readings = 2)
{
    RoundResults round;
    round.student = student;
    round.options = "NONIO 1/20";
    round.readings = readings;
    round.errors = 1;
    for (int i = 1; i <= readings; ++i) {
        // Row 1 repeats the shown value and is marked true; later rows hold 12.3 and are marked
        // false. The default two readings thus give one false row, in step with errors = 1.
        round.rows.push_back({ i, " 12.35", i == 1 ? "12.35" : "12.3", i == 1 });
    }
    return round;
}

// The lines the writer reports, collected.
struct Lines {
    // The returned function keeps a pointer to this object, so a Lines must outlive the writer it
    // is given to. The lock is there because the writer may report from its own thread.
    std::function<void(std::string_view)> sink()
    {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
    }
    // Hands back a copy made under the lock, so a test can examine the lines while a writer is
    // still alive.
    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The system's file calls, with a test's hand in the writes.
class ScriptedFiles final : public ForwardedResultsFiles {
public:
    // The hook runs on the thread that does the write, ahead of the real call: blocking in it
    // delays the write, and moving the folder in it makes the write fail.
    FileWriteResult write_new_file(const std::string& folder, const std::string& name, std::string_view text) override
    {
        if (before_write) {
            before_write(folder);
        }
        return system.write_new_file(folder, name, text);
    }

    // Left empty, writes go straight through. It is read without a lock, so set it before a writer
    // gets these files.
    std::function<void(const std::string& folder)> before_write;
};

class ResultsWriting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pending folder is the user's; here a scratch one.
        ASSERT_EQ(setenv("XDG_DATA_HOME", data_home.path().c_str(), 1), 0);
        // The share is created here, but the pending folder is only named: creating it when a
        // round has to wait is left to the writer.
        folder = share.path() / "calibro";
        fs::create_directory(folder);
        pending = data_home.path() / "calibro" / "pending";
    }

    // Two separate directories, so that locking or renaming things in the share leaves the pending
    // folder usable.
    TemporaryDirectory share;
    TemporaryDirectory data_home;
    fs::path folder;
    fs::path pending;
    Lines report;
};

TEST_F(ResultsWriting, TwentyFiveWritersAtOnceLeaveTwentyFiveWholeFilesAndATableOfThem)
{
    // The same minute, the same computer and the same name for all: every
    // writer but one finds its name taken and counts on.
    const RoundStamp stamp { 2027, 1, 3, 9, 35, 0, "LAB1-PC07" };
    const std::string plain = results_file_name(stamp, "MARIO ROSSI", 1);
    std::vector<std::thread> writers;
    // Sized before the threads start: each thread fills its own element, so no lock is needed and
    // nothing is reallocated under them.
    std::vector<PlacedFile> placed(25);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        writers.emplace_back([&, i] {
            RoundStamp own = stamp;
            // The seconds go into the text and not into the shared name, so they tell afterwards
            // which writer's content a file holds.
            own.seconds = static_cast<int>(i);
            placed[i] = place_file(
                system_results_files(), folder.string(), plain, round_file_text(round_of("MARIO ROSSI", 30), own));
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Which thread gets which counter is left open; together they must use 1 to 25 with no gap.
    std::set<std::string> expected_names;
    for (int counter = 1; counter <= 25; ++counter) {
        expected_names.insert(name_with_counter(plain, counter));
    }
    std::set<std::string> names;
    for (const PlacedFile& file : placed) {
        EXPECT_EQ(file.result.outcome, FileWrite::written) << file.result.cause;
        names.insert(file.name);
    }
    EXPECT_EQ(names, expected_names);
    const std::vector<std::string> on_disk = names_in(folder);
    EXPECT_EQ(std::set<std::string>(on_disk.begin(), on_disk.end()), expected_names) << "a temporary file is left";
    std::set<std::string> seconds;
    for (const std::string& name : on_disk) {
        const std::optional<std::vector<std::string>> row = round_row_of_file(text_of(folder / name));
        ASSERT_TRUE(row) << name << " is not whole";
        // Column 1 is the round's time. Twenty-five different times show that no content was lost,
        // which the names alone would not prove.
        seconds.insert((*row)[1]);
    }
    EXPECT_EQ(seconds.size(), 25U) << "a file was written over another";
    const ResultsTable table = results_table(system_results_files(), folder.string());
    // GoogleTest evaluates the message only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(table.complaints.empty()) << table.complaints.front();
    const std::optional<std::vector<std::vector<std::string>>> rows = read_csv(table.text);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 26U) << "the names' row and one row per round";
    for (std::size_t i = 1; i < rows->size(); ++i) {
        // Row 0 holds the names, so row i belongs to second i - 1: row 1 is 09:35:00, row 10 is
        // 09:35:09 and row 11, the first without the added zero, is 09:35:10.
        EXPECT_EQ((*rows)[i][1], "09:35:" + std::string(i <= 10 ? "0" : "") + std::to_string(i - 1)) << "oldest first";
    }
}

TEST_F(ResultsWriting, ARoundTheFolderCannotTakeWaitsInThePendingFolderAndMovesAtTheNextRound)
{
    struct Case {
        const char* what;
        std::function<fs::path()> make_folder;
        // Compared as the start of the reason in the reported line; an empty text therefore
        // accepts whatever reason the system gives.
        const char* cause;
        // Gives the folder back, or nothing where it cannot come back.
        std::function<void(const fs::path&)> mend;
    };
    const Case cases[] = {
        { "missing", [&] { return share.path() / "absent"; }, "No such file or directory",
            [](const fs::path& f) { fs::create_directory(f); } },
        { "a file where the folder should be",
            [&] {
                // The unnamed stream closes at the end of this statement, so the file is complete
                // before its path is returned.
                std::ofstream(share.path() / "a-file") << "x";
                return share.path() / "a-file";
            },
            "Not a directory",
            [](const fs::path& f) {
                fs::remove(f);
                fs::create_directory(f);
            } },
        // Not even root may make a file there.
        { "read-only", [] { return fs::path("/sys"); }, "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case counts the files waiting, so it must not start with an earlier one's. Removing
        // a folder that is not there does nothing.
        fs::remove_all(pending);
        const fs::path target = c.make_folder();
        {
            // The inner scope ends the writer before the folders and the lines are read.
            ResultsWriter writer(system_results_files(), report.sink());
            writer.keep_rounds_in(target.string());
            writer.keep_round(round_of("ANNA BIANCHI"));
            writer.finish_rounds();
        }
        const std::vector<std::string> waiting = names_in(pending);
        ASSERT_EQ(waiting.size(), 1U);
        EXPECT_TRUE(is_results_file_name(waiting[0])) << waiting[0];
        EXPECT_TRUE(round_row_of_file(text_of(pending / waiting[0])));
        std::vector<std::string> lines = report.taken();
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_TRUE(lines[0].starts_with("calibro: results of ANNA BIANCHI kept in " + (pending / waiting[0]).string()
            + ": " + target.string() + " cannot be written (" + c.cause))
            << lines[0];
        EXPECT_TRUE(lines[0].ends_with("\n") && lines[0].find('\n') == lines[0].size() - 1) << "one line";
        // The next check counts lines again and must see only those of the second writer.
        report.lines.clear();
        if (!c.mend) {
            continue;
        }
        c.mend(target);
        {
            // The next round of the same program takes the waiting one with it.
            ResultsWriter writer(system_results_files(), report.sink());
            writer.keep_rounds_in(target.string());
            writer.keep_round(round_of("LUCA VERDI"));
            writer.finish_rounds();
        }
        EXPECT_TRUE(names_in(pending).empty());
        const std::vector<std::string> arrived = names_in(target);
        ASSERT_EQ(arrived.size(), 2U);
        // A waiting file keeps its name when it moves.
        EXPECT_EQ(arrived[0], waiting[0]);
        EXPECT_TRUE(arrived[1].ends_with("-luca-verdi.csv")) << arrived[1];
        lines = report.taken();
        // The new round is written without a line; only the move is reported.
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines[0],
            "calibro: results moved from " + (pending / waiting[0]).string() + " to " + (target / waiting[0]).string()
                + "\n");
        report.lines.clear();
    }
}

// A folder that its user may not write: written as nobody when the test
// runs as root (whom no permission stops), else as the test's own user.
TEST_F(ResultsWriting, AFolderTheUserMayNotWriteKeepsTheRoundPending)
{
    const fs::path target = share.path() / "sola-lettura";
    fs::create_directory(target);
    // No write permission for anybody, the owner included, since without root the child runs as
    // the folder's own owner.
    const fs::perms read_and_enter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
        | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(target, read_and_enter);
    // The child may run as another user and has to pass through the share to reach the target.
    fs::permissions(share.path(), read_and_enter | fs::perms::owner_write);
    const bool as_root = geteuid() == 0;
    const uid_t nobody = 65534;
    if (as_root) {
        // The child, no longer root, must still create the pending folder and the file of lines in
        // here.
        ASSERT_EQ(chown(data_home.path().c_str(), nobody, nobody), 0);
    }
    const fs::path lines_file = data_home.path() / "lines";
    // A fork carries over only the calling thread, so the writer and its thread are made inside
    // the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (as_root && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(3);
        }
        std::string lines;
        {
            ResultsWriter writer(system_results_files(), [&](std::string_view line) { lines += line; });
            writer.keep_rounds_in(target.string());
            writer.keep_round(round_of("ANNA"));
            writer.finish_rounds();
        }
        // The child's memory is its own, so the lines reach the parent through a file. It is
        // closed explicitly because _exit runs no destructors and would drop buffered text; a
        // failed close shows up as status 4.
        std::ofstream out(lines_file);
        out << lines;
        out.close();
        _exit(out ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Status 3 means the user could not be changed, 4 that the lines were not saved; a child ended
    // by a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(names_in(target).empty());
    ASSERT_EQ(names_in(pending).size(), 1U);
    const std::string lines = text_of(lines_file);
    EXPECT_NE(lines.find(target.string() + " cannot be written (Permission denied)"), std::string::npos) << lines;
}

TEST_F(ResultsWriting, AFolderThatVanishesAsTheFileIsWrittenLeavesItPendingUntilTheNextStart)
{
    ScriptedFiles files;
    const fs::path away = share.path() / "away";
    files.before_write = [&](const std::string& written) {
        // The hook also runs for the write into the pending folder, hence the comparison; the
        // second condition keeps the rename from being tried twice.
        if (written == folder.string() && fs::exists(folder)) {
            fs::rename(folder, away);
        }
    };
    {
        ResultsWriter writer(files, report.sink());
        writer.keep_rounds_in(folder.string());
        writer.keep_round(round_of("ANNA"));
        writer.finish_rounds();
    }
    ASSERT_EQ(names_in(pending).size(), 1U);
    EXPECT_TRUE(names_in(away).empty()) << "nothing half-written is left in the folder";
    ASSERT_EQ(report.taken().size(), 1U);
    EXPECT_NE(report.taken()[0].find("cannot be written (No such file or directory)"), std::string::npos);

    // The share is back at the next start: the waiting file moves before any round.
    fs::rename(away, folder);
    ResultsWriter writer(system_results_files(), report.sink());
    writer.keep_rounds_in(folder.string());
    // No round is handed over here: naming the folder is enough to set the move going, and this
    // call waits for it.
    writer.finish_rounds();
    EXPECT_TRUE(names_in(pending).empty());
    ASSERT_EQ(names_in(folder).size(), 1U);
    EXPECT_TRUE(round_row_of_file(text_of(folder / names_in(folder)[0])));
}

TEST_F(ResultsWriting, TheDrillsThreadHandsTheRoundOverAndTheWriterWritesIt)
{
    // A share that hangs: the write waits until the test lets it go.
    ScriptedFiles files;
    // Guards released and writing_thread, which the test and the writer's thread share.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::thread::id writing_thread;
    // Runs for both rounds. Once released is true it stays so, and the second write passes without
    // waiting.
    files.before_write = [&](const std::string&) {
        std::unique_lock lock(mutex);
        writing_thread = std::this_thread::get_id();
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    ResultsWriter writer(files, report.sink());
    writer.keep_rounds_in(folder.string());
    writer.keep_round(round_of("ANNA"));
    // Handing the next round over returns while the first one's write hangs.
    writer.keep_round(round_of("LUCA"));
    {
        std::unique_lock lock(mutex);
        // A default thread id stands for no thread, so this waits until a write has really begun.
        changed.wait(lock, [&] { return writing_thread != std::thread::id(); });
        // EXPECT does not leave the test on failure, so the release below is reached and the
        // writer is not left blocked.
        EXPECT_NE(writing_thread, std::this_thread::get_id());
        EXPECT_EQ(writing_thread, writer.writer_thread());
        released = true;
    }
    changed.notify_all();
    writer.finish_rounds();
    EXPECT_EQ(names_in(folder).size(), 2U);
    EXPECT_TRUE(report.taken().empty());
}

TEST_F(ResultsWriting, AtTheEndARoundTheHangingShareHasNotTakenIsKeptInThePendingFolder)
{
    ScriptedFiles files;
    // Declared outside the writer's scope, so that the blocked hook never outlives what it refers
    // to.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    files.before_write = [&](const std::string& written) {
        // Only the share hangs; a write into the pending folder goes through at once.
        if (written == folder.string()) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return released; });
        }
    };
    {
        ResultsWriter writer(files, report.sink(), { 100ms });
        writer.keep_rounds_in(folder.string());
        writer.keep_round(round_of("ANNA"));
        // Returns after the 100 ms limit although the share's write is still blocked, with the
        // round already in the pending folder.
        writer.finish_rounds();
        EXPECT_EQ(names_in(pending).size(), 1U);
        const std::vector<std::string> lines = report.taken();
        ASSERT_EQ(lines.size(), 1U);
        // The limit is told in whole seconds, so 100 ms reads as 0.
        EXPECT_NE(lines[0].find(folder.string() + " had not taken the file 0 seconds after"), std::string::npos)
            << lines[0];
        // The hanging write ends before the writer goes, as the process's end would not wait for.
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
}

} // namespace
