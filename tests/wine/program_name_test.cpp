// The Windows program takes its name, for its boxes' captions, in UTF-8
// from the wide command line: started under a name that the ANSI code page
// cannot spell, it still has the name right (argv[0] has a '?' there).

#include "wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(WineProgramName, IsTheNameTheProgramWasStartedAsInUtf8)
{
    ASSERT_TRUE(windows_build_present());
    const fs::path probe = windows_build_directory() + "/tests/program_name_probe.exe";
    ASSERT_TRUE(fs::exists(probe)) << probe << " is missing: build the Windows tests (scripts/build-windows)";
    const WinePrefix prefix;
    const fs::path folder = fs::path(test_output_directory()) / "program name";
    fs::create_directories(folder);
    // "è", "È" and a CJK character: Windows' ANSI code page here has the
    // first two and not the third.
    const std::string name = "esercitazione-\xC3\xA8\xC3\x88\xE6\x97\xA5.exe";
    fs::copy_file(probe, folder / name, fs::copy_options::overwrite_existing);
    const CommandOutput ran = run_under_wine("", { (folder / name).string() });
    ASSERT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(ran.output.substr(ran.output.find_last_of('\\') + 1), name) << ran.output;
}

} // namespace
