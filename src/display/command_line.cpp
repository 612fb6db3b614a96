/*
 * Turns the program's arguments into one CommandLine that says either how to run the drill or what
 * to print and with which exit status. The list is walked once from left to right, and the first
 * argument that cannot be accepted ends the walk with a refusal. Requests for help, version or the
 * results table are only noted during the walk and weighed against each other after it. Nothing is
 * printed here: the texts travel back in the answer. The drill's own options are recognised and
 * checked by read_drill_options, the rest in this code.
 */
#include "display/command_line.h"

#include "platform/printable_text.h"

#include <array>
#include <utility>

namespace {

constexpr std::string_view program = "calibro";

// Words are matched exactly, case included. position_choice and the help text spell the same four
// words by hand, so a change here has to be made there too. The windowed start has no word: it is
// what remains when no full-screen option is given.
constexpr std::array<std::pair<std::string_view, StartPosition>, 4> positions { {
    { "stretched", StartPosition::stretched },
    { "stretched-smooth", StartPosition::stretched_smooth },
    { "aspect", StartPosition::aspect },
    { "aspect-smooth", StartPosition::aspect_smooth },
} };

constexpr std::string_view position_choice = "one of stretched, stretched-smooth, aspect or aspect-smooth";

// The adjacent literals join into one before the + is applied. The option columns are aligned by
// hand.
std::string help_text()
{
    return usage_line()
        + "Classroom drill for reading a vernier caliper to a twentieth of a millimetre,\n"
          "or to a tenth or a fiftieth with --vernier.\n"
          "\n"
          "Options:\n"
          "  -f, --fullscreen[=POSITION]  start in full screen, in a position of the\n"
          "                               Alt+Enter cycle: stretched, stretched-smooth,\n"
          "                               aspect (the default: the whole picture,\n"
          "                               undistorted, with bars) or aspect-smooth\n"
          "      --vernier=DIVISIONS      the vernier of the caliper: 10 divisions over\n"
          "                               9 mm (tenths), 20 over 19 mm (twentieths,\n"
          "                               the default) or 50 over 49 mm (fiftieths)\n"
          "      --zero-error             each reading's caliper has a zero error, shown\n"
          "                               closed first; the answer is the reading less it\n"
          "      --explain                after a wrong answer show the reading again,\n"
          "                               spelled out, with the kind of mistake\n"
          "      --results=FOLDER         after each round's statistics, write its results\n"
          "                               as one CSV file into FOLDER (a shared folder of\n"
          "                               the lab); a round that cannot be written there\n"
          "                               waits in the user's data folder and moves at\n"
          "                               the next round or start\n"
          "      --results-table=FOLDER   print one CSV table of every round in FOLDER,\n"
          "                               oldest first, and end\n"
          "  -h, --help                   show this text and end\n"
          "      --version                show the name and version and end\n"
          "\n"
          "Keys:\n"
          "  F1                      ask whether to leave (S leaves, N goes on)\n"
          "  Left, Right             move the magnified view of the 50-division vernier\n"
          "  Alt+Enter               window, stretched, stretched smooth, aspect,\n"
          "                          aspect smooth, and back to the window\n"
          "  Pause                   freeze the drill; the next key resumes it\n"
          "  Ctrl+Pause, Ctrl+Scroll Lock, Alt+F4\n"
          "                          end the program at once\n"
          "\n"
          "Printing:\n"
          "  The report goes to the default CUPS printer, the one 'lpstat -d' names;\n"
          "  set it with 'sudo lpadmin -d QUEUE' or, for one user, 'lpoptions -d QUEUE'.\n"
          "  LPDEST or PRINTER override it. Why a page was not printed is written\n"
          "  on standard error.\n"
          "\n"
          "Results:\n"
          "  A round that cannot be written into the --results folder is kept in\n"
          "  $XDG_DATA_HOME/calibro/pending (~/.local/share/calibro/pending; on Windows\n"
          "  %LOCALAPPDATA%\\Calibro\\pending), with a line on standard error.\n";
}

// Every refusal has this shape: status 2, nothing for standard output, and the complaint followed
// by the usage on standard error. The complaint comes without a final newline, which is added
// here.
CommandLine refused(const std::string& complaint)
{
    CommandLine answer;
    answer.run_drill = false;
    answer.exit_status = 2;
    answer.standard_error = std::string(program) + ": " + complaint + "\n" + usage_line();
    return answer;
}

// The quotes keep an empty argument visible, as ''.
std::string quoted(std::string_view argument)
{
    return "'" + printable_text(argument) + "'";
}

} // namespace

std::string version_text()
{
    // The conversion comes first because a string_view cannot be joined to a literal with +.
    return std::string(program) + " " + CALIBRO_VERSION + "\n";
}

// Ends with a newline, since the help text continues directly after it.
std::string usage_line()
{
    return "Usage: " + std::string(program)
        + " [-f | --fullscreen[=POSITION]] [--vernier=10|20|50]\n"
          "               [--zero-error] [--explain] [--results=FOLDER]\n"
          "               [--results-table=FOLDER] [-h | --help] [--version]\n";
}

CommandLine read_command_line(const std::vector<std::string_view>& arguments)
{
    // Noted rather than acted on, so a bad argument after --help is still refused.
    bool help = false;
    bool version = false;
    StartPosition start = StartPosition::windowed;
    // Read again as each is added, so that the first bad argument is the one named.
    std::vector<GivenOption> drill_options;
    DrillOptions drill;
    // Empty means not given yet, which holds because an empty folder is refused below.
    std::string results_folder;
    std::string results_table_folder;
    for (const std::string_view argument : arguments) {
        // Only the first equals sign splits: --results=a=b gives the name --results and the value
        // a=b. Without one, equals is npos and the name is the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool has_value = equals != std::string_view::npos;
        const std::string_view value = has_value ? argument.substr(equals + 1) : std::string_view {};
        // Compares the whole argument, so --help=x does not match here and reaches the "takes no
        // value" refusal further down.
        if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "-f" || argument == "--fullscreen") {
            // A later full-screen option replaces an earlier one: --fullscreen=stretched -f starts
            // in aspect.
            start = StartPosition::aspect;
        } else if (name == "--fullscreen") {
            // The bare --fullscreen was taken above, so an empty value here means the argument
            // ended at its equals sign.
            if (value.empty()) {
                return refused(quoted(argument) + " needs a position: " + std::string(position_choice));
            }
            bool known = false;
            for (const auto& [word, position] : positions) {
                if (value == word) {
                    start = position;
                    known = true;
                }
            }
            if (!known) {
                return refused("unknown position " + quoted(value) + " in " + quoted(argument) + "; it is "
                    + std::string(position_choice));
            }
        } else if (name.starts_with("--") && is_drill_option(name.substr(2))) {
            // The missing value is kept apart from an empty one: --vernier passes nullopt,
            // --vernier= passes an empty text.
            drill_options.push_back(
                { name.substr(2), has_value ? std::optional<std::string_view>(value) : std::nullopt, argument });
            DrillOptionsReading reading = read_drill_options(drill_options);
            if (!reading.complaint.empty()) {
                return refused(reading.complaint);
            }
            // Replaced, not merged, because each reading covers the whole list so far.
            drill = reading.options;
        } else if (name == "--results" || name == "--results-table") {
            std::string& folder = name == "--results" ? results_folder : results_table_folder;
            // Catches both --results and --results=, as a missing value is empty too.
            if (value.empty()) {
                return refused(quoted(argument) + " needs a folder: " + std::string(name) + "=FOLDER");
            }
            // Each folder is tracked on its own, so --results and --results-table may stand
            // together; the table then wins below.
            if (!folder.empty()) {
                return refused(quoted(argument) + ": " + std::string(name.substr(2)) + " is given twice");
            }
            folder = value;
        } else if (has_value && (name == "--help" || name == "--version")) {
            return refused(quoted(argument) + ": " + std::string(name) + " takes no value");
        } else if (argument.starts_with("-")) {
            // Short options cannot be combined: -fh ends here. So do a lone - and -h=1.
            return refused("unknown option " + quoted(argument));
        } else {
            return refused("unexpected argument " + quoted(argument));
        }
    }
    CommandLine answer;
    // Help wins over version, and both win over the results table, whatever their order on the
    // command line.
    if (help || version) {
        answer.run_drill = false;
        answer.standard_output = help ? help_text() : version_text();
        return answer;
    }
    // The start position, drill options and results folder are dropped here, though they had to be
    // valid to get this far.
    if (!results_table_folder.empty()) {
        answer.run_drill = false;
        answer.results_table_folder = results_table_folder;
        return answer;
    }
    // run_drill and exit_status keep their defaults, true and 0.
    answer.start = start;
    answer.drill = drill;
    answer.results_folder = results_folder;
    return answer;
}

CommandLine read_command_line(int argc, const char* const* argv)
{
    std::vector<std::string_view> arguments;
    // Starts at 1 to skip the program's name; an argc of 0 gives an empty list, which means a
    // windowed drill with default options. A null pointer ends the list early, since a string_view
    // cannot be built from one.
    for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
        arguments.emplace_back(argv[index]);
    }
    return read_command_line(arguments);
}
