// The results' file calls on Windows: a folder named in any script is made
// and written into, a file appears whole under its name and never replaces
// another, 25 writers at once into one folder each get a name of their own,
// and a folder that is not there says why.

#include "platform/results_files.h"
#include "platform/results_writer.h"
#include "platform/win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string scratch_folder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return utf8_of_wide(temp) + "calibro-results-" + std::to_string(GetCurrentProcessId());
}

TEST(Win32ResultsFiles, AFolderInAnyScriptTakesWholeFilesThatNeverReplaceOneAnother)
{
    ResultsFiles& files = system_results_files();
    // "Class 3B" in Cyrillic, then "classroom" in Japanese.
    const std::string folder
        = files.path_in(files.path_in(scratch_folder(), "\xD0\x9A\xD0\xBB\xD0\xB0\xD1\x81\xD1\x81 3\xD0\x91"),
            "\xE6\x95\x99\xE5\xAE\xA4");
    std::string cause;
    ASSERT_TRUE(files.make_folders(folder, cause)) << cause;
    const std::string name = "calibro-2027-01-03-0935-PC07-anna.csv";
    EXPECT_EQ(files.write_new_file(folder, name, "first").outcome, FileWrite::written);
    EXPECT_EQ(files.write_new_file(folder, name, "second").outcome, FileWrite::name_taken);
    EXPECT_EQ(files.read_file(folder, name), std::optional<std::string>("first"));
    EXPECT_EQ(files.list_folder(folder).names, std::vector<std::string> { name }) << "a temporary file is left";

    std::vector<std::thread> writers;
    std::vector<PlacedFile> placed(25);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        writers.emplace_back([&, i] { placed[i] = place_file(files, folder, name, "round " + std::to_string(i)); });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    std::set<std::string> names;
    for (const PlacedFile& file : placed) {
        EXPECT_EQ(file.result.outcome, FileWrite::written) << file.result.cause;
        names.insert(file.name);
    }
    EXPECT_EQ(names.size(), 25U);
    EXPECT_EQ(names.count(name), 0U) << "the first file's name was taken again";
    EXPECT_EQ(files.list_folder(folder).names.size(), 26U);

    const std::string missing = files.path_in(scratch_folder(), "absent");
    const FileWriteResult refused = files.write_new_file(missing, name, "x");
    EXPECT_EQ(refused.outcome, FileWrite::failed);
    EXPECT_FALSE(refused.cause.empty());
    EXPECT_FALSE(files.list_folder(missing).cause.empty());

    for (const std::string& file : files.list_folder(folder).names) {
        EXPECT_TRUE(files.remove_file(folder, file)) << file;
    }
    EXPECT_TRUE(files.list_folder(folder).names.empty());
}

TEST(Win32ResultsFiles, ThePendingFolderIsTheUsersLocalDataAndTheStampNamesTheComputer)
{
    ResultsFiles& files = system_results_files();
    wchar_t local[32768] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, 32768), 0U);
    EXPECT_EQ(files.pending_folder(), utf8_of_wide(local) + "\\Calibro\\pending");
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    // 2027-01-03 09:35:07 UTC, in whatever zone the prefix has: the minutes and seconds stay.
    const RoundStamp stamp = files.stamp_at(1798968907);
    EXPECT_EQ(stamp.computer, utf8_of_wide(computer));
    EXPECT_EQ(stamp.year, 2027);
    EXPECT_EQ(stamp.minutes, 35);
    EXPECT_EQ(stamp.seconds, 7);
    wchar_t current[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, current);
    EXPECT_EQ(files.absolute_folder("risultati"), files.path_in(utf8_of_wide(current), "risultati"));
}

} // namespace
