// The command line read as a table of argument lists: what runs, where the
// window starts, what is written on which stream and the exit status.

#include "display/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compared as exact text: the help must start with it, and a refusal must end with it and nothing
// after. A new or renamed option therefore has to change here in step with the usage the program
// prints, down to the padding of the second and third lines and the final newline.
const std::string usage = "Usage: calibro [-f | --fullscreen[=POSITION]] [--vernier=10|20|50]\n"
                          "               [--zero-error] [--explain] [--results=FOLDER]\n"
                          "               [--results-table=FOLDER] [-h | --help] [--version]\n";

// Each row goes through the parser on its own. Without an option the window is the start, and a
// bare --fullscreen or -f means the same as --fullscreen=aspect. A position may be given more than
// once: in "--fullscreen=stretched -f" the later -f wins and gives aspect.
TEST(CommandLine, RunsTheDrillInTheWindowOrInTheFullScreenPositionAsked)
{
    struct Case {
        // Views are enough here, since they point at string literals, which live as long as the
        // program.
        std::vector<std::string_view> arguments;
        StartPosition start;
    };
    const Case cases[] = {
        { {}, StartPosition::windowed },
        { { "--fullscreen" }, StartPosition::aspect },
        { { "-f" }, StartPosition::aspect },
        { { "--fullscreen=stretched" }, StartPosition::stretched },
        { { "--fullscreen=stretched-smooth" }, StartPosition::stretched_smooth },
        { { "--fullscreen=aspect" }, StartPosition::aspect },
        { { "--fullscreen=aspect-smooth" }, StartPosition::aspect_smooth },
        // the last position given counts
        { { "--fullscreen=stretched", "-f" }, StartPosition::aspect },
        { { "-f", "--fullscreen=aspect-smooth" }, StartPosition::aspect_smooth },
    };
    for (const Case& c : cases) {
        const CommandLine command = read_command_line(c.arguments);
        // The argument list is printed into every failure message, as the loop would otherwise not
        // tell which row failed.
        const std::string arguments = ::testing::PrintToString(c.arguments);
        EXPECT_TRUE(command.run_drill) << arguments;
        EXPECT_EQ(command.start, c.start) << arguments;
        EXPECT_EQ(command.standard_output, "") << arguments;
        EXPECT_EQ(command.standard_error, "") << arguments;
        EXPECT_EQ(command.exit_status, 0) << arguments;
    }
}

// With no options the caliper has 20 divisions, no zero error and no explanations. The rows mix
// these options with the full-screen ones in different orders, so neither kind may depend on
// coming first.
TEST(CommandLine, TheDrillsOptionsChooseTheCaliperItsZeroErrorAndTheExplanations)
{
    struct Case {
        std::vector<std::string_view> arguments;
        int divisions;
        bool zero_error;
        StartPosition start;
        // The default lets a row leave the member out, so a row that ends with its start position
        // expects no explanations.
        bool explain = false;
    };
    const Case cases[] = {
        { {}, 20, false, StartPosition::windowed },
        { { "--vernier=10" }, 10, false, StartPosition::windowed },
        { { "--vernier=20" }, 20, false, StartPosition::windowed },
        { { "--vernier=50", "-f" }, 50, false, StartPosition::aspect },
        { { "--fullscreen=stretched", "--vernier=10" }, 10, false, StartPosition::stretched },
        { { "--zero-error" }, 20, true, StartPosition::windowed },
        { { "--zero-error", "--vernier=50" }, 50, true, StartPosition::windowed },
        { { "--explain" }, 20, false, StartPosition::windowed, true },
        { { "--vernier=10", "--explain", "--zero-error", "-f" }, 10, true, StartPosition::aspect, true },
    };
    for (const Case& c : cases) {
        const CommandLine command = read_command_line(c.arguments);
        const std::string arguments = ::testing::PrintToString(c.arguments);
        EXPECT_TRUE(command.run_drill) << arguments;
        EXPECT_EQ(command.drill.vernier_divisions, c.divisions) << arguments;
        EXPECT_EQ(command.drill.zero_error, c.zero_error) << arguments;
        EXPECT_EQ(command.drill.explain, c.explain) << arguments;
        // The start position is checked here too, so that reading one of the drill's options
        // cannot disturb it: "--vernier=50 -f" must give both 50 divisions and aspect.
        EXPECT_EQ(command.start, c.start) << arguments;
        EXPECT_EQ(command.standard_error, "") << arguments;
    }
}

// A folder is kept exactly as written after the equals sign, with its spaces and backslashes, and
// is empty when its option is absent. Asking for the table turns the drill off but is no error:
// the status stays 0 and both streams stay empty, so the parser only hands on the folder and
// writes no table itself.
TEST(CommandLine, ResultsNameTheFolderOfTheRoundsFilesOrTheFolderToTable)
{
    struct Case {
        std::vector<std::string_view> arguments;
        bool run_drill;
        std::string results;
        std::string table;
    };
    // The doubled backslashes are C++ escapes: the third row's folder starts with two backslashes
    // and has one before each later part. In the last row the table's folder "b" is kept while the
    // results folder "a" is dropped, so a caller never gets both from that line.
    const Case cases[] = {
        { {}, true, "", "" },
        { { "--results=/mnt/classe/calibro" }, true, "/mnt/classe/calibro", "" },
        { { "--results=\\\\server\\classe\\calibro", "-f" }, true, "\\\\server\\classe\\calibro", "" },
        { { "--results=risultati di oggi" }, true, "risultati di oggi", "" },
        { { "--results-table=/mnt/classe/calibro" }, false, "", "/mnt/classe/calibro" },
        // the table is asked for: no drill, whatever else is given
        { { "--results=a", "--results-table=b" }, false, "", "b" },
    };
    for (const Case& c : cases) {
        const CommandLine command = read_command_line(c.arguments);
        const std::string arguments = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(command.run_drill, c.run_drill) << arguments;
        EXPECT_EQ(command.results_folder, c.results) << arguments;
        EXPECT_EQ(command.results_table_folder, c.table) << arguments;
        EXPECT_EQ(command.standard_output, "") << arguments;
        EXPECT_EQ(command.standard_error, "") << arguments;
        EXPECT_EQ(command.exit_status, 0) << arguments;
    }
}

// An answer on standard output counts as success, with status 0 and nothing on standard error.
// Options that would otherwise set up the window do not bring the drill back, whether they stand
// before or after, and "--version --help" answers with the help alone.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithoutTheDrill)
{
    struct Case {
        std::vector<std::string_view> arguments;
        bool help; // else the version
    };
    const Case cases[] = {
        { { "--help" }, true },
        { { "-h" }, true },
        { { "--version" }, false },
        { { "-f", "--help" }, true },
        { { "--version", "--fullscreen=stretched" }, false },
        { { "--version", "--help" }, true },
    };
    for (const Case& c : cases) {
        const CommandLine command = read_command_line(c.arguments);
        const std::string arguments = ::testing::PrintToString(c.arguments);
        EXPECT_FALSE(command.run_drill) << arguments;
        EXPECT_EQ(command.exit_status, 0) << arguments;
        EXPECT_EQ(command.standard_error, "") << arguments;
        if (c.help) {
            // Only the beginning is compared, because the help goes on after the usage with its
            // description and options.
            EXPECT_TRUE(command.standard_output.starts_with(usage)) << command.standard_output;
        } else {
            // The expected version is a macro that must expand to a string literal, as it is
            // joined with its neighbours at compile time. The answer is that one line and nothing
            // more.
            EXPECT_EQ(command.standard_output, "calibro " CALIBRO_EXPECTED_VERSION "\n") << arguments;
        }
    }
}

TEST(CommandLine, HelpNamesTheOptionsTheKeysAndWherePrintingGoes)
{
    const std::string help = read_command_line({ "--help" }).standard_output;
    for (const char* part : { "-f, --fullscreen[=POSITION]", "--vernier=DIVISIONS", "--zero-error", "--explain",
             "stretched", "stretched-smooth", "aspect-smooth", "-h, --help", "--version", "Alt+Enter", "F1", "Pause",
             "CUPS", "lpadmin -d QUEUE", "lpoptions -d QUEUE", "standard error", "--results=FOLDER",
             "--results-table=FOLDER", "~/.local/share/calibro/pending", "%LOCALAPPDATA%\\Calibro\\pending" }) {
        EXPECT_NE(help.find(part), std::string::npos) << part << " is not in\n" << help;
    }
    // What the drill is, before the options: it is true of every vernier they give.
    const std::string description = help.substr(0, help.find("Options:"));
    // One reading for each vernier on offer: a twentieth for 20 divisions, a tenth for 10 and a
    // fiftieth for 50.
    for (const char* reading : { "a twentieth of a millimetre", "a tenth", "a fiftieth" }) {
        EXPECT_NE(description.find(reading), std::string::npos) << reading << " is not in\n" << description;
    }
    // Walks the help line by line: the condition finds the next newline before the body uses it,
    // and the following line starts one past it. The newline itself is not counted, so a line
    // starting at 0 with its newline at 80 is 80 bytes wide and passes, while one more byte fails.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 80U) << "a line wider than a terminal: " << help.substr(start, end - start);
    }
}

// A refusal runs nothing, leaves standard output empty and ends with status 2. Reading stops at
// the first bad argument from the left, so a --help after it is not answered.
TEST(CommandLine, AnythingElseIsRefusedWithOneLineNamingItThenTheUsage)
{
    struct Case {
        std::vector<std::string_view> arguments;
        // The text between the "calibro: " prefix and the newline before the usage.
        std::string complaint;
    };
    // Names are matched whole and in their exact case, short options cannot be joined as in -fh,
    // and a position must be attached with an equals sign, or it is a stray argument. Unlike the
    // position, a drill option given twice is refused even with the same value, and the later one
    // is named. Control characters are echoed as one question mark each: the escape byte in
    // "--\x1b[2J" becomes "?" and the printable "[2J" stays.
    const Case cases[] = {
        { { "--bogus" }, "unknown option '--bogus'" },
        { { "-x" }, "unknown option '-x'" },
        { { "-" }, "unknown option '-'" },
        { { "--" }, "unknown option '--'" },
        { { "--full" }, "unknown option '--full'" },
        { { "-fh" }, "unknown option '-fh'" },
        { { "classe3" }, "unexpected argument 'classe3'" },
        { { "" }, "unexpected argument ''" },
        { { "--fullscreen", "aspect" }, "unexpected argument 'aspect'" },
        { { "--fullscreen=wrong" },
            "unknown position 'wrong' in '--fullscreen=wrong'; it is one of stretched, stretched-smooth, aspect or "
            "aspect-smooth" },
        { { "--fullscreen=Aspect" },
            "unknown position 'Aspect' in '--fullscreen=Aspect'; it is one of stretched, stretched-smooth, aspect or "
            "aspect-smooth" },
        { { "--fullscreen=" },
            "'--fullscreen=' needs a position: one of stretched, stretched-smooth, aspect or aspect-smooth" },
        { { "-f=aspect" }, "unknown option '-f=aspect'" },
        { { "--help=yes" }, "'--help=yes': --help takes no value" },
        { { "--version=2" }, "'--version=2': --version takes no value" },
        // the drill's options, refused as the drill's own reading of them refuses them
        { { "--vernier=15" }, "'--vernier=15': the vernier has 10, 20 or 50 divisions" },
        { { "--vernier=abc" }, "'--vernier=abc': the vernier has 10, 20 or 50 divisions" },
        { { "--vernier" }, "'--vernier': the vernier has 10, 20 or 50 divisions" },
        { { "--vernier=50", "--vernier=50" }, "'--vernier=50': vernier is given twice" },
        { { "--vernier=10", "--bogus", "--vernier=abc" }, "unknown option '--bogus'" },
        { { "-f", "--vernier=20", "--vernier=10" }, "'--vernier=10': vernier is given twice" },
        { { "--vernier=5\x1b" }, "'--vernier=5?': the vernier has 10, 20 or 50 divisions" },
        { { "--Vernier=10" }, "unknown option '--Vernier=10'" },
        { { "-vernier=10" }, "unknown option '-vernier=10'" },
        { { "--zero-error=1" }, "'--zero-error=1': zero-error takes no value" },
        { { "--zero-error", "--vernier=10", "--zero-error" }, "'--zero-error': zero-error is given twice" },
        { { "--results" }, "'--results' needs a folder: --results=FOLDER" },
        { { "--results=" }, "'--results=' needs a folder: --results=FOLDER" },
        { { "--results=a", "--results=b" }, "'--results=b': results is given twice" },
        { { "--results-table=" }, "'--results-table=' needs a folder: --results-table=FOLDER" },
        { { "--explain=yes" }, "'--explain=yes': explain takes no value" },
        { { "--explain", "--explain" }, "'--explain': explain is given twice" },
        // the first bad argument is named, even after a good one or before help
        { { "-f", "--bogus", "stray" }, "unknown option '--bogus'" },
        { { "stray", "--help" }, "unexpected argument 'stray'" },
        // a terminal escape in the argument is not passed on
        { { "--\x1b[2J" }, "unknown option '--?[2J'" },
        { { "a\nb" }, "unexpected argument 'a?b'" },
    };
    for (const Case& c : cases) {
        const CommandLine command = read_command_line(c.arguments);
        const std::string arguments = ::testing::PrintToString(c.arguments);
        EXPECT_FALSE(command.run_drill) << arguments;
        EXPECT_EQ(command.exit_status, 2) << arguments;
        EXPECT_EQ(command.standard_output, "") << arguments;
        // The whole stream is compared, so a second complaint would fail: for --bogus it is
        // "calibro: unknown option '--bogus'", a newline and the usage.
        EXPECT_EQ(command.standard_error, "calibro: " + c.complaint + "\n" + usage) << arguments;
    }
}

// The overload that takes a count and an array, as main receives them, skips the first entry.
TEST(CommandLine, ArgumentsAreThoseAfterTheProgramName)
{
    // The closing null pointer is not counted, so the count passed is 2 for the name and one
    // option.
    const char* with_option[] = { "/usr/bin/calibro", "--fullscreen=stretched", nullptr };
    EXPECT_EQ(read_command_line(2, with_option).start, StartPosition::stretched);
    // A program name with a space in it is still a single entry and must not be taken for a stray
    // argument.
    const char* alone[] = { "/home/u/My Progs/calibro", nullptr };
    const CommandLine command = read_command_line(1, alone);
    EXPECT_TRUE(command.run_drill);
    EXPECT_EQ(command.start, StartPosition::windowed);
    const char* stray[] = { "calibro", "--bogus", nullptr };
    EXPECT_EQ(read_command_line(2, stray).exit_status, 2);
    // A count of 0 has not even a program name to skip; the null array must not be read, and the
    // result is the same as with no options.
    EXPECT_TRUE(read_command_line(0, nullptr).run_drill);
}

} // namespace
