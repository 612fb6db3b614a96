// The program's entry: the command line is answered before anything needs
// a display; with no argument to refuse, the drill runs.

#include "display/command_line.h"
#include "display/program.h"
#include "platform/console.h"
#include "platform/program_file.h"
#include "platform/results_files.h"
#include "platform/results_table.h"
#include "runtime.h"

#include <cstdio>

namespace {

// --results-table: the table on standard output, what was left out on standard error.
int print_results_table(const std::string& folder)
{
    const ResultsTable table = results_table(system_results_files(), folder);
    std::fwrite(table.text.data(), 1, table.text.size(), stdout);
    for (const std::string& complaint : table.complaints) {
        std::fputs(complaint.c_str(), stderr);
    }
    return std::fflush(stdout) == 0 && table.folder_read ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    const CommandLine command = read_command_line(std::vector<std::string_view>(arguments.begin(), arguments.end()));
    if (!command.results_table_folder.empty()) {
        use_parent_console();
        return print_results_table(command.results_table_folder);
    }
    if (!command.run_drill) {
        use_parent_console();
        std::fputs(command.standard_output.c_str(), stdout);
        std::fputs(command.standard_error.c_str(), stderr);
        return std::fflush(stdout) == 0 ? command.exit_status : 1;
    }
    // Made absolute here: the start-up moves into the program's own folder.
    const std::string results_folder = system_results_files().absolute_folder(command.results_folder);
    run_program(
        argc, argv,
        [&command, &results_folder](Runtime& runtime) {
            apply_drill_options(runtime.drill, command.drill);
            if (runtime.platform.results != nullptr) {
                runtime.platform.results->keep_rounds_in(results_folder);
            }
        },
        command.start);
}
