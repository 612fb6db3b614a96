// The drill's program with a short report already laid out on its printer
// page, as the drill leaves it when the student answers "S" to
// "STAMPARE I RISULTATI?": the page goes to the printer ten seconds later,
// or at once when the program ends first. The tests of what the end of a
// session does with such a page start this instead of typing through ten
// readings.
//
// With CALIBRO_TEST_UNHANDLED_ERROR set to an error number, the drill's
// first step raises that error with the drill's own handler unbound, so the
// error report's box is open while a test ends the session.
//
// With CALIBRO_TEST_PRINT_THEN_END set, the drill's step that takes the key
// ending the animation hands the report to the printer and then ends the
// program by a critical error (the key lets a test set the printer up once
// the program has started):
// "error" raises one (its box), "report" raises an error that the error
// report takes as critical, "fault" divides by zero in the processor.

#include "display/command_line.h"
#include "display/program.h"
#include "drill/printer_page.h"
#include "runtime.h"
#include "screen/errors.h"

#include <cstdio>
#include <cstdlib>

#include <array>
#include <string>
#include <string_view>
#include <utility>

// The report's first lines, which the tests read back from the printed sheet.
constexpr std::array pending_report_lines = {
    "       *******************   STATISTICHE  *********************",
    "",
    "NUMERO LETTURE: 10     NUMERO ERRORI: 3",
    "                          NOME:MARIO",
};

namespace {

// The processor's own division, which faults on a zero divisor; the
// language's would be undefined.
int divide_in_hardware(int dividend, int divisor)
{
    int quotient = dividend;
    int remainder = 0;
    __asm__ volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(divisor) : "cc");
    return quotient;
}

void print_then_end(Runtime& runtime, std::string_view how)
{
    print_pending_page(runtime);
    runtime.error_trap.error_handler = 0;
    if (how == "error") {
        raise_error(runtime, 257);
    } else if (how == "report") {
        raise_error(runtime, 300);
    } else if (how == "fault") {
        std::fprintf(stderr, "quotient %d\n", divide_in_hardware(7, 0));
    }
}

} // namespace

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
            if (const char* how = std::getenv("CALIBRO_TEST_PRINT_THEN_END")) {
                runtime.step_observer
                    = [how = std::string(how), first = true](DrillRuntime& drill, std::int32_t) mutable {
                          if (!drill.drill.intro_key.empty() && std::exchange(first, false)) {
                              print_then_end(static_cast<Runtime&>(drill), how);
                          }
                      };
            }
            const char* error = std::getenv("CALIBRO_TEST_UNHANDLED_ERROR");
            if (error != nullptr && std::atoi(error) > 0) {
                runtime.step_observer = [number = std::atoi(error)](DrillRuntime& drill, std::int32_t) mutable {
                    if (number != 0) {
                        drill.error_trap.error_handler = 0;
                        raise_error(drill, std::exchange(number, 0));
                    }
                };
            }
        },
        command.start);
}
