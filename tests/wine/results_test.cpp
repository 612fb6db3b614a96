// The Windows program's results folder under Wine: a round played in its
// window leaves its file in a folder whose name is in another script, given
// on the command line; the file reads back as the Linux program's does.

#include "cups_server.h"
#include "platform/results_csv.h"
#include "platform/results_file_name.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

class WineResults : public ProgramWindowTest {
protected:
    WineResults()
        : ProgramWindowTest(std::make_unique<WineHost>())
    {
    }
    void SetUp() override { ASSERT_TRUE(host->ready()); }
};

TEST_F(WineResults, ARoundWritesItsFileIntoAFolderNamedInAnotherScript)
{
    TemporaryDirectory share;
    // "classes" in Russian, and an accent.
    const fs::path folder = share.path() / "\xD0\xBA\xD0\xBB\xD0\xB0\xD1\x81\xD1\x81\xD1\x8B \xC3\xA8";
    fs::create_directory(folder);
    std::string windows_folder = "Z:" + folder.string();
    std::replace(windows_folder.begin(), windows_folder.end(), '/', '\\');
    start_program({ "--results=" + windows_folder });
    ASSERT_NE(window, 0UL);
    ASSERT_NO_FATAL_FAILURE(play_ten_readings_to_the_print_question());
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    ASSERT_TRUE(wait_until([&] { return files().size() == 1; }, scaled(20s))) << program->standard_error();
    const std::string name = files()[0];
    EXPECT_TRUE(is_results_file_name(name)) << name;
    EXPECT_TRUE(name.ends_with("-mario.csv")) << name;
    std::ifstream in(folder / name, std::ios::binary);
    const std::string text { std::istreambuf_iterator<char>(in), {} };
    const std::optional<std::vector<std::string>> round = round_row_of_file(text);
    ASSERT_TRUE(round) << text;
    EXPECT_EQ((*round)[3], "MARIO");
    EXPECT_EQ((*round)[5], "10");
    EXPECT_FALSE((*round)[2].empty()) << "the computer's name";
    EXPECT_TRUE(name.find("-" + computer_name_part((*round)[2]) + "-") != std::string::npos) << name;

    press({ "n" });
    ASSERT_TRUE(request_window_close(server.display(), window));
    EXPECT_EQ(program->wait_for_exit(scaled(20s)), std::optional<int>(0));
}

} // namespace
