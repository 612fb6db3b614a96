// The program's entry: the command line is answered before anything needs
// a display; with no argument to refuse, the drill runs.

#include "display/command_line.h"
#include "display/program.h"
#include "platform/console.h"
#include "runtime.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const CommandLine command = read_command_line(argc, argv);
    if (!command.run_drill) {
        use_parent_console();
        std::fputs(command.standard_output.c_str(), stdout);
        std::fputs(command.standard_error.c_str(), stderr);
        return std::fflush(stdout) == 0 ? command.exit_status : 1;
    }
    run_program(
        argc, argv, [&command](Runtime& runtime) { apply_drill_options(runtime.drill, command.drill); }, command.start);
}
