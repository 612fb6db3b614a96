// The drill's program with a short report already laid out on its printer
// page, as the drill leaves it when the student answers "S" to
// "STAMPARE I RISULTATI?": the page goes to the printer ten seconds later,
// or at once when the program ends first. The tests of what the end of a
// session does with such a page start this instead of typing through ten
// readings.

#include "display/command_line.h"
#include "display/program.h"
#include "drill/printer_page.h"
#include "runtime.h"

#include <array>

// The report's first lines, which the tests read back from the printed sheet.
constexpr std::array pending_report_lines = {
    "       *******************   STATISTICHE  *********************",
    "",
    "NUMERO LETTURE: 10     NUMERO ERRORI: 3",
    "                          NOME:MARIO",
};

int main(int argc, char** argv)
{
    const CommandLine command = read_command_line(argc, argv);
    run_program(
        argc, argv,
        [](Runtime& runtime) {
            // Written before the drill's thread starts: nothing else draws yet.
            for (const char* line : pending_report_lines) {
                printer_print(runtime, line, true);
            }
        },
        command.start);
}
