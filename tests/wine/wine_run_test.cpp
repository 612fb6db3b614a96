// The build's wine-run script refuses a Wine prefix that cannot run a
// program, saying why, instead of letting the program fail later with
// Wine's "could not load kernel32.dll".

#include "cups_server.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct BrokenPrefix {
    const char* name;
    // Makes the case's prefix in `place` and returns its path.
    fs::path (*make)(const fs::path& place);
    const char* told; // in what the script writes to standard error
};

const BrokenPrefix broken_prefixes[] = {
    { "NoDirectoryCanBeMade",
        [](const fs::path& place) {
            std::ofstream(place / "file") << "in the way\n";
            return place / "file/prefix";
        },
        "mkdir" },
    { "ARegistryWithoutTheSystemFolder",
        [](const fs::path& place) {
            fs::create_directories(place / "prefix/drive_c/windows");
            std::ofstream(place / "prefix/system.reg") << "WINE REGISTRY Version 2\n";
            return place / "prefix";
        },
        "no kernel32.dll" },
};

void PrintTo(const BrokenPrefix& c, std::ostream* out)
{
    *out << c.name;
}

class WineRunScript : public ::testing::TestWithParam<BrokenPrefix> {
protected:
    void SetUp() override { ASSERT_TRUE(windows_build_present()); }
    void TearDown() override { unsetenv("CALIBRO_WINE_PREFIX"); }

    TemporaryDirectory place;
};

TEST_P(WineRunScript, RefusesAPrefixThatCannotRunAProgramAndSaysWhy)
{
    const BrokenPrefix& c = GetParam();
    const fs::path prefix = c.make(place.path());
    setenv("CALIBRO_WINE_PREFIX", prefix.c_str(), 1);
    for (const char* use : { "--prepare", "cmd" }) {
        SCOPED_TRACE(use);
        const CommandOutput result
            = run_on_display("", { wine_run_script(), use, "/c", "exit" }, std::chrono::seconds(60));
        EXPECT_NE(result.status, 0) << "a broken prefix was taken for a usable one";
        EXPECT_NE(result.errors.find(c.told), std::string::npos) << result.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Prefixes, WineRunScript, ::testing::ValuesIn(broken_prefixes),
    [](const ::testing::TestParamInfo<BrokenPrefix>& info) { return std::string(info.param.name); });

} // namespace
